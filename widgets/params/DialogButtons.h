#pragma once
// The OK and Cancel row of the dialogs, labelled from the product's own
// catalogue.

class wxButton;
class wxStdDialogButtonSizer;
class wxWindow;

namespace VornholtWidgets {

// OK and Cancel (wxID_OK, wxID_CANCEL) of `parent`, placed in the platform's
// order; the buttons are answered through `ok` and `cancel` when given.
wxStdDialogButtonSizer* okCancelButtons(wxWindow* parent, wxButton** ok = nullptr, wxButton** cancel = nullptr);

}  // namespace VornholtWidgets
