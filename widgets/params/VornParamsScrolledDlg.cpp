/*
 * Builds a dialog whose parameter panel sits inside a scrolled window with two custom scroll bars.
 * The constructor colors and themes both bars, creates the panel, inserts it into the scrolled
 * window's sizer, adds the buttons, then sizes the dialog to the panel within the screen. Showing
 * a parameter scrolls to its corner before the panel shows it, and a panel layout change refits
 * the dialog.
 */
#include "widgets/params/VornParamsScrolledDlg.h"

#include <algorithm>

#include <wx/gdicmn.h>
#include <wx/scrolwin.h>

#include "widgets/controls/VornScrollBar.h"

namespace VornholtWidgets {

VornParamsScrolledDlg::VornParamsScrolledDlg(wxWindow* parent, const std::vector<ParameterMap>& descriptors,
                                             const ParameterMap& parameters, long windowStyle,
                                             const ParamDescriptorGUIStyle& style, const wxString& contextName,
                                             UnitsManagerPtr units, std::shared_ptr<VornGraphicLayout> theme,
                                             ButtonCallback buttonCallback)
    : VornParamsDlgCommon<VornParamsScrolledDlgBase>(parent, windowStyle)
{
    for (VornScrollBar* bar : {m_vScrollBar, m_hScrollBar}) {
        bar->setColors(wxColour(130, 130, 130), wxColour(150, 150, 150));
        if (theme) theme->initControl(bar);
    }
    createPanel(m_scrolledWindow, descriptors, parameters, style, contextName, std::move(units), theme,
                std::move(buttonCallback));
    // Index 1 places the panel after the first item already in the scrolled window's sizer.
    m_scrolledWindow->GetSizer()->Insert(1, m_paramsPanel, 0, wxEXPAND | wxALL, 5);
    finishButtons(descriptors, theme);
    m_sdbSizerOK->SetDefault();
    Layout();
    m_mainSizer->Fit(this);
    // The scrolled window does not ask for its content's size: the panel's
    // own size is added, up to what the screen holds.
    const wxSize panel = m_paramsPanel->GetBestSize();
    const wxSize fitted = GetSize();
    const wxRect screen = wxGetClientDisplayRect();
    // Width is the panel's width plus the bar's width plus 40 pixels, and height is the panel's
    // height added to the fitted height, each capped at the screen: panel 600x900, bar 8, fitted
    // height 200 on 1920x1080 gives 648x1080. wxSIZE_USE_EXISTING keeps the position.
    SetSize(wxDefaultCoord, wxDefaultCoord, std::min(panel.x + m_vScrollBar->GetSize().x + 40, screen.width),
            std::min(panel.y + fitted.y, screen.height), wxSIZE_USE_EXISTING);
}

bool VornParamsScrolledDlg::showParameter(std::vector<std::string> path)
{
    if (path.empty()) return false;
    wxPoint corner(0, 0);
    // The corner starts at the origin, so if the call leaves it unchanged the view scrolls to the
    // top left.
    m_paramsPanel->getParameterTopLeft(path, corner);
    int ux = 0, uy = 0;
    m_scrolledWindow->GetScrollPixelsPerUnit(&ux, &uy);
    // Scroll takes scroll units, not pixels: y 250 at 10 pixels per unit becomes unit 25. The
    // check avoids dividing by zero when no scroll rate is set.
    if (ux > 0 && uy > 0) m_scrolledWindow->Scroll(corner.x / ux, corner.y / uy);
    return m_paramsPanel->showParameter(path);
}

void VornParamsScrolledDlg::paramsPanelLayoutCallback()
{
    // Refits to the panel's new size, without the screen cap the constructor applies.
    Layout();
    m_mainSizer->Fit(this);
    Refresh();
}

}  // namespace VornholtWidgets
