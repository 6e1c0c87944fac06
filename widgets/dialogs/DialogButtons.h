// The dialogs' buttons of stock ids (OK, Cancel), labelled from the
// product's own catalogue.
#pragma once

#include <wx/defs.h>

class wxButton;
class wxStdDialogButtonSizer;
class wxString;
class wxWindow;

namespace VornholtWidgets {

// OK and Cancel (wxID_OK, wxID_CANCEL) of `parent`, placed in the platform's
// order; the buttons are answered through `ok` and `cancel` when given.
wxStdDialogButtonSizer* okCancelButtons(wxWindow* parent, wxButton** ok = nullptr, wxButton** cancel = nullptr);

// A button of a stock id (wxID_CANCEL ...) that shows `label`, the
// catalogue's text, rather than the toolkit's own.
wxButton* labelledButton(wxWindow* parent, wxWindowID id, const wxString& label);

}  // namespace VornholtWidgets
