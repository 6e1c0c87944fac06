/*
 * Builds the plain parameter dialog: createPanel makes the hosted panel, the panel goes into the
 * form, OK/Cancel are finished and the dialog is sized to fit. Later layout changes in the panel
 * refit the dialog in the same way.
 */
#include "widgets/params/VornParamsDlg.h"

namespace VornholtWidgets {

VornParamsDlg::VornParamsDlg(wxWindow* parent, const std::vector<ParameterMap>& descriptors,
                             const ParameterMap& parameters, long windowStyle, const ParamDescriptorGUIStyle& style,
                             const wxString& contextName, UnitsManagerPtr units,
                             std::shared_ptr<VornGraphicLayout> theme, ButtonCallback buttonCallback)
    : VornParamsDlgCommon<VornParamsDlgBase>(parent, windowStyle)
{
    createPanel(this, descriptors, parameters, style, contextName, std::move(units), theme,
                std::move(buttonCallback));
    // Index 1 puts the panel after the form's top spacer and before the buttons panel.
    m_mainSizer->Insert(1, m_paramsPanel, 1, wxEXPAND | wxALL, 5);
    finishButtons(descriptors, theme);
    Layout();
    m_mainSizer->Fit(this);
}

bool VornParamsDlg::selectInputContent(std::vector<std::string> path)
{
    return m_paramsPanel->selectInputContent(path);
}

void VornParamsDlg::paramsPanelLayoutCallback()
{
    Freeze();
    Layout();
    m_mainSizer->Fit(this);
    Refresh();
    Thaw();
}

}  // namespace VornholtWidgets
