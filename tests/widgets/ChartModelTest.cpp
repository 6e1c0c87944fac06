// The chart's data and layout without a display: the input read from a
// "plot" value, the layout's rectangles, scales and label positions, the hover
// sampling, CSV export and the bounds on what data may bring.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "foundation/UnitsManager.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"

using namespace VornholtWidgets;
using nk::math::vec2;
using nk::math::vec4;

namespace {

typedef std::vector<std::any> List;

List point(std::any x, std::any y) { return List{x, y}; }

ParameterMap curve(const std::vector<std::pair<float, float>>& points, std::any color = std::string("red"))
{
    List list;
    for (const auto& p : points) list.push_back(point(p.first, p.second));
    ParameterMap m;
    m["points"] = list;
    m["color"] = color;
    return m;
}

ParameterMap legend(const std::wstring& text)
{
    ParameterMap m;
    m["value"] = text;
    m["color"] = std::string("blue");
    return m;
}

// Every character 7 pixels wide, every line 16 high.
void fixedExtent(const wxString& text, int& width, int& height)
{
    width = 7 * static_cast<int>(text.length());
    height = 16;
}

PlotInputPtr inputOf(const ParameterMap& map) { return std::make_shared<PlotDescriptorGUIControlInput>(map); }

}  // namespace

TEST(ChartInput, DefaultsWhenTheValueIsNoMap)
{
    const PlotDescriptorGUIControlInput input(std::any(42));
    EXPECT_EQ(input.m_iFontHeight, 16);
    EXPECT_EQ(input.m_sampleFormat, L"%.4g ");
    EXPECT_TRUE(input.m_curves.empty() && input.m_values.empty() && input.m_legends.empty() &&
                input.m_axisLegends.empty());
    EXPECT_EQ(input.m_iSeed, 0);
}

TEST(ChartInput, ReadsEveryKeyWithItsConversions)
{
    ParameterMap map;
    map["font_height"] = 12.7;
    map["title"] = std::string("T\xc3\xa9");  // UTF-8 narrow text
    map["unit"] = std::wstring(L"m");
    map["__seed__"] = 7.0f;
    ParameterMap c;
    c["points"] = List{point(0.0f, 1.0f), List{2.0f}, List{3.0f, 4.0f, 5.0f}, std::string("x"), point(6.0, 7.0f)};
    c["color"] = List{0.2f, 0.4, 0.6f};
    ParameterMap odd;
    // A list of one list: braces around a lone List would copy it with clang
    // (and wrap it with gcc), so the element is made an std::any first.
    odd["points"] = List{std::any(point(1.0f, std::string("a")))};
    odd["color"] = std::string("Red");
    ParameterMap value;
    value["value"] = 3;
    value["position"] = point(1.0f, 2.0f);
    value["unit"] = std::string("m");
    value["color"] = List{1.0f, 0.5f, 0.0f, 0.25f, 9.0f};
    ParameterMap axis;
    axis["value"] = std::wstring(L"Limit");
    axis["axis_value"] = 2.5;
    axis["axis"] = 1.0f;
    map["curves"] = List{c, odd, std::string("not a map")};
    map["values"] = List{value, 5};
    map["legends"] = List{legend(L"a")};
    map["axis_legends"] = List{axis};

    const PlotDescriptorGUIControlInput input(map);
    EXPECT_EQ(input.m_iFontHeight, 12);
    EXPECT_EQ(input.m_title, L"T\u00e9");
    EXPECT_EQ(input.m_unit, L"m");
    EXPECT_EQ(input.m_iSeed, 7);
    ASSERT_EQ(input.m_curves.size(), 3u);
    ASSERT_EQ(input.m_curves[0].m_points.size(), 2u);
    EXPECT_EQ(input.m_curves[0].m_points[0], vec2<float>(0, 1));
    EXPECT_EQ(input.m_curves[0].m_points[1], vec2<float>(6, 7));
    EXPECT_EQ(input.m_curves[0].m_color, vec4<float>(0.2f, 0.4f, 0.6f, 0));
    ASSERT_EQ(input.m_curves[1].m_points.size(), 1u);
    EXPECT_EQ(input.m_curves[1].m_points[0], vec2<float>(1, 0));
    EXPECT_EQ(input.m_curves[1].m_color, vec4<float>(0, 0, 0, 0));  // names are case-sensitive
    EXPECT_TRUE(input.m_curves[2].m_points.empty());
    ASSERT_EQ(input.m_values.size(), 2u);
    EXPECT_EQ(input.m_values[0].m_fValue, 3.0f);
    EXPECT_EQ(input.m_values[0].m_position, vec2<float>(1, 2));
    EXPECT_EQ(input.m_values[0].m_unit, L"m");
    EXPECT_EQ(input.m_values[0].m_format, L"%.2f");
    EXPECT_EQ(input.m_values[0].m_color, vec4<float>(1, 0.5f, 0, 0.25f));
    EXPECT_EQ(input.m_values[1].m_position, vec2<float>(0, 0));  // an element that is no map: defaults
    ASSERT_EQ(input.m_legends.size(), 1u);
    EXPECT_EQ(input.m_legends[0].m_value, L"a");
    EXPECT_EQ(input.m_legends[0].m_color, vec4<float>(0, 0, 1, 1));
    ASSERT_EQ(input.m_axisLegends.size(), 1u);
    EXPECT_EQ(input.m_axisLegends[0].m_iAxis, 1);
    EXPECT_EQ(input.m_axisLegends[0].m_fAxisValue, 2.5f);
    // Without a unit the label is the text, whatever the axis value.
    EXPECT_EQ(input.m_axisLegends[0].getValue(nullptr), L"Limit");
}

TEST(ChartInput, ColourNamesAndLists)
{
    const struct {
        std::any value;
        bool ok;
        vec4<float> expected;
    } cases[] = {
        {std::string("grey"), true, {0.5f, 0.5f, 0.5f, 1}},
        {std::wstring(L"gray"), true, {0.5f, 0.5f, 0.5f, 1}},
        {std::wstring(L"white"), true, {1, 1, 1, 1}},
        {std::string("Red"), false, {9, 9, 9, 9}},
        {List{0.2f, 0.4f}, false, {9, 9, 9, 9}},
        {List{0.2f, std::string("x"), 0.6}, true, {0.2f, 0, 0.6f, 9}},  // three keep the fourth
        {3.0f, false, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        vec4<float> color(9, 9, 9, 9);
        EXPECT_EQ(PlotDescriptorGUIControlCurve::toColor(c.value, color), c.ok);
        EXPECT_EQ(color, c.expected);
    }
    EXPECT_EQ(PlotDescriptorGUIControlCurve::toFloat(2.5), 2.5f);
    EXPECT_EQ(PlotDescriptorGUIControlCurve::toFloat(2), 0.0f);
}

TEST(ChartInput, PointsMapsSendRepeatedXToTheLastPoint)
{
    ParameterMap map;
    map["curves"] = List{curve({{0, 1}, {1, 2}, {1, 5}, {2, 3}})};
    const PlotDescriptorGUIControlInput input(map);
    input.getPointsMaps();
    ASSERT_EQ(input.m_pointsMaps.size(), 1u);
    EXPECT_EQ(input.m_pointsMaps[0].at(1.0f), 2);
    EXPECT_EQ(input.m_pointsMaps[0].size(), 3u);
}

TEST(ChartInput, FormatsFromDataNeedExactlyOneFloatingConversion)
{
    // Formats go to printf: anything but one floating conversion falls back.
    const struct {
        const wchar_t* format;
        const wchar_t* kept;
    } cases[] = {
        {L"%.3f V", L"%.3f V"}, {L"%g%%", L"%g%%"},     {L"%s", L"%.4g "},   {L"%n", L"%.4g "},
        {L"%f %f", L"%.4g "},   {L"plain", L"%.4g "},   {L"%d", L"%.4g "},   {L"%*f", L"%.4g "},
        {L"%999f", L"%.4g "},   {L"%", L"%.4g "},
    };
    for (const auto& c : cases) {
        ParameterMap map;
        map["sample_format"] = std::wstring(c.format);
        EXPECT_EQ(PlotDescriptorGUIControlInput(map).m_sampleFormat, c.kept) << c.format;
    }
    ParameterMap value;
    value["format"] = std::string("%s%s%n");
    ParameterMap map;
    map["values"] = List{value};
    EXPECT_EQ(PlotDescriptorGUIControlInput(map).m_values[0].m_format, L"%.2f");
    EXPECT_EQ(formatChartNumber(L"%p", 1.5, L"%.1f"), L"1.5");

    // A long format with text beyond ASCII keeps all of its text (a cut
    // inside a UTF-8 sequence would leave an empty label).
    std::wstring words;
    while (words.size() < 400) words += L"Höhe über Grund ";
    EXPECT_EQ(formatChartNumber(words + L"%.1f m", 1.5, L"%.1f"), words + L"1.5 m");
    PlotDescriptorGUIControlAxisLegend limit;
    limit.m_unit = L"m";
    limit.m_fAxisValue = 2.0f;
    limit.m_format = words + L"%.1f";
    EXPECT_EQ(limit.getValue(nullptr), words + L"2.0 m");

    // An axis label with a unit formats its number (unconverted without a
    // units manager, converted with one).
    PlotDescriptorGUIControlAxisLegend axis;
    axis.m_unit = L"m";
    axis.m_fAxisValue = 1.5f;
    axis.m_format = L"%.1f";
    EXPECT_EQ(axis.getValue(nullptr), L"1.5 m");
    EXPECT_EQ(axis.getValue(std::make_shared<nk::UnitsManager>()), L"1.5 m");  // SI shows metres
}

TEST(ChartInput, DataIsBounded)
{
    // A million points in one curve, more in a second: together they stay
    // within the bound; a flood of legends and values is cut as well.
    List points;
    points.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) points.push_back(point(float(i), float(i % 7)));
    ParameterMap c;
    c["points"] = std::move(points);
    ParameterMap second = curve({});
    second["points"] = List(100000, std::any(point(0.0f, 0.0f)));
    ParameterMap map;
    List curves;  // moved in: a braced list would copy a million points
    curves.push_back(std::move(c));
    curves.push_back(std::move(second));
    map["curves"] = std::move(curves);
    map["legends"] = List(100000, std::any(legend(L"x")));
    map["font_height"] = 1 << 30;
    map["title"] = std::wstring(5000000, L'T');
    const PlotInputPtr input = inputOf(map);
    EXPECT_EQ(input->m_title.size(), PlotDescriptorGUIControlInput::kMaxText);
    ASSERT_EQ(input->m_curves.size(), 2u);
    EXPECT_EQ(input->m_curves[0].m_points.size(), 1000000u);
    EXPECT_EQ(input->m_curves[0].m_points.size() + input->m_curves[1].m_points.size(),
              PlotDescriptorGUIControlInput::kMaxPoints);
    EXPECT_EQ(input->m_legends.size(), PlotDescriptorGUIControlInput::kMaxLegends);
    EXPECT_EQ(input->m_iFontHeight, PlotDescriptorGUIControlInput::kMaxFontHeight);

    // Laid out, drawn as few points per column, sampled anywhere.
    map["legends"] = List{};
    map["font_height"] = 16;
    const PlotInputPtr big = inputOf(map);
    PlotDescriptorGUIControlPrecomputation pre;
    PlotDescriptorGUIControl::precompute(big, nullptr, wxRect(0, 0, 600, 300), fixedExtent, false, pre, 1.0);
    std::vector<wxPoint> line;
    PlotDescriptorGUIControl::thinPolyline(pre.m_curvePoints[0], line);
    EXPECT_LE(line.size(), 4u * 600u);
    std::vector<vec2<float>> values, screen;
    PlotDescriptorGUIControl::sample(big, 300, 500000.5f, pre.m_plotRect, pre.m_offset, pre.m_scale, values, screen,
                                     false);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values[0].x, 500000.5f, 0.1f);
}

TEST(ChartLayout, WorkedExamples)
{
    // Rectangles: (title, legends, flip, rect) -> (plot, legend).
    const struct {
        bool title;
        int legends;
        bool flip;
        double scale;
        wxRect rect, plot, legend;
    } rects[] = {
        {true, 2, false, 1.0, {0, 0, 400, 300}, {10, 42, 380, 152}, {0, 203, 400, 96}},
        {false, 0, false, 1.0, {0, 0, 400, 300}, {10, 10, 380, 232}, {0, 251, 400, 48}},
        // Mirrored for y up: the legend at the bottom, the plot above it.
        {true, 2, true, 1.0, {0, 0, 400, 300}, {10, 106, 380, 152}, {0, 1, 400, 96}},
        {true, 2, false, 2.0, {0, 0, 800, 600}, {20, 84, 760, 304}, {0, 407, 800, 192}},
        // Too small for the margins: the sides collapse about their centre.
        {false, 0, false, 1.0, {0, 0, 10, 40}, {1, -4, 8, 0}, {0, -9, 10, 48}},
    };
    for (const auto& c : rects) {
        ParameterMap map;
        if (c.title) map["title"] = std::wstring(L"Title");
        List legends;
        for (int i = 0; i < c.legends; ++i) legends.push_back(legend(L"l"));
        map["legends"] = legends;
        wxRect plot, leg;
        PlotDescriptorGUIControl::computeRects(inputOf(map), c.rect, plot, leg, c.flip, c.scale);
        EXPECT_EQ(plot, c.plot) << c.rect.width << " flip " << c.flip << " scale " << c.scale;
        EXPECT_EQ(leg, c.legend) << c.rect.width << " flip " << c.flip << " scale " << c.scale;
    }

    // Data range and screen points.
    ParameterMap map;
    map["curves"] = List{curve({{0, -1}, {5, 0}, {10, 1}})};
    const PlotInputPtr input = inputOf(map);
    vec2<float> offset, scale;
    ASSERT_TRUE(PlotDescriptorGUIControl::computeOffsetAndScale(input, offset, scale));
    EXPECT_EQ(offset, vec2<float>(0, 1));
    EXPECT_EQ(scale, vec2<float>(0.1f, 0.5f));
    std::vector<std::vector<wxPoint>> points;
    const wxRect plot(10, 20, 200, 100);
    PlotDescriptorGUIControl::computeCurvePoints(input, plot, offset, scale, false, points);
    EXPECT_EQ(points[0], (std::vector<wxPoint>{{10, 120}, {110, 70}, {210, 20}}));
    PlotDescriptorGUIControl::computeCurvePoints(input, plot, offset, scale, true, points);
    EXPECT_EQ(points[0], (std::vector<wxPoint>{{10, 20}, {110, 70}, {210, 120}}));
    EXPECT_NEAR(PlotDescriptorGUIControl::toWorldX(110, plot, offset.x, scale.x), 5.0, 1e-6);
    EXPECT_NEAR(PlotDescriptorGUIControl::toWorldY(70, plot, offset.y, scale.y), 0.0, 1e-6);

    // One x for every point: no x range, every point on the plot's left edge.
    map["curves"] = List{curve({{3, 0}, {3, 4}})};
    ASSERT_TRUE(PlotDescriptorGUIControl::computeOffsetAndScale(inputOf(map), offset, scale));
    EXPECT_EQ(scale.x, 0.0f);
    PlotDescriptorGUIControl::computeCurvePoints(inputOf(map), plot, offset, scale, false, points);
    EXPECT_EQ(points[0][0].x, 10);
    EXPECT_EQ(points[0][1].x, 10);

    // No data at all: no range, nothing to place.
    EXPECT_FALSE(PlotDescriptorGUIControl::computeOffsetAndScale(inputOf(ParameterMap()), offset, scale));
}

TEST(ChartLayout, LabelsGiveWayToLabelsAlreadyPlaced)
{
    PlotOccupancy occupancy;
    EXPECT_TRUE(PlotDescriptorGUIControl::checkValueVisibility({50, 50}, {40, 16}, 40, occupancy));
    EXPECT_FALSE(PlotDescriptorGUIControl::checkValueVisibility({50, 50}, {40, 16}, 40, occupancy));
    EXPECT_FALSE(PlotDescriptorGUIControl::checkValueVisibility({20, 40}, {31, 16}, 40, occupancy));
    EXPECT_TRUE(PlotDescriptorGUIControl::checkValueVisibility({20, 40}, {30, 16}, 40, occupancy));  // touches
    EXPECT_TRUE(PlotDescriptorGUIControl::checkValueVisibility({90, 50}, {10, 16}, 40, occupancy));
    EXPECT_TRUE(PlotDescriptorGUIControl::checkValueVisibility({50, 66}, {10, 16}, 40, occupancy));

    // Through the layout: two markers at one point, an axis label that
    // would reach the plot's right edge, axis labels alternating bottom/top.
    ParameterMap v;
    v["value"] = 1.0f;
    v["position"] = point(5.0f, 0.5f);
    ParameterMap a0, a1, a2, aFar;
    a0["value"] = std::wstring(L"left");
    a0["axis_value"] = 1.0f;
    a1["value"] = std::wstring(L"top");
    a1["axis_value"] = 2.0f;
    a2["value"] = std::wstring(L"level");
    a2["axis_value"] = 0.25f;
    a2["axis"] = 1;
    aFar["value"] = std::wstring(L"too far right");
    aFar["axis_value"] = 9.5f;
    ParameterMap map;
    map["curves"] = List{curve({{0, 0}, {10, 1}})};
    map["values"] = List{v, v};
    map["axis_legends"] = List{a0, a1, a2, aFar};
    PlotDescriptorGUIControlPrecomputation pre;
    PlotDescriptorGUIControl::precompute(inputOf(map), nullptr, wxRect(0, 0, 400, 300), fixedExtent, false, pre,
                                         1.0);
    EXPECT_EQ(pre.m_plotRect, wxRect(10, 10, 380, 232));
    EXPECT_EQ(pre.m_iTitleY, 5);
    EXPECT_EQ(pre.m_valuePoints, (std::vector<wxPoint>{{200, 126}, {200, 126}}));
    EXPECT_EQ(pre.m_valueTexts[0], "1.00 ");
    EXPECT_EQ(pre.m_valueVisible, (std::vector<bool>{true, false}));
    // Vertical lines at x = 48 (bottom label), 86 (top label); the
    // horizontal one at y = 242 - 0.25 * 232 = 184; the last label hidden.
    EXPECT_EQ(pre.m_axisLines[0], wxPoint(48, 10));
    EXPECT_EQ(pre.m_axisLines[1], wxPoint(48, 242));
    EXPECT_EQ(pre.m_axisLines[4], wxPoint(11, 184));
    EXPECT_EQ(pre.m_axisLines[5], wxPoint(389, 184));
    EXPECT_EQ(pre.m_axisTextPositions, (std::vector<int>{10 + 232 - 1 - 16, 10, 184, 10}));
    EXPECT_EQ(pre.m_axisVisible, (std::vector<bool>{true, true, true, false}));

    // The same with y up.
    PlotDescriptorGUIControlPrecomputation flipped;
    PlotDescriptorGUIControl::precompute(inputOf(map), nullptr, wxRect(0, 0, 400, 300), fixedExtent, true, flipped,
                                         1.0);
    EXPECT_EQ(flipped.m_plotRect, wxRect(10, 58, 380, 232));
    EXPECT_EQ(flipped.m_legendRect, wxRect(0, 1, 400, 48));
    EXPECT_EQ(flipped.m_iTitleY, 300);
    EXPECT_EQ(flipped.m_axisTextPositions[0], 58 + 232 - 1);
    EXPECT_EQ(flipped.m_axisTextPositions[1], 58 + 16);
}

TEST(ChartLayout, HoverSamplesInterpolateBetweenPoints)
{
    ParameterMap map;
    map["curves"] = List{curve({{0, 0}, {10, 10}}), curve({{0, 1}, {10, 1}}), curve({{0, 5}, {10, 10}})};
    const PlotInputPtr input = inputOf(map);
    const wxRect plot(0, 0, 100, 100);
    vec2<float> offset, scale;
    PlotDescriptorGUIControl::computeOffsetAndScale(input, offset, scale);
    std::vector<vec2<float>> values, points;
    PlotDescriptorGUIControl::sample(input, 0, 0.0f, plot, offset, scale, values, points, false);
    EXPECT_TRUE(values.empty());  // at the first x: nothing
    PlotDescriptorGUIControl::sample(input, 25, 2.5f, plot, offset, scale, values, points, false);
    // Curve 0 at y 2.5 (screen 75); curve 1 at y 1 (screen 90) is 15 away:
    // shown; curve 2 at 6.25 (screen 37.5) shown.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0].y, 2.5f);
    EXPECT_FLOAT_EQ(values[1].y, 1.0f);
    EXPECT_FLOAT_EQ(values[2].y, 6.25f);
    EXPECT_FLOAT_EQ(points[0].y, 75.0f);
    EXPECT_FLOAT_EQ(points[0].x, 25.0f);
    // Samples 10 pixels apart: only the first curve's read-out.
    map["curves"] = List{curve({{0, 0}, {10, 10}}), curve({{0, 1}, {10, 11}})};
    values.clear();
    points.clear();
    PlotDescriptorGUIControl::sample(inputOf(map), 50, 5.0f, plot, offset, scale, values, points, false);
    EXPECT_EQ(values.size(), 1u);
    // Beyond the last x, or not a number: nothing.
    values.clear();
    points.clear();
    PlotDescriptorGUIControl::sample(input, 0, 11.0f, plot, offset, scale, values, points, false);
    PlotDescriptorGUIControl::sample(input, 0, std::nanf(""), plot, offset, scale, values, points, false);
    EXPECT_TRUE(values.empty());
}

TEST(ChartLayout, ThinnedPolylineKeepsEveryColumnsExtent)
{
    const std::vector<wxPoint> points{{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 3}, {2, 2}, {2, 2}};
    std::vector<wxPoint> out;
    PlotDescriptorGUIControl::thinPolyline(points, out);
    EXPECT_EQ(out, (std::vector<wxPoint>{{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 3}, {2, 2}}));
}

TEST(ChartCsv, ExportsColumnsPerCurveWithEmptyCellsBelowShortCurves)
{
    ParameterMap map;
    map["curves"] = List{curve({{0, 1}, {1, 2}, {2, 4}}), curve({{5, 6}})};
    map["legends"] = List{legend(L"a"), legend(L"b")};
    std::ostringstream out;
    PlotDescriptorGUIControl::writeCSV(out, *inputOf(map));
    EXPECT_EQ(out.str(),
              "\"a X\",\"a Y\",\"b X\",\"b Y\"\n"
              "\"0\",\"1\",\"5\",\"6\"\n"
              "\"1\",\"2\",\"\",\"\"\n"
              "\"2\",\"4\",\"\",\"\"\n");

    // No legends: no header; no curves: the header alone; %g numbers.
    ParameterMap numbers;
    numbers["curves"] = List{curve({{0.1f, 1234567.0f}})};
    std::ostringstream plain;
    PlotDescriptorGUIControl::writeCSV(plain, *inputOf(numbers));
    EXPECT_EQ(plain.str(), "\"0.1\",\"1.23457e+06\"\n");
    ParameterMap headerOnly;
    headerOnly["legends"] = List{legend(L"only")};
    std::ostringstream header;
    PlotDescriptorGUIControl::writeCSV(header, *inputOf(headerOnly));
    EXPECT_EQ(header.str(), "\"only X\",\"only Y\"\n");
}

TEST(ChartCsv, HostileCellsStayInsideTheirCells)
{
    ParameterMap map;
    map["legends"] = List{legend(L"say \"hi\", then\nbreak"), legend(L"\"\""), legend(L"caf\u00e9;\r")};
    std::ostringstream out;
    PlotDescriptorGUIControl::writeCSV(out, *inputOf(map));
    EXPECT_EQ(out.str(),
              "\"say \"\"hi\"\", then\nbreak X\",\"say \"\"hi\"\", then\nbreak Y\","
              "\"\"\"\"\" X\",\"\"\"\"\" Y\","
              "\"caf\xc3\xa9;\r X\",\"caf\xc3\xa9;\r Y\"\n");
}

TEST(ChartReadOut, UnitsAndPlacement)
{
    // Converted into the current unit set with a units manager; as stored
    // with its own unit without one.
    auto units = std::make_shared<nk::UnitsManager>();
    units->setCurrentUnitsSet(L"US");
    EXPECT_EQ(PlotDescriptorGUIControl::formatWithUnit(L"%.4g ", L"%.4g ", 2.0, L"m", units, L""), "6.562 ft");
    EXPECT_EQ(PlotDescriptorGUIControl::formatWithUnit(L"%.4g ", L"%.4g ", 2.0, L"m", nullptr, L""), "2 m");
    EXPECT_EQ(PlotDescriptorGUIControl::formatWithUnit(L"%.1f", L"%.2f", 2.0, L"m", nullptr, L" "), "2.0 m");
    // A read-out near the right edge ends one pixel inside the client area.
    const wxRect client(0, 0, 600, 300);
    EXPECT_EQ(PlotDescriptorGUIControl::readOutX(100, client, 50), 100);
    EXPECT_EQ(PlotDescriptorGUIControl::readOutX(580, client, 50), 549);
    // Colours: rounded half up, the alpha not used.
    EXPECT_EQ(PlotDescriptorGUIControl::toColour(vec4<float>(0.5f, 1.0f, 0.0f, 0.0f)), wxColour(128, 255, 0, 255));
    EXPECT_EQ(PlotDescriptorGUIControl::toColour(vec4<float>(2.0f, -1.0f, std::nanf(""), 1.0f)), wxColour(255, 0, 0));
}
