// The message box of every window for failures.
#pragma once

#include <wx/string.h>

namespace inkwave {

// Captioned "Error", OK, centred, no parent.
void showErrorBox(const wxString& text);

}  // namespace inkwave
