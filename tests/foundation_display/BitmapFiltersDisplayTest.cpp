/*
 * Display tests for the bitmap filters on wxToolBar, wxAuiToolBar and wxButton. Each test builds
 * controls on a fresh frame, runs a filter, and reads back the middle pixel's colour and the
 * corner's alpha through probe. The fixture skips every test when the environment variable checked
 * in SetUp is present.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include <cstdlib>

#include "foundation/BitmapFilters.h"

using namespace nk::wx;

namespace {

// A 16x16 icon of one colour with alpha a everywhere except pixel (0,0), which is fully
// transparent, so a filter that drops alpha can be seen.
wxBitmap makeIcon(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), r, g, b);
    image.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.SetAlpha(x, y, a);
    image.SetAlpha(0, 0, 0);  // a transparent corner, to see that alpha is kept
    return wxBitmap(image, -1, 1.0);
}

// Red, green and blue of the middle pixel and the alpha of the corner.
struct Probe {
    int r, g, b, cornerAlpha;
};

// Samples pixel (8,8) of a 16x16 icon. An image without an alpha channel reports the corner as
// 255.
Probe probe(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(0, 0) : 255};
}

class BitmapFiltersDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("INKWAVE_NO_GUI")) GTEST_SKIP() << "no display";
        m_frame = new wxFrame(nullptr, wxID_ANY, "filters");
    }
    // Destroy only schedules deletion, so pending events are processed to remove the frame before
    // the next test.
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    }
    wxFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(BitmapFiltersDisplay, ToolBarToolsAreRecolouredExceptSkipped) {
    wxToolBar* bar = new wxToolBar(m_frame, wxID_ANY);
    bar->AddTool(101, "one", makeIcon(10, 20, 30), makeIcon(40, 50, 60));
    bar->AddTool(102, "two", makeIcon(10, 20, 30), makeIcon(40, 50, 60));
    bar->AddSeparator();
    bar->AddTool(103, "three", makeIcon(10, 20, 30));
    bar->Realize();

    // Tool 102 is in the skip list and keeps its colours. With a null disabled colour, the
    // disabled picture of tool 101 becomes grey 177.
    filterToolsConstantColor(bar, wxColour(100, 100, 100), wxNullColour, wxNullColour, {102});

    const Probe one = probe(bar->FindById(101)->GetNormalBitmap());
    EXPECT_EQ(one.r, 100);
    EXPECT_EQ(one.b, 100);
    EXPECT_EQ(one.cornerAlpha, 0);
    const Probe oneDisabled = probe(bar->FindById(101)->GetDisabledBitmap());
    EXPECT_EQ(oneDisabled.r, 177);
    EXPECT_EQ(oneDisabled.g, 177);

    const Probe two = probe(bar->FindById(102)->GetNormalBitmap());
    EXPECT_EQ(two.r, 10);
    EXPECT_EQ(two.g, 20);
    EXPECT_EQ(probe(bar->FindById(102)->GetDisabledBitmap()).r, 40);

    // Tool 103 was added without a disabled picture; its normal one is still recoloured.
    EXPECT_EQ(probe(bar->FindById(103)->GetNormalBitmap()).g, 100);
}

TEST_F(BitmapFiltersDisplay, AuiToolBarToolsAreRecoloured) {
    wxAuiToolBar* bar = new wxAuiToolBar(m_frame, wxID_ANY);
    bar->AddTool(201, "one", makeIcon(10, 20, 30), makeIcon(40, 50, 60), wxITEM_NORMAL, "", "", nullptr);
    bar->AddTool(202, "two", makeIcon(10, 20, 30), makeIcon(40, 50, 60), wxITEM_NORMAL, "", "", nullptr);
    bar->Realize();

    // The second colour, (1, 2, 3), is the one expected in the disabled picture; tool 202 is
    // skipped.
    filterToolsConstantColor(bar, wxColour(0, 128, 255), wxColour(1, 2, 3), wxNullColour, {202});

    wxAuiToolBarItem* one = bar->FindTool(201);
    const Probe normal = probe(one->GetBitmapBundle().GetBitmap(wxDefaultSize));
    EXPECT_EQ(normal.g, 128);
    EXPECT_EQ(normal.b, 255);
    EXPECT_EQ(normal.cornerAlpha, 0);
    EXPECT_EQ(probe(one->GetDisabledBitmapBundle().GetBitmap(wxDefaultSize)).b, 3);
    EXPECT_EQ(probe(bar->FindTool(202)->GetBitmapBundle().GetBitmap(wxDefaultSize)).r, 10);
}

TEST_F(BitmapFiltersDisplay, ButtonConstantColourTintsTheNormalPicture) {
    wxButton* button = new wxButton(m_frame, wxID_ANY, "go");
    button->SetBitmap(makeIcon(10, 20, 30));
    filterBitmapButtonConstantColor(button, wxColour(200, 0, 0));
    const Probe p = probe(button->GetBitmap());
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.cornerAlpha, 0);
}

TEST_F(BitmapFiltersDisplay, ButtonAlphaBuildsStatePictures) {
    wxButton* button = new wxButton(m_frame, wxID_ANY, "go");
    button->SetBitmap(makeIcon(10, 20, 30, 128));
    const wxColour background = button->GetBackgroundColour();

    // Background already the normal one: the normal picture is only tinted.
    filterBitmapButtonAlpha(button, wxColour(100, 0, 0), background, wxColour(0, 100, 0), wxColour(0, 0, 0),
                            wxColour(0, 0, 100), wxColour(255, 255, 255), wxNullColour, 0, 0, 1.0f, 127, 0);
    const Probe normal = probe(button->GetBitmap());
    EXPECT_EQ(normal.r, 100);
    EXPECT_EQ(normal.cornerAlpha, 0);
    const Probe hover = probe(button->GetBitmapCurrent());
    // Hover: tinted green, half transparent over black, then opaque.
    EXPECT_EQ(hover.r, 0);
    EXPECT_EQ(hover.g, 50);
    EXPECT_EQ(hover.cornerAlpha, 255);
    const Probe disabled = probe(button->GetBitmapDisabled());
    EXPECT_EQ(disabled.b, 177);  // 100 * 128/255 + 255 * 127/255
    EXPECT_EQ(disabled.r, 126);  // 255 * 127/255 in float, truncated

    // Another background: the normal picture is flattened onto it.
    wxButton* other = new wxButton(m_frame, wxID_ANY, "go");
    other->SetBitmap(makeIcon(10, 20, 30, 128));
    wxColour flat(0, 0, 0);
    // The flat colour must differ from the button's own background; otherwise the only-tint path
    // would run instead of flattening.
    if (flat == other->GetBackgroundColour()) flat = wxColour(1, 1, 1);
    filterBitmapButtonAlpha(other, wxColour(200, 200, 200), flat, wxNullColour, flat, wxNullColour, flat, wxNullColour,
                            0, 0, 1.0f, 127, 0);
    const Probe flattened = probe(other->GetBitmap());
    // 200 at alpha 128 over black is about 100, and flattening makes the corner opaque.
    EXPECT_NEAR(flattened.r, 100, 1);
    EXPECT_EQ(flattened.cornerAlpha, 255);
}
