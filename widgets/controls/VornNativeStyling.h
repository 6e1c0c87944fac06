#pragma once
// Native styling of single controls. On macOS these reach AppKit; on GTK the
// same intent maps onto the control's own colours and relief where GTK has
// one, and is a no-op where it has none (see each function).

#include <wx/colour.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxMouseEvent;
class wxStaticBox;
class wxTextCtrl;

namespace VornholtWidgets {

// Borderless (flat relief) button with the colours.
void VHWGLInitButton(wxButton* button, const wxColour& background, const wxColour& text);
// Borderless bitmap button.
void VHWGLInitBitmapButton(wxBitmapButton* button);
void VHWGLSetButtonBackgroundColor(wxButton* button, const wxColour& colour);
void VHWGLInitCheckBox(wxCheckBox* box, const wxColour& text);
// Text and selection colours of a list box; GTK draws no separate border
// layer, so the border colour is not used.
void VHWGLInitListBox(wxListBox* list, const wxColour& text, const wxColour& selection, const wxColour& border);
void VHWGLInitStaticBox(wxStaticBox* box, const wxColour& colour);
void VHWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour);
// Turns a left-button release into a list-box selection event (queued).
void VHWGLListBoxOnLeftUp(wxMouseEvent& event, wxListBox* list);

}  // namespace VornholtWidgets
