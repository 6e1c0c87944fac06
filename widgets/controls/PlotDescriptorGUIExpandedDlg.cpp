/*
 * Builds a dialog holding one new chart control that fills it inside a 5-pixel border. The chart
 * gets the units manager before its input and has a minimum size of 500x400.
 */
#include "widgets/controls/PlotDescriptorGUIExpandedDlg.h"

#include <wx/settings.h>
#include <wx/sizer.h>

namespace VornholtWidgets {

PlotDescriptorGUIExpandedDlg::PlotDescriptorGUIExpandedDlg(wxWindow* parent, PlotInputPtr input,
                                                           std::shared_ptr<nk::UnitsManager> units, int id,
                                                           const wxString& title, const wxPoint& position,
                                                           const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_chart = new PlotDescriptorGUIControl(this, -1, wxDefaultPosition, wxDefaultSize,
                                           wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE, "Plot control");
    m_chart->setUnitsManager(units);
    m_chart->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_chart->SetMinSize(wxSize(500, 400));
    m_chart->setInput(input);
    sizer->Add(m_chart, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    // Fit resizes the dialog to the sizer's minimum, which the chart's minimum size dominates, in
    // place of the size passed in.
    sizer->Fit(this);
}

}  // namespace VornholtWidgets
