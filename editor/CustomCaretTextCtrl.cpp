/*
 * Builds the text field in two steps and takes over its look: the background colour is stored
 * fully transparent, and each paint event is first drawn by VornTextCtrl's shared field painter
 * and then passed on.
 */
#include "editor/CustomCaretTextCtrl.h"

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
    // Only the alpha is dropped; red, green and blue stay as given.
    const bool changed = wxWindow::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 0));
    VornholtWidgets::VornTextCtrl::showOwnLook(this, true);
    return changed;
}

void CustomCaretTextCtrl::OnPaint(wxPaintEvent& event)
{
    VornholtWidgets::VornTextCtrl::paintField(this, false);
    event.Skip();
}
