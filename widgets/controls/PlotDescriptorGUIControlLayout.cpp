// The chart's layout: plain arithmetic on the input, the target rectangle
// and a text-extent function, shared by the wx and the OpenGL drawing.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <wx/dc.h>

#include "foundation/UnitsManager.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"

namespace VornholtWidgets {

// Converts a layout coordinate to an int pixel. NaN becomes 0; anything else is clamped to a
// quarter of the int range and then truncated toward zero, so 3.7 gives 3 and -3.7 gives -3.
int PlotDescriptorGUIControl::toPixel(double value)
{
    if (std::isnan(value)) return 0;
    // Far outside any screen; keeps sums of pixels inside int as well.
    const double limit = INT_MAX / 4;
    return static_cast<int>(std::max(-limit, std::min(limit, value)));
}

// Shifts x by offset, scales it to the 0..1 range and stretches that over the rect's width. For
// example, rect.x 10, width 200, offset -2, scale 0.25 and x 4 give 10 + 2 * 0.25 * 200 = 110.
// With the offset and scale from computeOffsetAndScale, the data minimum lands on the left edge
// and the maximum on the right edge.
double PlotDescriptorGUIControl::toScreenX(double x, const wxRect& rect, double offset, double scale)
{
    return rect.x + (x + offset) * scale * rect.width;
}

// The same normalisation as toScreenX, measured down from the top edge when flipped and up from
// the bottom edge otherwise. For example, rect.y 0, height 100 and a normalised 0.25 give 25
// flipped and 75 unflipped.
double PlotDescriptorGUIControl::toScreenY(double y, const wxRect& rect, double offset, double scale, bool flip)
{
    if (flip) return rect.y + (y + offset) * scale * rect.height;
    return (rect.y + rect.height) - (y + offset) * scale * rect.height;
}

// Inverse of toScreenX: with the numbers above, 110 gives back (100 / (200 * 0.25)) + 2 = 4.
double PlotDescriptorGUIControl::toWorldX(double sx, const wxRect& rect, double offset, double scale)
{
    return (sx - rect.x) / (rect.width * scale) - offset;
}

double PlotDescriptorGUIControl::toWorldY(double sy, const wxRect& rect, double offset, double scale)
{
    return -((sy - (rect.y + rect.height)) / (rect.height * scale) + offset);
}

// With a units manager, the value is converted to the current unit for `unit` and that unit's name
// is shown. Without one, the raw value and the given unit name are used. The result is the number
// formatted by formatChartNumber (which receives the fallback format), then the separator, then
// the unit name.
wxString PlotDescriptorGUIControl::formatWithUnit(const std::wstring& format, const wchar_t* fallback, double value,
                                                  const std::wstring& unit, std::shared_ptr<nk::UnitsManager> units,
                                                  const wchar_t* separator)
{
    const double number = units ? units->get<double>(value, unit) : value;
    const std::wstring shown = units ? units->getCurrentUnit(unit) : unit;
    return wxString(formatChartNumber(format, number, fallback) + separator + shown);
}

// The plot starts as the whole rect. A title band of two font heights comes off the top when there
// is a title, and the legend band comes off the bottom. Flipping mirrors both rects vertically
// inside rect, and the margin m comes off each side of the plot last. Example: rect 400x300 at
// 0,0, fh 12, two legends and a title give legendHeight 72, plot y 24 height 204, legend y 227,
// then m 10 gives plot 10,34 380x184.
void PlotDescriptorGUIControl::computeRects(PlotInputPtr input, const wxRect& rect, wxRect& plot, wxRect& legend,
                                            bool flip, double scale)
{
    const int fh = toPixel(input->m_iFontHeight * scale);
    const int half = fh / 2;
    // Each legend row takes one and a half font heights, plus two rows' worth extra; an odd fh 13
    // still gives half 6, so 18 pixels a row.
    const int legendHeight = 3 * half * (static_cast<int>(input->m_legends.size()) + 2);
    const int m = std::max(rect.width / 40, rect.height / 40);
    plot = rect;
    if (!input->m_title.empty()) {
        plot.y += 2 * fh;
        plot.height -= 2 * fh;
    }
    plot.height -= legendHeight;
    // The legend starts one pixel above the plot's bottom edge, so the two bands share that row.
    legend = wxRect(rect.x, plot.y + plot.height - 1, rect.width, legendHeight);
    if (flip) {
        // Mirrors about the rect's vertical centre: y' = rect.y + rect.height - (y - rect.y) -
        // height. In the example above, plot y 24 becomes 300 - 24 - 204 = 72 and legend y 227
        // becomes 1.
        plot.y = rect.height + 2 * rect.y - plot.y - plot.height;
        legend.y = rect.height + 2 * rect.y - legendHeight - legend.y;
    }
    // A side too short for both margins collapses about its centre.
    const auto shrink = [m](int& start, int& length) {
        // Example: a 15-pixel side with m 10 moves its start by 7 and becomes empty.
        if (length < 2 * m) {
            start += length / 2;
            length = 0;
        } else {
            start += m;
            length -= 2 * m;
        }
    };
    shrink(plot.x, plot.width);
    shrink(plot.y, plot.height);
}

// Takes the bounding box of every finite curve point and marker position. It sets offset to minus
// the minimum and scale to one over the range, so (p + offset) * scale runs from 0 to 1. Example:
// x values from 2 to 6 give offset.x -2 and scale.x 0.25. Returns false, with zero offset and
// scale, when no point is finite.
bool PlotDescriptorGUIControl::computeOffsetAndScale(PlotInputPtr input, nk::math::vec2<float>& offset,
                                                     nk::math::vec2<float>& scale)
{
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    auto extend = [&](const nk::math::vec2<float>& p) {
        // Points that are not finite have no place on the axes.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxY = std::max(maxY, double(p.y));
    };
    for (const PlotDescriptorGUIControlCurve& curve : input->m_curves)
        for (const nk::math::vec2<float>& p : curve.m_points) extend(p);
    for (const PlotDescriptorGUIControlValue& value : input->m_values) extend(value.m_position);
    // All four bounds are set together inside extend, so an untouched minX is enough to show that
    // nothing was accepted.
    if (minX > maxX) {
        offset = nk::math::vec2<float>(0, 0);
        scale = nk::math::vec2<float>(0, 0);
        return false;
    }
    const double epsilon = 1.1920928955078125e-7;
    offset = nk::math::vec2<float>(static_cast<float>(-minX), static_cast<float>(-minY));
    // A range no wider than epsilon gets scale 0, which puts every point of that axis on the
    // plot's low edge (left, or bottom when unflipped).
    scale.x = (maxX - minX) > epsilon ? static_cast<float>(1.0 / (maxX - minX)) : 0.0f;
    scale.y = (maxY - minY) > epsilon ? static_cast<float>(1.0 / (maxY - minY)) : 0.0f;
    return true;
}

// Produces one screen polyline per curve, with the same order and point count as m_curves. Every
// entry is overwritten, so a reused output needs no clearing. NaN coordinates come out as 0
// through toPixel.
void PlotDescriptorGUIControl::computeCurvePoints(PlotInputPtr input, const wxRect& plot,
                                                  const nk::math::vec2<float>& offset,
                                                  const nk::math::vec2<float>& scale, bool flip,
                                                  std::vector<std::vector<wxPoint>>& points)
{
    points.resize(input->m_curves.size());
    for (std::size_t c = 0; c < input->m_curves.size(); ++c) {
        const std::vector<nk::math::vec2<float>>& data = input->m_curves[c].m_points;
        std::vector<wxPoint>& screen = points[c];
        screen.resize(data.size());
        for (std::size_t i = 0; i < data.size(); ++i)
            screen[i] = wxPoint(toPixel(toScreenX(data[i].x, plot, offset.x, scale.x)),
                                toPixel(toScreenY(data[i].y, plot, offset.y, scale.y, flip)));
    }
}

// For each marker, computes its screen point, then its text in the current unit (with "%.2f" as
// the fallback format and a space before the unit). It measures the text with textExtent and tests
// the box at the marker point against the occupancy. The out vectors for values must already be
// sized to m_values, as precompute does.
void PlotDescriptorGUIControl::computeValues(PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units,
                                             PlotOccupancy& occupancy, const PlotTextExtent& textExtent,
                                             PlotDescriptorGUIControlPrecomputation& out, bool flip, int& maxWidth)
{
    const wxRect& plot = out.m_plotRect;
    for (std::size_t i = 0; i < input->m_values.size(); ++i) {
        const PlotDescriptorGUIControlValue& value = input->m_values[i];
        out.m_valuePoints[i] = wxPoint(toPixel(toScreenX(value.m_position.x, plot, out.m_offset.x, out.m_scale.x)),
                                       toPixel(toScreenY(value.m_position.y, plot, out.m_offset.y, out.m_scale.y, flip)));
        out.m_valueTexts[i] = formatWithUnit(value.m_format, L"%.2f", value.m_fValue, value.m_unit, units, L" ");
        int w = 0, h = 0;
        textExtent(out.m_valueTexts[i], w, h);
        out.m_valueSizes[i] = wxSize(w, h);
        // maxWidth is raised before the test so that the test's search window also covers a label
        // as wide as this one.
        maxWidth = std::max(maxWidth, w);
        out.m_valueVisible[i] = checkValueVisibility(out.m_valuePoints[i], out.m_valueSizes[i], maxWidth, occupancy);
    }
}

// The occupancy maps each accepted label's x to its y and then to its width. A candidate clashes
// with a recorded label whose x lies in (p.x - maxWidth, p.x + s.x), whose y lies in (p.y - s.y,
// p.y + s.y) and whose right edge passes p.x. Only accepted labels are recorded. Example: a label
// recorded at (100, 50) with width 40 hides a candidate at (120, 55) of size 30x12, because 120 <
// 140.
bool PlotDescriptorGUIControl::checkValueVisibility(const wxPoint& p, const wxSize& s, int maxWidth,
                                                    PlotOccupancy& occupancy)
{
    // Labels starting at or left of p.x - maxWidth end before p.x.
    const auto xEnd = occupancy.lower_bound(p.x + s.x);
    for (auto x = occupancy.upper_bound(p.x - maxWidth); x != xEnd; ++x) {
        const auto yEnd = x->second.lower_bound(p.y + s.y);
        for (auto y = x->second.upper_bound(p.y - s.y); y != yEnd; ++y)
            if (p.x < x->first + y->second) return false;
    }
    occupancy[p.x][p.y] = s.x;
    return true;
}

void PlotDescriptorGUIControl::precompute(PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units,
                                          const wxRect& rect, const PlotTextExtent& textExtent, bool flip,
                                          PlotDescriptorGUIControlPrecomputation& out, double scale)
{
    // A filled precomputation is kept as is: nothing is redone while m_bComputed is set.
    if (out.m_bComputed) return;
    // Only the size is scaled; the position stays as given.
    out.m_rect = wxRect(rect.x, rect.y, toPixel(rect.width * scale), toPixel(rect.height * scale));
    computeRects(input, out.m_rect, out.m_plotRect, out.m_legendRect, flip, scale);
    // The title baseline sits at the rect's bottom when flipped, otherwise a third of a font
    // height below the top.
    out.m_iTitleY = out.m_rect.y + (flip ? out.m_rect.height : toPixel(input->m_iFontHeight * scale) / 3);
    out.m_bHasData = computeOffsetAndScale(input, out.m_offset, out.m_scale);
    computeCurvePoints(input, out.m_plotRect, out.m_offset, out.m_scale, flip, out.m_curvePoints);

    const std::size_t values = input->m_values.size();
    out.m_valuePoints.assign(values, wxPoint());
    out.m_valueSizes.assign(values, wxSize());
    out.m_valueTexts.assign(values, wxString());
    // Markers are placed before axis labels, so a marker label claims its space first and an
    // overlapping axis label is the one hidden.
    out.m_valueVisible.assign(values, true);
    PlotOccupancy occupancy;
    // One running maximum over marker and axis labels: the overlap test
    // relies on it covering every label recorded so far.
    int maxWidth = 0;
    computeValues(input, units, occupancy, textExtent, out, flip, maxWidth);

    const std::size_t axes = input->m_axisLegends.size();
    // Axis vectors are sized even without data, leaving lines at the origin and every label
    // hidden.
    out.m_axisLines.assign(2 * axes, wxPoint(0, 0));
    out.m_axisColors.assign(2 * axes, nk::math::vec4<float>());
    out.m_axisTextPositions.assign(axes, 0);
    out.m_axisVisible.assign(axes, false);
    const wxRect& plot = out.m_plotRect;
    for (std::size_t i = 0; i < axes && out.m_bHasData; ++i) {
        const PlotDescriptorGUIControlAxisLegend& axis = input->m_axisLegends[i];
        out.m_axisColors[2 * i] = out.m_axisColors[2 * i + 1] = axis.m_color;
        const float along = axis.m_fAxisValue;
        // Axis 1 draws a horizontal line at data y `along` across the plot, inset by a pixel; axis
        // 0 draws a vertical line at data x. Any other value keeps the defaults.
        if (axis.m_iAxis == 1) {
            // Same mapping as toScreenY, carried out in float.
            const float span = (along + out.m_offset.y) * out.m_scale.y * plot.height;
            const int yy = toPixel(flip ? plot.y + span : plot.y + plot.height - span);
            out.m_axisLines[2 * i] = wxPoint(plot.x + 1, yy);
            out.m_axisLines[2 * i + 1] = wxPoint(plot.x + plot.width - 1, yy);
            // A label is measured and tested only when the line falls inside the plot; it is
            // anchored at the plot's left edge on the line.
            if (plot.y <= yy && yy <= plot.y + plot.height) {
                int w = 0, h = 0;
                textExtent(wxString(axis.getValue(units)), w, h);
                maxWidth = std::max(maxWidth, w);
                out.m_axisTextPositions[i] = yy;
                out.m_axisVisible[i] = checkValueVisibility(wxPoint(plot.x, yy), wxSize(w, h), maxWidth, occupancy);
            }
        } else if (axis.m_iAxis == 0) {
            const int xx = toPixel(plot.width * out.m_scale.x * (out.m_offset.x + along) + plot.x);
            out.m_axisLines[2 * i] = wxPoint(xx, plot.y);
            out.m_axisLines[2 * i + 1] = wxPoint(xx, plot.y + plot.height);
            if (plot.x <= xx && xx <= plot.x + plot.width) {
                int w = 0, h = 0;
                textExtent(wxString(axis.getValue(units)), w, h);
                // Labels alternate between the bottom and the top of the plot.
                int position = (i % 2 == 0) ? plot.y + plot.height - 1 - h : plot.y;
                // A flipped drawing measures text downward from the other edge, so the label is
                // moved by its height.
                if (flip) position += h;
                out.m_axisTextPositions[i] = position;
                // A label that would reach the plot's right edge keeps its position but stays
                // hidden.
                if (xx + w < plot.x + plot.width - 1) {
                    maxWidth = std::max(maxWidth, w);
                    out.m_axisVisible[i] =
                        checkValueVisibility(wxPoint(xx, position), wxSize(w, h), maxWidth, occupancy);
                }
            }
        }
    }
    out.m_bComputed = true;
}

void PlotDescriptorGUIControl::sample(PlotInputPtr input, float screenX, float dataX, const wxRect& plot,
                                      const nk::math::vec2<float>& offset, const nk::math::vec2<float>& scale,
                                      std::vector<nk::math::vec2<float>>& values,
                                      std::vector<nk::math::vec2<float>>& points, bool flip)
{
    // Calls getPointsMaps first. Each m_pointsMaps[c] is then read as a map from x to an index
    // into curve c's points.
    input->getPointsMaps();
    for (std::size_t c = 0; c < input->m_curves.size(); ++c) {
        const std::map<float, int>& map = input->m_pointsMaps[c];
        // b is the first point with x at or after dataX. A dataX past the last point, or at or
        // before the first point, gives no read-out for that curve.
        const auto b = map.lower_bound(dataX);
        if (b == map.end() || b == map.begin()) continue;
        const auto a = std::prev(b);
        const nk::math::vec2<float>& pa = input->m_curves[c].m_points[a->second];
        const nk::math::vec2<float>& pb = input->m_curves[c].m_points[b->second];
        // Linear interpolation between the two points around dataX. For example, (1, 10) and (3,
        // 20) with dataX 2 give t 0.5 and the value (2, 15).
        const float t = (dataX - pa.x) / (pb.x - pa.x);
        const nk::math::vec2<float> value(pb.x * t + pa.x * (1 - t), pb.y * t + pa.y * (1 - t));
        const float screenY = static_cast<float>(toScreenY(value.y, plot, offset.y, scale.y, flip));
        // Read-outs closer than 15 pixels to the last one would overlap it.
        if (!points.empty() && std::fabs(screenY - points.back().y) < 15.0f) continue;
        // Results are appended to values and points rather than replacing them, and the 15-pixel
        // test compares only with the last point appended.
        values.push_back(value);
        points.push_back(nk::math::vec2<float>(screenX, screenY));
    }
}

void PlotDescriptorGUIControl::getTextExtent(wxDC* dc, const wxString& text, int& width, int& height)
{
    // Measures text with the DC's current font.
    dc->GetTextExtent(text, &width, &height);
}

// Within each run of consecutive points that share an x, keeps the first point, the lowest and
// highest in the order met (the first of any tie), and the last, skipping a point equal to the one
// just kept. Example: y 3, 1, 2, 9, 4 at one x keep 3, 1, 9, 4. A lone point is kept once.
void PlotDescriptorGUIControl::thinPolyline(const std::vector<wxPoint>& points, std::vector<wxPoint>& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < points.size()) {
        std::size_t end = i + 1;
        std::size_t low = i, high = i;
        while (end < points.size() && points[end].x == points[i].x) {
            if (points[end].y < points[low].y) low = end;
            if (points[end].y > points[high].y) high = end;
            ++end;
        }
        // First, the extremes in the order met, last: the column's pixels stay.
        std::size_t keep[4] = {i, std::min(low, high), std::max(low, high), end - 1};
        for (std::size_t k : keep)
            if (out.empty() || out.back() != points[k]) out.push_back(points[k]);
        i = end;
    }
}

}  // namespace VornholtWidgets
