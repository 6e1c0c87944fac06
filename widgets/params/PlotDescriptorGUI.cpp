/*
 * Shows a read-only chart of the value across four grid columns. Edits never come back from the
 * chart: checkValue and changed do nothing. set hands the value to the chart as new input, but
 * skips the rebuild when the value's "__seed__" matches the seed of the chart's current input.
 */
#include "widgets/params/PlotDescriptorGUI.h"

#include <algorithm>

#include "foundation/Vec.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"

namespace VornholtWidgets {

PlotDescriptorGUI::PlotDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                     ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice,
                                     bool)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_chart(nullptr)
{
}

// Any value is accepted as it is; the chart's input decides what it can draw.
void PlotDescriptorGUI::checkValue(std::any&) const {}

void PlotDescriptorGUI::changed() {}

void PlotDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_chart) point = m_chart->GetPosition();
}

// "size" is first read as a wxSize and otherwise as an integer vec2. Each side below 1 falls back
// to its default, and each side above kMaxSide is clamped to it. For example, a size of (0, 10000)
// gives 600 x 4096.
wxSize PlotDescriptorGUI::chartSize(const ParameterMap& descriptor)
{
    wxSize size(600, 300);
    nk::math::vec2<int> v;
    if (!nk::get_param("size", descriptor, size) && nk::get_param("size", descriptor, v)) size = wxSize(v.x, v.y);
    const auto side = [](int value, int fallback) { return value < 1 ? fallback : std::min(value, kMaxSide); };
    return wxSize(side(size.x, 600), side(size.y, 300));
}

void PlotDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                  int row, int col)
{
    const wxSize size = chartSize(m_descriptor);
    // Starts off-screen at y -100 until the sizer lays it out.
    m_chart = new PlotDescriptorGUIControl(parent, -1, wxPoint(0, -100), size, 0, "PlotDescriptorGUIControl");
    m_chart->setUnitsManager(m_unitsManager);
    m_chart->SetMinSize(size);
    m_chart->showTools(true);
    sizer->Add(m_chart, wxGBPosition(row, col), wxGBSpan(1, 4), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
               style.m_iBorder);
    m_iRows = 1;
    m_iColumns = 4;
}

void PlotDescriptorGUI::set(const std::any& value)
{
    m_value = value;
    // Before createGUI the value is only stored; createGUI does not push it to the chart.
    if (!m_chart) return;
    if (m_chart->getInput()) {
        int seed = 0;
        const ParameterMap* map = std::any_cast<ParameterMap>(&m_value);
        // A value without a "__seed__", or one that is not a map, always rebuilds the chart's
        // input.
        if (map && nk::get_param("__seed__", *map, seed) && seed == m_chart->getInput()->m_iSeed) return;
    }
    m_chart->setInput(std::make_shared<PlotDescriptorGUIControlInput>(m_value));
}

}  // namespace VornholtWidgets
