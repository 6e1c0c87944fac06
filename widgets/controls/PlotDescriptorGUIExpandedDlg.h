#pragma once
// A larger, resizable copy of a chart (without its tools), opened from the
// chart's expand glyph.

#include <memory>

#include <wx/dialog.h>

#include "widgets/controls/PlotDescriptorGUIControl.h"

namespace VornholtWidgets {

class PlotDescriptorGUIExpandedDlg : public wxDialog {
public:
    PlotDescriptorGUIExpandedDlg(wxWindow* parent, PlotInputPtr input, std::shared_ptr<nk::UnitsManager> units,
                                 int id, const wxString& title, const wxPoint& position, const wxSize& size,
                                 long style);

    PlotDescriptorGUIControl* chart() const { return m_chart; }

private:
    PlotDescriptorGUIControl* m_chart;
};

}  // namespace VornholtWidgets
