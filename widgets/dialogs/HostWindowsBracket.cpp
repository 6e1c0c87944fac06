/*
 * One counter in the file counts the open brackets. The first opening disables the host's windows
 * and the last closing enables them again. showModal keeps a bracket open for exactly the dialog's
 * ShowModal call.
 */
#include "widgets/dialogs/HostWindowsBracket.h"

#include <wx/dialog.h>

#include "engine/HostApp.h"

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

}  // namespace inkwave
