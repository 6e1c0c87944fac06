// What every dialog of the editor shares: the host's windows are disabled
// while a dialog is modal (whatever its outcome), and no exception leaves an
// event handler or a deferred call into the toolkit's C frames.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include <wx/dialog.h>

class wxStdDialogButtonSizer;

namespace inkwave {

// Disables the host's windows for its lifetime. Nested brackets are counted
// so that only the outermost one enables them again.
class HostWindowsBracket
{
public:
    HostWindowsBracket();
    ~HostWindowsBracket();
    HostWindowsBracket(const HostWindowsBracket&) = delete;
    HostWindowsBracket& operator=(const HostWindowsBracket&) = delete;

    // How many brackets are open (tests read it while a dialog is modal).
    static int depth();
};

// Shows a dialog that does not derive from ModalDialog (file, folder and
// message dialogs of the toolkit) inside the bracket.
int showModal(wxDialog& dialog);

// Logs an exception that a handler caught (call only inside a catch block).
void logHandlerException(const char* where);

// Runs `body` and keeps any exception inside: logged, never rethrown.
template <class F>
void guarded(const char* where, F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (...) {
        logHandlerException(where);
    }
}

// The message box of the editor for failures: captioned "Error", OK, centred,
// no parent.
void showErrorBox(const wxString& text);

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
