// Form of the thumbnail chooser: one icon-view list that its caller fills.
#pragma once

#include "widgets/dialogs/ModalDialog.h"

class wxListCtrl;
class wxListEvent;

namespace inkwave {

class ItemSelectionDlgBase : public ModalDialog
{
public:
    ItemSelectionDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxDEFAULT_DIALOG_STYLE);
    ~ItemSelectionDlgBase() override;

    wxListCtrl* m_listCtrl;

protected:
    virtual void OnListItemSelected(wxListEvent& event);
};

}  // namespace inkwave
