/*
 * Reads a chart's parameter map into typed records and never fails on bad data: a missing key or
 * an element of the wrong type leaves the default in place. Texts are cut to kMaxText, formats are
 * checked for one floating conversion or replaced by a default, and colours come from a name or a
 * component list. Every list is capped, so data cannot make the chart grow without limit. The
 * input constructor reads the scalars first, then the curves under one shared point budget, then
 * the values, legends and axis legends through a single template. getPointsMaps later builds the
 * per-curve x lookup from the finished curves.
 */
#include "widgets/controls/PlotDescriptorGUIControlInput.h"

#include <algorithm>

#include "foundation/UnitsManager.h"
#include "widgets/params/ValuesProcessor.h"

namespace VornholtWidgets {

namespace {

// Default number format of marker values and axis legends, and their fallback when a given format
// is rejected.
const wchar_t* const kValueFormat = L"%.2f";
// Default cursor read-out format, also the fallback for a rejected sample_format.
const wchar_t* const kSampleFormat = L"%.4g ";

typedef std::vector<std::any> AnyList;

// The pointer form of any_cast gives null unless the value holds exactly a std::vector<std::any>,
// so any other type counts as no list.
const AnyList* listOf(const std::any& value) { return std::any_cast<AnyList>(&value); }

// An absent key and a value that is no list both give null.
const AnyList* listAt(const ParameterMap& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : listOf(it->second);
}

// Only float and double are read (double narrowed); any other type, an int included, reads as 0.
float coordinate(const std::any& value)
{
    if (const float* f = std::any_cast<float>(&value)) return *f;
    if (const double* d = std::any_cast<double>(&value)) return static_cast<float>(*d);
    return 0.0f;
}

// An absent key leaves the colour untouched, and a three-component list keeps the old alpha (0
// from the constructors).
void readColor(const ParameterMap& map, nk::math::vec4<float>& color)
{
    const auto it = map.find("color");
    if (it != map.end()) PlotDescriptorGUIControlCurve::toColor(it->second, color);
}

// A text of the chart, cut to a length that can still be laid out and drawn.
void readText(const ParameterMap& map, const char* key, std::wstring& text)
{
    // Texts longer than kMaxText characters are cut to exactly that length.
    if (nk::get_param(key, map, text) && text.size() > PlotDescriptorGUIControlInput::kMaxText)
        text.resize(PlotDescriptorGUIControlInput::kMaxText);
}

std::wstring readFormat(const ParameterMap& map, const wchar_t* fallback)
{
    // Starting from the fallback makes an absent key give the fallback; a given format must still
    // pass the check.
    std::wstring format = fallback;
    nk::get_param("format", map, format);
    return checkedChartFormat(format, fallback);
}

// Appends one record per list element (elements that are no map give a
// default record), up to `limit`.
template <class Record>
void appendRecords(const ParameterMap& map, const char* key, std::size_t limit, std::vector<Record>& out)
{
    const AnyList* list = listAt(map, key);
    if (!list) return;
    // The reserve is bounded by the limit too, so a list of 1000 entries with a limit of 256
    // reserves and keeps 256 records.
    out.reserve(std::min(list->size(), limit));
    for (const std::any& element : *list) {
        if (out.size() >= limit) break;
        out.emplace_back(element);
    }
}

}  // namespace

std::wstring checkedChartFormat(const std::wstring& format, const wchar_t* fallback)
{
    return ValuesProcessor::isValidFormat(wxString(format), false) ? format : std::wstring(fallback);
}

std::wstring formatChartNumber(const std::wstring& format, double value, const wchar_t* fallback)
{
    return ValuesProcessor::format(wxString(checkedChartFormat(format, fallback)), value).ToStdWstring();
}

PlotDescriptorGUIControlCurve::PlotDescriptorGUIControlCurve() : m_color(0, 0, 0, 0) {}

PlotDescriptorGUIControlCurve::PlotDescriptorGUIControlCurve(const std::any& value)
    : PlotDescriptorGUIControlCurve(value, PlotDescriptorGUIControlInput::kMaxPoints)
{
}

PlotDescriptorGUIControlCurve::PlotDescriptorGUIControlCurve(const std::any& value, std::size_t maxPoints)
    : m_color(0, 0, 0, 0)
{
    // A value that is no map gives an empty curve with colour (0,0,0,0).
    const ParameterMap* map = std::any_cast<ParameterMap>(&value);
    if (!map) return;
    if (const AnyList* points = listAt(*map, "points")) {
        m_points.reserve(std::min(points->size(), maxPoints));
        nk::math::vec2<float> point;
        for (const std::any& element : *points) {
            // Only accepted points count toward maxPoints; elements that are not two-element lists
            // are skipped without using the budget.
            if (m_points.size() >= maxPoints) break;
            if (toPoint(element, point)) m_points.push_back(point);
        }
    }
    readColor(*map, m_color);
}

bool PlotDescriptorGUIControlCurve::toPoint(const std::any& value, nk::math::vec2<float>& point)
{
    const AnyList* list = listOf(value);
    if (!list || list->size() != 2) return false;
    point = nk::math::vec2<float>(coordinate((*list)[0]), coordinate((*list)[1]));
    return true;
}

bool PlotDescriptorGUIControlCurve::toColor(const std::any& value, nk::math::vec4<float>& color)
{
    std::wstring name;
    // Narrow strings are widened byte by byte; names match exactly and are case-sensitive, so
    // "Red" is no table name.
    if (const std::wstring* w = std::any_cast<std::wstring>(&value)) {
        name = *w;
    } else if (const std::string* s = std::any_cast<std::string>(&value)) {
        for (unsigned char c : *s) name.push_back(static_cast<wchar_t>(c));
    }
    static const struct {
        const wchar_t* name;
        nk::math::vec4<float> color;
    } names[] = {{L"red", {1, 0, 0, 1}},   {L"green", {0, 1, 0, 1}},         {L"blue", {0, 0, 1, 1}},
                 {L"white", {1, 1, 1, 1}}, {L"black", {0, 0, 0, 1}},         {L"gray", {0.5f, 0.5f, 0.5f, 1}},
                 {L"grey", {0.5f, 0.5f, 0.5f, 1}}};
    for (const auto& entry : names)
        if (name == entry.name) {
            color = entry.color;
            return true;
        }
    // A string that is no table name falls through here and fails. A list sets up to four
    // components and ignores the rest: [1.0, 0.5, 0.0] gives (1, 0.5, 0) and keeps w.
    const AnyList* list = listOf(value);
    if (!list || list->size() < 3) return false;
    float* components[] = {&color.x, &color.y, &color.z, &color.w};
    for (std::size_t i = 0; i < list->size() && i < 4; ++i) *components[i] = coordinate((*list)[i]);
    return true;
}

float PlotDescriptorGUIControlCurve::toFloat(const std::any& value) { return coordinate(value); }

PlotDescriptorGUIControlValue::PlotDescriptorGUIControlValue()
    : m_fValue(0), m_position(0, 0), m_format(kValueFormat), m_color(0, 0, 0, 0)
{
}

// Delegating to the default constructor first means every key the map lacks keeps its default.
PlotDescriptorGUIControlValue::PlotDescriptorGUIControlValue(const std::any& value) : PlotDescriptorGUIControlValue()
{
    const ParameterMap* map = std::any_cast<ParameterMap>(&value);
    if (!map) return;
    nk::get_param("value", *map, m_fValue);
    const auto position = map->find("position");
    if (position != map->end()) PlotDescriptorGUIControlCurve::toPoint(position->second, m_position);
    readText(*map, "unit", m_unit);
    m_format = readFormat(*map, kValueFormat);
    readColor(*map, m_color);
}

PlotDescriptorGUIControlLegend::PlotDescriptorGUIControlLegend() : m_color(0, 0, 0, 0) {}

PlotDescriptorGUIControlLegend::PlotDescriptorGUIControlLegend(const std::any& value) : m_color(0, 0, 0, 0)
{
    const ParameterMap* map = std::any_cast<ParameterMap>(&value);
    if (!map) return;
    readText(*map, "value", m_value);
    readColor(*map, m_color);
}

PlotDescriptorGUIControlAxisLegend::PlotDescriptorGUIControlAxisLegend()
    : m_format(kValueFormat), m_fAxisValue(0), m_iAxis(0), m_color(0, 0, 0, 0)
{
}

PlotDescriptorGUIControlAxisLegend::PlotDescriptorGUIControlAxisLegend(const std::any& value)
    : PlotDescriptorGUIControlAxisLegend()
{
    const ParameterMap* map = std::any_cast<ParameterMap>(&value);
    if (!map) return;
    readText(*map, "value", m_value);
    readText(*map, "unit", m_unit);
    m_format = readFormat(*map, kValueFormat);
    nk::get_param("axis_value", *map, m_fAxisValue);
    nk::get_param("axis", *map, m_iAxis);
    readColor(*map, m_color);
}

const std::wstring& PlotDescriptorGUIControlAxisLegend::getValue(std::shared_ptr<nk::UnitsManager> units) const
{
    // With a unit, the number is converted and formatted on each call. The text lives in the
    // mutable m_displayText, so the returned reference holds until the next call on this object.
    // Example: axis value 2.5, format %.2f, unit "m" and no manager give "2.50 m".
    if (m_unit.empty()) return m_value;
    // Without a units manager the number shows in its stored unit.
    const double number = units ? units->get<double>(m_fAxisValue, m_unit) : m_fAxisValue;
    const std::wstring unit = units ? units->getCurrentUnit(m_unit) : m_unit;
    m_displayText = formatChartNumber(m_format, number, kValueFormat) + L" " + unit;
    return m_displayText;
}

PlotDescriptorGUIControlInput::PlotDescriptorGUIControlInput()
    : m_iFontHeight(16), m_sampleFormat(kSampleFormat), m_iSeed(0)
{
}

PlotDescriptorGUIControlInput::PlotDescriptorGUIControlInput(const std::any& value) : PlotDescriptorGUIControlInput()
{
    const ParameterMap* map = std::any_cast<ParameterMap>(&value);
    if (!map) return;
    nk::get_param("font_height", *map, m_iFontHeight);
    // Clamped to 1..kMaxFontHeight, so 0 becomes 1 and 1000 becomes 256.
    m_iFontHeight = std::max(1, std::min(m_iFontHeight, kMaxFontHeight));
    nk::get_param("sample_format", *map, m_sampleFormat);
    m_sampleFormat = checkedChartFormat(m_sampleFormat, kSampleFormat);
    readText(*map, "title", m_title);
    readText(*map, "unit", m_unit);
    if (const AnyList* curves = listAt(*map, "curves")) {
        // The point bound holds over all curves together.
        std::size_t total = 0;
        m_curves.reserve(std::min(curves->size(), kMaxCurves));
        for (const std::any& element : *curves) {
            if (m_curves.size() >= kMaxCurves) break;
            // Each curve gets what is left of the budget. Because a curve keeps at most that many
            // points, total never passes kMaxPoints and the subtraction cannot wrap. If a first
            // curve keeps 1,000,000 points, the second may keep 48,576, and later curves get none
            // but still read their colour.
            m_curves.emplace_back(element, kMaxPoints - total);
            total += m_curves.back().m_points.size();
        }
    }
    appendRecords(*map, "values", kMaxValues, m_values);
    appendRecords(*map, "legends", kMaxLegends, m_legends);
    appendRecords(*map, "axis_legends", kMaxAxisLegends, m_axisLegends);
    nk::get_param("__seed__", *map, m_iSeed);
}

void PlotDescriptorGUIControlInput::getPointsMaps() const
{
    // A size equal to the curve count is taken as already built; as curves never change after
    // construction, that is enough, and no curves returns at once.
    if (m_pointsMaps.size() == m_curves.size()) return;
    m_pointsMaps.assign(m_curves.size(), std::map<float, int>());
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        const std::vector<nk::math::vec2<float>>& points = m_curves[c].m_points;
        std::map<float, int>& map = m_pointsMaps[c];
        // A later point with the same x overwrites an earlier one: xs 1, 2, 2 give {1: 0, 2: 2}.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].x == points[i].x) map[points[i].x] = static_cast<int>(i);  // NaN has no place in an order
    }
}

}  // namespace VornholtWidgets
