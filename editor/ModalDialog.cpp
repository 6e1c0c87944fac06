#include "editor/ModalDialog.h"

#include <stdexcept>
#include <string>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/msgdlg.h>

#include "engine/HostApp.h"
#include "widgets/params/DialogButtons.h"

namespace inkwave {

namespace {
int g_bracketDepth = 0;
}

HostWindowsBracket::HostWindowsBracket()
{
    if (g_bracketDepth++ == 0) hostApp().enableHostWindows(false);
}

HostWindowsBracket::~HostWindowsBracket()
{
    if (--g_bracketDepth == 0) hostApp().enableHostWindows(true);
}

int HostWindowsBracket::depth() { return g_bracketDepth; }

int showModal(wxDialog& dialog)
{
    HostWindowsBracket bracket;
    return dialog.ShowModal();
}

void logHandlerException(const char* where)
{
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    hostApp().log(std::string(where) + ": " + what);
}

wxStdDialogButtonSizer* ModalDialog::okCancelButtons()
{
    wxButton* ok = nullptr;
    wxStdDialogButtonSizer* buttons = VornholtWidgets::okCancelButtons(this, &ok);
    // Enter in a field of the dialog presses OK.
    ok->SetDefault();
    return buttons;
}

void showErrorBox(const wxString& text)
{
    wxMessageBox(text, _("Error"), wxOK | wxCENTRE, nullptr);
}

ModalDialog::ModalDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name)
{
    Bind(wxEVT_CHAR_HOOK, &ModalDialog::onCharHook, this);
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
