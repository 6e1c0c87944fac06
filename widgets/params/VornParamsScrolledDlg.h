#pragma once
// The dialog that hosts a parameter panel in a scrolled window with two thin
// scroll bars, for nested maps too tall for the screen ("scrolled").

#include "widgets/params/VornParamsDlgBase.h"
#include "widgets/params/VornParamsDlgCommon.h"

namespace VornholtWidgets {

class VornParamsScrolledDlg : public VornParamsDlgCommon<VornParamsScrolledDlgBase> {
public:
    VornParamsScrolledDlg(wxWindow* parent, const std::vector<ParameterMap>& descriptors,
                          const ParameterMap& parameters, long windowStyle, const ParamDescriptorGUIStyle& style,
                          const wxString& contextName, UnitsManagerPtr units, std::shared_ptr<VornGraphicLayout> theme,
                          ButtonCallback buttonCallback);

    // Scrolls the parameter's corner into view first.
    bool showParameter(std::vector<std::string> path) override;
    void paramsPanelLayoutCallback();

    wxScrolledWindow* getScrolledWindow() const { return m_scrolledWindow; }
    VornScrollBar* getVerticalScrollBar() const { return m_vScrollBar; }
    VornScrollBar* getHorizontalScrollBar() const { return m_hScrollBar; }

protected:
    void paramsPanelLayout() override { paramsPanelLayoutCallback(); }
};

}  // namespace VornholtWidgets
