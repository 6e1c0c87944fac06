#pragma once
// The data of a read-only chart, read once from a "plot" value (a parameter
// map of curves, labelled marker values, legend entries and reference lines)
// into plain records, so that layout, painting and export work on typed data.
// Never changed after construction, apart from the lazily built x lookup.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"
#include "foundation/Vec.h"

namespace nk {
class UnitsManager;
}

namespace VornholtWidgets {

class PlotDescriptorGUIControlCurve {
public:
    PlotDescriptorGUIControlCurve();
    explicit PlotDescriptorGUIControlCurve(const std::any& value);
    // Keeps at most `maxPoints` points (the rest of the list is dropped).
    PlotDescriptorGUIControlCurve(const std::any& value, std::size_t maxPoints);

    // A list of exactly two elements; each a float, a double (narrowed) or 0.
    static bool toPoint(const std::any& value, nk::math::vec2<float>& point);
    // A colour name of the table, or a list of three or four components.
    static bool toColor(const std::any& value, nk::math::vec4<float>& color);
    static float toFloat(const std::any& value);

    std::vector<nk::math::vec2<float>> m_points;
    nk::math::vec4<float> m_color;
};

// A labelled marker at a data position.
class PlotDescriptorGUIControlValue {
public:
    PlotDescriptorGUIControlValue();
    explicit PlotDescriptorGUIControlValue(const std::any& value);

    float m_fValue;
    nk::math::vec2<float> m_position;
    std::wstring m_unit;
    std::wstring m_format;  // checked: one floating conversion
    nk::math::vec4<float> m_color;
};

class PlotDescriptorGUIControlLegend {
public:
    PlotDescriptorGUIControlLegend();
    explicit PlotDescriptorGUIControlLegend(const std::any& value);

    std::wstring m_value;
    nk::math::vec4<float> m_color;
};

// A reference line with a label: axis 0 vertical at x = axis value, axis 1
// horizontal at y = axis value, any other axis draws nothing.
class PlotDescriptorGUIControlAxisLegend {
public:
    PlotDescriptorGUIControlAxisLegend();
    explicit PlotDescriptorGUIControlAxisLegend(const std::any& value);

    // The label: the value text, or (with a unit) the axis value converted
    // and formatted, a blank and the display unit.
    const std::wstring& getValue(std::shared_ptr<nk::UnitsManager> unitsManager) const;

    std::wstring m_value;
    std::wstring m_unit;
    std::wstring m_format;  // checked: one floating conversion
    float m_fAxisValue;
    int m_iAxis;
    nk::math::vec4<float> m_color;
    mutable std::wstring m_displayText;
};

class PlotDescriptorGUIControlInput {
public:
    PlotDescriptorGUIControlInput();
    explicit PlotDescriptorGUIControlInput(const std::any& value);

    // Builds the x lookup of each curve when it is not built yet.
    void getPointsMaps() const;

    // Bounds of what a value may bring: beyond them entries are dropped, so
    // that data never makes the chart allocate or lay out without limit.
    static constexpr std::size_t kMaxCurves = 1024;
    static constexpr std::size_t kMaxPoints = 1u << 20;  // over all curves
    static constexpr std::size_t kMaxValues = 4096;
    static constexpr std::size_t kMaxLegends = 256;
    static constexpr std::size_t kMaxAxisLegends = 1024;
    static constexpr int kMaxFontHeight = 256;
    static constexpr std::size_t kMaxText = 1024;  // characters of a title, label or unit

    int m_iFontHeight;
    std::wstring m_title;
    std::wstring m_unit;
    std::wstring m_sampleFormat;  // checked: one floating conversion
    std::vector<PlotDescriptorGUIControlCurve> m_curves;
    std::vector<PlotDescriptorGUIControlValue> m_values;
    std::vector<PlotDescriptorGUIControlLegend> m_legends;
    std::vector<PlotDescriptorGUIControlAxisLegend> m_axisLegends;
    int m_iSeed;
    // Per curve: x -> index of the last point with that x.
    mutable std::vector<std::map<float, int>> m_pointsMaps;
};

// Formats one number through a printf format from data: a format that does
// not hold exactly one floating conversion is replaced by the fallback.
std::wstring formatChartNumber(const std::wstring& format, double value, const wchar_t* fallback);
// The format itself when it holds exactly one floating conversion, else the fallback.
std::wstring checkedChartFormat(const std::wstring& format, const wchar_t* fallback);

}  // namespace VornholtWidgets
