#pragma once
// A chart input with every kind of element, as a "plot" value.

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"

namespace chart_test {

typedef std::vector<std::any> List;

inline ParameterMap entry(const std::wstring& text, const std::string& color)
{
    ParameterMap m;
    m["value"] = text;
    m["color"] = color;
    return m;
}

// Two curves over x 0..10 (a damped wave in red, a straight line in blue),
// a marker value, a vertical and a horizontal reference line, two legend
// entries and a title.
inline ParameterMap sampleChart(int seed = 1)
{
    List wave, line;
    for (int i = 0; i <= 100; ++i) {
        const float x = i * 0.1f;
        wave.push_back(List{x, 3.0f * std::exp(-0.2f * x) * std::sin(2.0f * x)});
        line.push_back(List{x, -2.0f + 0.3f * x});
    }
    ParameterMap red, blue;
    red["points"] = wave;
    red["color"] = std::string("red");
    blue["points"] = line;
    blue["color"] = List{0.0f, 0.0f, 1.0f};
    ParameterMap marker;
    marker["value"] = 2.5f;
    marker["position"] = List{7.0f, 0.1f};
    marker["unit"] = std::wstring(L"m");
    marker["color"] = std::string("green");
    ParameterMap vertical = entry(L"Limit", "gray");
    vertical["axis_value"] = 2.0f;
    vertical["axis"] = 0;
    ParameterMap horizontal = entry(L"", "black");
    horizontal["unit"] = std::wstring(L"m");
    horizontal["format"] = std::wstring(L"%.1f");
    horizontal["axis_value"] = 1.5f;
    horizontal["axis"] = 1;
    ParameterMap map;
    map["title"] = std::wstring(L"Response");
    map["unit"] = std::wstring(L"m");
    map["curves"] = List{red, blue};
    map["values"] = List{marker};
    map["axis_legends"] = List{vertical, horizontal};
    map["legends"] = List{entry(L"wave", "red"), entry(L"line", "blue")};
    map["__seed__"] = seed;
    return map;
}

}  // namespace chart_test
