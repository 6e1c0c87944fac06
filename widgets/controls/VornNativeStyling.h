#pragma once
// Native styling of single controls. On macOS these reach AppKit; on GTK the
// same intent maps onto the control's own colours, relief and style sheet
// where GTK has them, and is a no-op where it has none (see each function).

#include <wx/colour.h>

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxMouseEvent;
class wxStaticBox;
class wxTextCtrl;

namespace VornholtWidgets {

// Borderless (flat relief, also for a button created with a border) button
// with the colours.
void VHWGLInitButton(wxButton* button, const wxColour& background, const wxColour& text);
// Borderless (flat relief) bitmap button.
void VHWGLInitBitmapButton(wxBitmapButton* button);
void VHWGLSetButtonBackgroundColor(wxButton* button, const wxColour& colour);
void VHWGLInitCheckBox(wxCheckBox* box, const wxColour& text);
// Text and selection colours of a list box; GTK draws no separate border
// layer, so the border colour is not used.
void VHWGLInitListBox(wxListBox* list, const wxColour& text, const wxColour& selection, const wxColour& border);
void VHWGLInitStaticBox(wxStaticBox* box, const wxColour& colour);
// Background, text and caret colours of a text field.
void VHWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour);
// AppKit reports no selection of a styled list box: a left-button release
// becomes a selection event (queued). GTK reports selections itself, so
// there the release only travels on.
void VHWGLListBoxOnLeftUp(wxMouseEvent& event, wxListBox* list);

// GTK: gives a text field's native widget an opaque background, a caret
// colour, square edges without a focus line, and room for the caret at
// both ends of a borderless field, as one named layer of style over wx's
// own colours (one layer per `layer` name, replaced on each call). An
// invalid background takes the layer away. Elsewhere nothing.
void setFieldLook(wxTextCtrl* field, const char* layer, const wxColour& background, const wxColour& caret);
// GTK: hides a text field's native caret (GTK draws one, steady, in a
// focused field that is not editable), or shows it again. Elsewhere nothing.
void hideFieldCaret(wxTextCtrl* field, bool hide);

}  // namespace VornholtWidgets
