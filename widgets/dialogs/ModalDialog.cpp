#include "widgets/dialogs/ModalDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "widgets/dialogs/DialogButtons.h"

namespace inkwave {

ModalDialog::ModalDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name)
{
    Bind(wxEVT_CHAR_HOOK, &ModalDialog::onCharHook, this);
}

wxStdDialogButtonSizer* ModalDialog::okCancelButtons()
{
    wxButton* ok = nullptr;
    wxStdDialogButtonSizer* buttons = VornholtWidgets::okCancelButtons(this, &ok);
    // Enter in a field of the dialog presses OK.
    ok->SetDefault();
    return buttons;
}

int ModalDialog::ShowModal()
{
    HostWindowsBracket bracket;
    // Without a focused control GTK hands the keys to no window of wx's.
    if (wxWindow* button = GetDefaultItem(); button && button->IsShown() && button->IsEnabled()) button->SetFocus();
    return wxDialog::ShowModal();
}

void ModalDialog::onCharHook(wxKeyEvent& event)
{
    // The toolkit's own handling presses Cancel, or OK where there is no
    // Cancel; a dialog with neither ends as cancelled.
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal() && !FindWindow(wxID_CANCEL) &&
        !FindWindow(GetAffirmativeId())) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

}  // namespace inkwave
