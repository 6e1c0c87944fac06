// The chart drawn with immediate-mode OpenGL into the caller's view (y up),
// with text from a bitmap font; the layout is the one the wx path uses,
// computed with y growing upwards.
#include <algorithm>
#include <functional>
#include <vector>

#include <GL/gl.h>

#include "foundation/OGLText.h"
#include "foundation/UnitsManager.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"

namespace VornholtWidgets {

namespace {

// Resolves a character through the font's index table. A code outside the first-to-last range, a
// slot past the table or a negative or too large index gives null, so callers skip characters the
// font cannot draw.
const nk::rendering::OGLText<wchar_t>::Glyph* glyphOf(const nk::rendering::OGLText<wchar_t>& font, wchar_t c)
{
    const unsigned code = static_cast<unsigned>(c);
    if (code < font.m_uFirstChar || code > font.m_uLastChar) return nullptr;
    const std::size_t slot = code - font.m_uFirstChar;
    if (slot >= font.m_charIndex.size()) return nullptr;
    const int index = font.m_charIndex[slot];
    if (index < 0 || static_cast<std::size_t>(index) >= font.m_glyphs.size()) return nullptr;
    return &font.m_glyphs[index];
}

// The largest sum of glyph advances over the lines of a text (unscaled).
float widestLine(const nk::rendering::OGLText<wchar_t>& font, const std::wstring& text)
{
    float widest = 0, line = 0;
    for (wchar_t c : text) {
        // A newline restarts the line sum and widest keeps the maximum: "ab\nc" with advances 5, 6
        // and 7 gives 11. Characters without a glyph add nothing.
        if (c == L'\n') {
            line = 0;
            continue;
        }
        if (const auto* g = glyphOf(font, c)) line += g->m_fWidth;
        widest = std::max(widest, line);
    }
    return widest;
}

// Only the RGB part is set; the alpha of the input colour is ignored.
void color3(const nk::math::vec4<float>& c) { glColor3f(c.x, c.y, c.z); }

}  // namespace

void PlotDescriptorGUIControl::getTextExtentGL(PlotFontPtr font, const wxString& text, int& width, int& height,
                                               double scale)
{
    // Without a font the extent is 0 by 0.
    width = height = 0;
    if (!font) return;
    const std::wstring wide = text.ToStdWstring();
    // Each line is at least 1.5 line heights tall, taller only if a glyph is. Example: line height
    // 10 and "a\nb" with short glyphs give 15 + 15 = 30, at scale 2 a height of 60.
    const float lineHeight = 1.5f * static_cast<float>(font->m_iLineHeight);
    float total = 0, line = lineHeight;
    for (wchar_t c : wide) {
        if (c == L'\n') {
            total += line;
            line = lineHeight;
            continue;
        }
        if (const auto* g = glyphOf(*font, c)) line = std::max(line, g->m_fHeight);
    }
    width = toPixel(widestLine(*font, wide) * scale);
    height = toPixel((total + line) * scale);
}

void PlotDescriptorGUIControl::renderGL(const wxRect& rect, PlotInputPtr input,
                                        std::shared_ptr<nk::UnitsManager> units, PlotFontPtr font, double cursorX,
                                        PlotPrecomputationPtr precomputation, double scale)
{
    if (!input) return;
    PlotDescriptorGUIControlPrecomputation fresh;
    // A computed layout is reused only at scale 1. Otherwise one is computed with text measured by
    // this bitmap font at this scale, y growing upwards, and copied into the caller's object when
    // given.
    const bool reuse = precomputation && precomputation->m_bComputed && scale == 1.0;
    if (!reuse) {
        using namespace std::placeholders;
        precompute(input, units, rect, std::bind(&PlotDescriptorGUIControl::getTextExtentGL, font, _1, _2, _3, scale),
                   true, fresh, scale);
        if (precomputation) *precomputation = fresh;
    }
    const PlotDescriptorGUIControlPrecomputation& pre = reuse ? *precomputation : fresh;
    const wxRect& plot = pre.m_plotRect;

    if (pre.m_bHasData) {
        glColor3f(0, 0, 0);
        glBegin(GL_LINES);
        // Data y = 0 maps to offset.y * scale.y * height + plot.y: offset.y 0.5, scale.y 1, height
        // 200 and plot.y 10 give 110. The zero line is drawn only inside the plot.
        const int y0 = toPixel(double(pre.m_offset.y) * pre.m_scale.y * plot.height + plot.y);
        if (plot.y <= y0 && y0 <= plot.y + plot.height - 1) {
            glVertex2i(plot.x, y0);
            glVertex2i(plot.x + plot.width, y0);
        }
        const int x0 = toPixel(double(pre.m_offset.x) * pre.m_scale.x * plot.width + plot.x);
        if (plot.x <= x0 && x0 <= plot.x + plot.width - 1) {
            glVertex2i(x0, plot.y + 1);
            glVertex2i(x0, plot.y + plot.height - 2);
        }
        glEnd();
    }

    // The vertex arrays read wxPoint vectors directly as GL_INT pairs, which needs a point to be
    // exactly two ints.
    static_assert(sizeof(wxPoint) == 2 * sizeof(int), "screen points are read as pairs of ints");
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (pre.m_bHasData && !pre.m_axisLines.empty()) {
        glVertexPointer(2, GL_INT, 0, pre.m_axisLines.data());
        // Each axis vertex takes its colour from m_axisColors, read as four floats per vertex.
        glColorPointer(4, GL_FLOAT, 0, pre.m_axisColors.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pre.m_axisLines.size()));
    }
    // With the colour array off, each curve below draws in the one colour set by color3.
    glDisableClientState(GL_COLOR_ARRAY);

    std::vector<wxPoint> line;
    for (std::size_t c = 0; c < input->m_curves.size(); ++c) {
        // Each curve is reduced to the points that draw different pixels before becoming one line
        // strip; an empty result is skipped.
        thinPolyline(pre.m_curvePoints[c], line);
        if (line.empty()) continue;
        color3(input->m_curves[c].m_color);
        glVertexPointer(2, GL_INT, 0, line.data());
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(line.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);

    glPointSize(2);
    glBegin(GL_POINTS);
    for (std::size_t i = 0; i < input->m_values.size(); ++i) {
        color3(input->m_values[i].m_color);
        glVertex2i(pre.m_valuePoints[i].x, pre.m_valuePoints[i].y);
    }
    glEnd();

    // Legend rows run down from the top of the legend rect (y up). At font height 16 and scale 1,
    // half is 8 and step 24, so swatches sit 24, 48, … below the top at x legend.x + 24 and texts
    // start at legend.x + 48.
    const int fhs = toPixel(input->m_iFontHeight * scale);
    const int half = fhs / 2;
    const int step = 3 * half;
    const wxRect& legend = pre.m_legendRect;
    glPointSize(static_cast<float>(std::max(1, fhs)));
    glBegin(GL_POINTS);
    int y = legend.y + legend.height - step;
    for (const PlotDescriptorGUIControlLegend& entry : input->m_legends) {
        color3(entry.m_color);
        glVertex2i(legend.x + step, y);
        y -= step;
    }
    glEnd();
    glPointSize(1);

    // Data x to screen: offset.x 0, scale.x 0.01, width 300, plot.x 20 and cursorX 50 give 170.
    // The cursor needs data and a two-pixel margin inside the plot.
    const int cx = toPixel(plot.x + (double(pre.m_offset.x) + cursorX) * pre.m_scale.x * plot.width);
    const bool cursor = pre.m_bHasData && plot.x + 1 < cx && cx < plot.x + plot.width - 2;
    if (cursor) {
        glColor3f(0, 0, 0);
        glLineWidth(2);
        glBegin(GL_LINES);
        glVertex2i(cx, plot.y);
        glVertex2i(cx, plot.y + plot.height - 1);
        glEnd();
        glLineWidth(1);
    }

    // Without a font only lines and points are drawn.
    if (!font) return;
    const float s = static_cast<float>(scale);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font->m_uTexture);
    // All text drawing below happens inside this one GL_QUADS block, with the font texture bound
    // and blending on.
    glBegin(GL_QUADS);
    if (!input->m_title.empty()) {
        glColor3f(0, 0, 0);
        // The title is centred on the whole chart rect: x 0, width 400 and a 120-pixel title give
        // x 140.
        const int x = pre.m_rect.x - toPixel(widestLine(*font, input->m_title) * scale) / 2 + pre.m_rect.width / 2;
        font->draw(input->m_title.c_str(), float(x), float(pre.m_iTitleY), s);
    }
    for (std::size_t i = 0; i < input->m_axisLegends.size(); ++i) {
        if (!pre.m_axisVisible[i]) continue;
        color3(input->m_axisLegends[i].m_color);
        // A label starts at the x of its line's first vertex, at its precomputed height.
        font->draw(input->m_axisLegends[i].getValue(units).c_str(), float(pre.m_axisLines[2 * i].x),
                   float(pre.m_axisTextPositions[i]), s);
    }
    for (std::size_t i = 0; i < input->m_values.size(); ++i) {
        if (!pre.m_valueVisible[i]) continue;
        color3(input->m_values[i].m_color);
        font->draw(pre.m_valueTexts[i].ToStdWstring().c_str(), float(pre.m_valuePoints[i].x),
                   float(pre.m_valuePoints[i].y), s);
    }
    y = legend.y + legend.height - half;
    for (const PlotDescriptorGUIControlLegend& entry : input->m_legends) {
        color3(entry.m_color);
        font->draw(entry.m_value.c_str(), float(legend.x + 3 * fhs), float(y), s);
        y -= step;
    }
    if (cursor) {
        std::vector<nk::math::vec2<float>> values, points;
        // sample gives each curve's value at cursorX and its screen point. The text goes 3 * (font
        // height / 2) above that point, 24 pixels at height 16.
        sample(input, float(cx), float(cursorX), plot, pre.m_offset, pre.m_scale, values, points, true);
        glColor3f(0, 0, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const wxString text =
                formatWithUnit(input->m_sampleFormat, L"%.4g ", values[i].y, input->m_unit, units, L"");
            font->draw(text.ToStdWstring().c_str(), points[i].x, points[i].y + 3 * (input->m_iFontHeight / 2), s);
        }
    }
    // Closes the quad block and turns off the blending and texturing enabled above.
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace VornholtWidgets
