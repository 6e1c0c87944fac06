#pragma once
// Everything a chart's drawing needs that depends only on its input, the
// target rectangle and the text metrics: filled once per drawing by
// PlotDescriptorGUIControl::precompute, read by both drawing paths and by
// the hover sampling.

#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "foundation/Vec.h"

namespace VornholtWidgets {

struct PlotDescriptorGUIControlPrecomputation {
    int m_iTitleY = 0;
    std::vector<std::vector<wxPoint>> m_curvePoints;
    std::vector<wxPoint> m_valuePoints;
    std::vector<wxSize> m_valueSizes;
    std::vector<wxString> m_valueTexts;
    std::vector<bool> m_valueVisible;
    std::vector<wxPoint> m_axisLines;  // two end points per axis legend
    std::vector<nk::math::vec4<float>> m_axisColors;
    std::vector<int> m_axisTextPositions;
    std::vector<bool> m_axisVisible;
    nk::math::vec2<float> m_offset;
    nk::math::vec2<float> m_scale;
    wxRect m_plotRect;
    wxRect m_legendRect;
    wxRect m_rect;
    // False when neither curve points nor marker values give a data range:
    // then no axis lines, reference lines or their labels are drawn.
    bool m_bHasData = false;
    bool m_bComputed = false;
};

}  // namespace VornholtWidgets
