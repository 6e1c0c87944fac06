// Form of the effect chooser: family, type and the type's description.
#pragma once

#include "widgets/dialogs/ModalDialog.h"

class wxChoice;
class wxStaticText;

namespace inkwave {

class LayerSelectionDlgBase : public ModalDialog
{
public:
    LayerSelectionDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxDEFAULT_DIALOG_STYLE);
    ~LayerSelectionDlgBase() override;

protected:
    // Both defaults only pass the event on; LayerSelectionDlg overrides them to refresh its type
    // list and description.
    virtual void OnFamilyChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChoice(wxCommandEvent& event) { event.Skip(); }

public:
    // Public and created by the constructor; the derived dialog fills and reads them directly.
    wxChoice* m_familyChoice;
    wxChoice* m_typeChoice;
    wxStaticText* m_description;
};

}  // namespace inkwave
