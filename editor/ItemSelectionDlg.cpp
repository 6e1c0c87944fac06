/*
 * Makes the thumbnail chooser grey and turns a pick into the dialog's result: the chosen index
 * goes to m_selection, which stays -1 until an item is picked.
 */
#include "editor/ItemSelectionDlg.h"

#include <wx/intl.h>
#include <wx/listctrl.h>

namespace inkwave {

ItemSelectionDlg::ItemSelectionDlg(wxWindow* parent)
    : ItemSelectionDlgBase(parent, wxID_ANY, _("Select"), wxDefaultPosition, wxSize(312, 400)), m_selection(-1)
{
    SetBackgroundColour(wxColour(120, 120, 120));
    m_listCtrl->SetBackgroundColour(wxColour(120, 120, 120));
}

void ItemSelectionDlg::OnListItemSelected(wxListEvent& event)
{
    event.Skip();
    m_selection = static_cast<int>(event.GetIndex());
    if (IsModal()) EndModal(wxID_OK);
}

}  // namespace inkwave
