#include "editor/CustomCaretTextCtrl.h"

#include <wx/dcclient.h>

#include "widgets/controls/VornTextCtrl.h"

CustomCaretTextCtrl::CustomCaretTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                         const wxSize& size, long style, const wxValidator& validator,
                                         const wxString& name)
{
    Create(parent, id, value, pos, size, style, validator, name);
    Bind(wxEVT_PAINT, &CustomCaretTextCtrl::OnPaint, this);
}

CustomCaretTextCtrl::~CustomCaretTextCtrl() = default;

bool CustomCaretTextCtrl::SetBackgroundColour(const wxColour& colour)
{
    return wxWindow::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 0));
}

void CustomCaretTextCtrl::OnPaint(wxPaintEvent& event)
{
    wxPaintDC dc(this);
    const wxColour bg = GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(bg.Red(), bg.Green(), bg.Blue(), 255)));
    const wxPoint origin = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    dc.DrawRectangle(origin.x, origin.y, size.x, size.y);
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (from == to && HasFocus()) {
        dc.SetPen(*wxWHITE_PEN);
        dc.SetFont(GetFont());
        const int x = VornholtWidgets::VornTextCtrl::caretX(GetWindowStyleFlag(), origin.x, size.x, GetValue(),
                                                            GetInsertionPoint(),
                                                            [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
        dc.DrawLine(x, 2, x, dc.GetTextExtent("X").y);
    }
    event.Skip();
}
