/*
 * Builds the panel on which nested-value editors place their controls, linked to the owning panel
 * and given the context, units and a change callback; also caps data-made lists at
 * kMaxNestedEditors.
 */
#include "widgets/params/NestedParamsPanel.h"

#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

VornParamsPanel* createNestedParamsPanel(wxWindow* parent, VornParamsPanel* owner, const NestedPanelOptions& options,
                                         ButtonCallback buttonCallback, const wxString& contextName,
                                         UnitsManagerPtr units, std::function<void()> changed)
{
    // Size, flags and the holding panel's layout come from options; as a child of parent, the
    // panel belongs to the window tree.
    VornParamsPanel* panel = new VornParamsPanel(
        parent, wxID_ANY, wxDefaultPosition, options.size, wxTAB_TRAVERSAL, options.flags, options.style.m_iOrientation,
        options.style.m_iSubPanelsMode, options.style.m_iBorder, options.style.m_iNotebookBorder, "VornParamsPanel",
        options.style, std::move(buttonCallback));
    panel->setParentParamsPanel(owner);
    panel->setContextName(contextName);
    panel->m_paramsChangedCallback = std::move(changed);
    panel->setUnitsManager(std::move(units));
    return panel;
}

std::vector<ParameterMap> boundedList(const std::vector<ParameterMap>& list)
{
    // A list of 250 entries yields its first 200; a shorter list is returned as a copy.
    if (list.size() <= kMaxNestedEditors) return list;
    return std::vector<ParameterMap>(list.begin(), list.begin() + kMaxNestedEditors);
}

}  // namespace VornholtWidgets
