// Form of the resolution dialog: width and height fields, the (hidden)
// constrain box, "Use viewport", a note and OK/Cancel.
#pragma once

#include "widgets/dialogs/ModalDialog.h"

// Named only: the header holds just pointers and references to these, so their full declarations
// are included in the .cpp.
class wxCheckBox;
class wxTextCtrl;
class wxUpdateUIEvent;

namespace inkwave {

class ResolutionDlgBase : public ModalDialog
{
public:
    ResolutionDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~ResolutionDlgBase() override;

protected:
    // Each default only skips the event, so wx goes on processing it; ResolutionDlg overrides all
    // seven.
    virtual void OnWidthText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWidthUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnHeightText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHeightUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnConstrainProportions(wxCommandEvent& event) { event.Skip(); }
    virtual void OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnUseViewport(wxCommandEvent& event) { event.Skip(); }

public:
    // Child windows made by the constructor; they are public, so code outside the class can read
    // and set them.
    wxTextCtrl* m_widthText;
    wxTextCtrl* m_heightText;
    wxCheckBox* m_constrainCheckBox;
    wxCheckBox* m_useViewportCheckBox;
};

}  // namespace inkwave
