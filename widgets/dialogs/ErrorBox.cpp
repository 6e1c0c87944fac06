/*
 * Shows a failure message in a centred, parentless, OK-only box.
 */
#include "widgets/dialogs/ErrorBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace inkwave {

void showErrorBox(const wxString& text)
{
    wxMessageBox(text, _("Error"), wxOK | wxCENTRE, nullptr);
}

}  // namespace inkwave
