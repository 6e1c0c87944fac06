// The host's windows stay disabled while one of ours is modal, whatever the
// dialog's outcome.
#pragma once

class wxDialog;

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

}  // namespace inkwave
