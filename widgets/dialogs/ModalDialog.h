// What every dialog of the product shares: the host's windows are disabled
// while a dialog is modal (whatever its outcome), Escape cancels, and the
// handlers are guarded (HandlerGuard.h).
#pragma once

#include <wx/dialog.h>

#include "widgets/dialogs/HandlerGuard.h"
#include "widgets/dialogs/HostWindowsBracket.h"

class wxStdDialogButtonSizer;

namespace inkwave {

class ModalDialog : public wxDialog
{
public:
    ModalDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size, long style, const wxString& name = wxDialogNameStr);

    // Bracketed by the host's windows; ends with the id of what ended it.
    // Opens with the focus on the default button, if there is one, so that
    // Enter and Escape work before anything was clicked.
    int ShowModal() override;

protected:
    // The standard OK and Cancel row, labelled in the user's language; OK is
    // the default button.
    wxStdDialogButtonSizer* okCancelButtons();

private:
    // Escape is Cancel, also in a dialog that has no button for it.
    void onCharHook(wxKeyEvent& event);
};

}  // namespace inkwave
