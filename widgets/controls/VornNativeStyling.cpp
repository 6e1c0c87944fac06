#include "widgets/controls/VornNativeStyling.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace VornholtWidgets {

namespace {

// GTK's "relief none" is what wxBORDER_NONE asks of a button.
void makeFlat(wxButton* button)
{
    button->SetWindowStyleFlag((button->GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_NONE);
    button->Refresh();
}

}  // namespace

void VHWGLInitButton(wxButton* button, const wxColour& background, const wxColour& text)
{
    if (!button) return;
    makeFlat(button);
    if (background.IsOk()) button->SetBackgroundColour(background);
    if (text.IsOk()) button->SetForegroundColour(text);
}

void VHWGLInitBitmapButton(wxBitmapButton* button)
{
    if (button) makeFlat(button);
}

void VHWGLSetButtonBackgroundColor(wxButton* button, const wxColour& colour)
{
    if (button && colour.IsOk()) button->SetBackgroundColour(colour);
}

void VHWGLInitCheckBox(wxCheckBox* box, const wxColour& text)
{
    if (box && text.IsOk()) box->SetForegroundColour(text);
}

void VHWGLInitListBox(wxListBox* list, const wxColour& text, const wxColour& selection, const wxColour&)
{
    if (!list) return;
    if (text.IsOk()) list->SetForegroundColour(text);
    // GTK takes the selection colour from the theme; nothing of wx sets it.
    (void)selection;
}

void VHWGLInitStaticBox(wxStaticBox* box, const wxColour& colour)
{
    if (box && colour.IsOk()) box->SetForegroundColour(colour);
}

void VHWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour)
{
    if (!text) return;
    if (background.IsOk()) text->SetBackgroundColour(background);
    if (textColour.IsOk()) text->SetForegroundColour(textColour);
}

void VHWGLListBoxOnLeftUp(wxMouseEvent&, wxListBox* list)
{
    if (!list) return;
    wxCommandEvent* event = new wxCommandEvent(wxEVT_LISTBOX, list->GetId());
    event->SetInt(list->GetSelection());
    event->SetEventObject(list);
    list->GetEventHandler()->QueueEvent(event);
}

}  // namespace VornholtWidgets
