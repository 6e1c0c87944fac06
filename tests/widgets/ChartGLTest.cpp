// The chart drawn through OpenGL (a real GLX context in a wxGLCanvas) and
// through a wx device context: the same layout, and pictures that agree
// within a few pixels where the curves run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <GL/gl.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include "foundation/OGLText.h"
#include "support/WxTestSupport.h"
#include "tests/widgets/ChartTestData.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"

using namespace VornholtWidgets;

namespace {

const int W = 600, H = 300;

// A bitmap font of the printable ASCII range, rasterised by wx into one row
// of glyphs: white, with the coverage as alpha.
PlotFontPtr makeFont(int pointSize)
{
    const wxFont font(wxFontInfo(pointSize).Family(wxFONTFAMILY_SWISS));
    wxBitmap probe(8, 8, 24);
    wxMemoryDC measure(probe);
    measure.SetFont(font);
    auto result = std::make_shared<nk::rendering::OGLText<wchar_t>>();
    result->m_iLineHeight = pointSize;
    result->m_uFirstChar = 32;
    result->m_uLastChar = 126;
    int width = 0, height = 0;
    std::vector<wxSize> sizes;
    for (wchar_t c = 32; c <= 126; ++c) {
        sizes.push_back(measure.GetTextExtent(wxString(c)));
        width += sizes.back().x + 2;
        height = std::max(height, sizes.back().y);
    }
    measure.SelectObject(wxNullBitmap);
    wxBitmap atlas(width, height, 24);
    wxMemoryDC dc(atlas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    int x = 0;
    for (wchar_t c = 32; c <= 126; ++c) {
        const wxSize& s = sizes[c - 32];
        dc.DrawText(wxString(c), x, 0);
        result->m_glyphs.push_back({int(c), 0, 0, float(s.x), float(s.y), float(x) / width, 0.0f,
                                    float(x + s.x) / width, float(s.y) / height});
        result->m_charIndex.push_back(int(c - 32));
        x += s.x + 2;
    }
    dc.SelectObject(wxNullBitmap);
    const wxImage image = atlas.ConvertToImage();
    std::vector<unsigned char> rgba(std::size_t(width) * height * 4, 255);
    for (int i = 0; i < width * height; ++i) rgba[i * 4 + 3] = image.GetData()[i * 3];
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    result->m_uTexture = texture;
    return result;
}

// A canvas that draws the chart with renderGL whenever it paints.
class ChartCanvas : public wxGLCanvas {
public:
    ChartCanvas(wxWindow* parent, const wxGLAttributes& attributes)
        : wxGLCanvas(parent, attributes, wxID_ANY, wxPoint(0, 0), wxSize(W, H))
    {
        m_context = std::make_unique<wxGLContext>(this);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            draw();
            SwapBuffers();
        });
    }

    // Draws into the back buffer and answers what it holds, top row first.
    wxImage draw()
    {
        SetCurrent(*m_context);
        if (!m_font) m_font = makeFont(16);
        glViewport(0, 0, W, H);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0);  // integer coordinates on pixel centres
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        PlotDescriptorGUIControl::renderGL(wxRect(0, 0, W, H), m_input, nullptr, m_font, m_cursorX, m_layout,
                                           m_scale);
        glFinish();
        wxImage image(W, H);
        std::vector<unsigned char> rows(std::size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < H; ++y)
            std::copy_n(&rows[std::size_t(H - 1 - y) * W * 3], W * 3, image.GetData() + std::size_t(y) * W * 3);
        m_glError = glGetError();
        return image;
    }

    PlotInputPtr m_input;
    PlotPrecomputationPtr m_layout;
    double m_cursorX = -1e9;
    double m_scale = 1.0;
    GLenum m_glError = GL_NO_ERROR;

private:
    std::unique_ptr<wxGLContext> m_context;
    PlotFontPtr m_font;
};

class ChartGL : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        if (IsSkipped()) return;
        wxGLAttributes attributes;
        attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        ASSERT_TRUE(wxGLCanvas::IsDisplaySupported(attributes));
        m_input = std::make_shared<PlotDescriptorGUIControlInput>(chart_test::sampleChart());
        m_canvas = new ChartCanvas(m_frame, attributes);
        m_canvas->m_input = m_input;
        showFrame(wxSize(W, H));
        m_canvas->SetSize(0, 0, W, H);
        ASSERT_TRUE(inkwave_test::pumpUntil(
            [this] { return m_canvas->IsShownOnScreen() && m_canvas->GetClientSize() == wxSize(W, H); }));
        inkwave_test::pumpEvents();
    }

    wxImage drawWithDC(PlotPrecomputationPtr layout)
    {
        wxBitmap bitmap(W, H, 24);
        wxMemoryDC dc(bitmap);
        PlotDescriptorGUIControl::render(&dc, wxRect(0, 0, W, H), m_input, nullptr, layout);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    static void save(const wxImage& image, const std::string& name)
    {
        image.SaveFile(wxString::FromUTF8(inkwave_test::screenshotFolder() + "/" + name + ".png"),
                       wxBITMAP_TYPE_PNG);
    }

    PlotInputPtr m_input;
    ChartCanvas* m_canvas = nullptr;
};

// y down from y up within the chart's height.
wxRect mirrored(const wxRect& r) { return wxRect(r.x, H - r.y - r.height, r.width, r.height); }

enum PixelClass { kOther, kRed, kBlue };

PixelClass classOf(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (r > 180 && g < 110 && b < 110) return kRed;
    if (b > 180 && r < 110 && g < 110) return kBlue;
    return kOther;
}

// The share of `from`'s pixels of a class inside `area` that have a pixel of
// the same class in `to` at most `reach` pixels away.
double matchedShare(const wxImage& from, const wxImage& to, const wxRect& area, PixelClass cls, int reach)
{
    int total = 0, matched = 0;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x) {
            if (classOf(from, x, y) != cls) continue;
            ++total;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < W && v < H && classOf(to, u, v) == cls;
                }
            matched += found;
        }
    return total ? double(matched) / total : 0.0;
}

}  // namespace

TEST_F(ChartGL, SameLayoutAndPictureAsTheDeviceContext)
{
    PlotPrecomputationPtr dcLayout = std::make_shared<PlotDescriptorGUIControlPrecomputation>();
    const wxImage dcPicture = drawWithDC(dcLayout);
    m_canvas->m_layout = std::make_shared<PlotDescriptorGUIControlPrecomputation>();
    const wxImage glPicture = m_canvas->draw();
    ASSERT_EQ(m_canvas->m_glError, GLenum(GL_NO_ERROR));
    save(dcPicture, "chart_dc_picture");
    save(glPicture, "chart_gl_picture");

    // The rectangles agree (mirrored), the curves' points within a pixel.
    const PlotDescriptorGUIControlPrecomputation& gl = *m_canvas->m_layout;
    ASSERT_TRUE(gl.m_bComputed);
    EXPECT_EQ(mirrored(gl.m_plotRect), dcLayout->m_plotRect);
    EXPECT_EQ(mirrored(gl.m_legendRect), dcLayout->m_legendRect);
    EXPECT_EQ(gl.m_rect, dcLayout->m_rect);
    EXPECT_EQ(gl.m_offset, dcLayout->m_offset);
    EXPECT_EQ(gl.m_scale, dcLayout->m_scale);
    ASSERT_EQ(gl.m_curvePoints.size(), dcLayout->m_curvePoints.size());
    for (std::size_t c = 0; c < gl.m_curvePoints.size(); ++c)
        for (std::size_t i = 0; i < gl.m_curvePoints[c].size(); ++i) {
            EXPECT_EQ(gl.m_curvePoints[c][i].x, dcLayout->m_curvePoints[c][i].x);
            EXPECT_LE(std::abs(H - gl.m_curvePoints[c][i].y - dcLayout->m_curvePoints[c][i].y), 1);
        }

    // Where the curves run, every curve pixel of one picture has one of the
    // same colour within two pixels in the other.
    const wxRect area = wxRect(dcLayout->m_plotRect).Inflate(2);
    for (PixelClass cls : {kRed, kBlue}) {
        EXPECT_GT(matchedShare(dcPicture, glPicture, area, cls, 2), 0.95) << cls;
        EXPECT_GT(matchedShare(glPicture, dcPicture, area, cls, 2), 0.95) << cls;
    }
    // And the pictures as a whole differ little (texts and swatches are
    // drawn by different means).
    long long difference = 0;
    for (int i = 0; i < W * H * 3; ++i) difference += std::abs(dcPicture.GetData()[i] - glPicture.GetData()[i]);
    EXPECT_LT(double(difference) / (W * H * 3), 10.0);
}

TEST_F(ChartGL, CursorWithReadOutsOnlyInsideThePlot)
{
    m_canvas->m_layout = std::make_shared<PlotDescriptorGUIControlPrecomputation>();
    m_canvas->m_cursorX = 3.0;
    const wxImage picture = m_canvas->draw();
    const PlotDescriptorGUIControlPrecomputation& layout = *m_canvas->m_layout;
    const wxRect plot = mirrored(layout.m_plotRect);
    const int cx = PlotDescriptorGUIControl::toPixel(layout.m_plotRect.x + (layout.m_offset.x + 3.0) *
                                                                               layout.m_scale.x *
                                                                               layout.m_plotRect.width);
    auto darkInColumn = [&](const wxImage& image, int x) {
        int dark = 0;
        for (int y = plot.y + 2; y < plot.GetBottom() - 2; ++y) dark += image.GetRed(x, y) < 60 && image.GetBlue(x, y) < 60;
        return dark;
    };
    EXPECT_GT(darkInColumn(picture, cx), plot.height * 8 / 10);
    EXPECT_FALSE(inkwave_test::screenshot(m_canvas, "chart_gl").empty());

    // Outside the data, or within a pixel of the plot's left edge: no cursor
    // and no read-outs, the picture of a chart without a cursor.
    m_canvas->m_cursorX = -1e9;
    const wxImage plain = m_canvas->draw();
    for (double x : {-1.0, 11.0, 0.001}) {
        m_canvas->m_cursorX = x;
        const wxImage none = m_canvas->draw();
        EXPECT_TRUE(std::equal(none.GetData(), none.GetData() + W * H * 3, plain.GetData())) << x;
    }
    EXPECT_FALSE(std::equal(picture.GetData(), picture.GetData() + W * H * 3, plain.GetData()));
}

TEST_F(ChartGL, ScaledDrawingRecomputesThePassedLayout)
{
    m_canvas->m_layout = std::make_shared<PlotDescriptorGUIControlPrecomputation>();
    m_canvas->draw();
    EXPECT_EQ(m_canvas->m_layout->m_rect, wxRect(0, 0, W, H));
    // A computed layout is reused at scale 1 ...
    m_canvas->m_layout->m_plotRect = wxRect(1, 2, 3, 4);
    m_canvas->draw();
    EXPECT_EQ(m_canvas->m_layout->m_plotRect, wxRect(1, 2, 3, 4));
    // ... and recomputed at scale 2, the passed one receiving the new layout.
    m_canvas->m_scale = 2.0;
    m_canvas->draw();
    EXPECT_EQ(m_canvas->m_layout->m_rect, wxRect(0, 0, 2 * W, 2 * H));
    int w = 0, h = 0;
    PlotDescriptorGUIControl::getTextExtentGL(nullptr, "x", w, h, 2.0);
    EXPECT_EQ(w, 0);
}
