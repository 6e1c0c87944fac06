#include "widgets/dialogs/DialogButtons.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace VornholtWidgets {

// A button of a stock id whose label the toolkit would count as the stock
// one (the label wx's catalogue gives) is drawn by GTK with GTK's own text,
// in the system's language rather than the user's: made under another id,
// it keeps the label given, then takes the stock id.
wxButton* labelledButton(wxWindow* parent, wxWindowID id, const wxString& label)
{
    wxButton* button = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button");
    button->SetId(id);
    return button;
}

wxStdDialogButtonSizer* okCancelButtons(wxWindow* parent, wxButton** ok, wxButton** cancel)
{
    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    wxButton* yes = labelledButton(parent, wxID_OK, wxGetTranslation("&OK"));
    wxButton* no = labelledButton(parent, wxID_CANCEL, wxGetTranslation("&Cancel"));
    buttons->AddButton(yes);
    buttons->AddButton(no);
    buttons->Realize();
    if (ok) *ok = yes;
    if (cancel) *cancel = no;
    return buttons;
}

}  // namespace VornholtWidgets
