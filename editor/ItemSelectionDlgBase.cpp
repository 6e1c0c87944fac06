/*
 * Lays out the chooser's single icon-view list to fill the dialog, centres it, and routes the
 * list's selection events to a virtual handler that subclasses override.
 */
#include "editor/ItemSelectionDlgBase.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace inkwave {

ItemSelectionDlgBase::ItemSelectionDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style)
    : ModalDialog(parent, id, title, pos, size, style)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_listCtrl = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxLC_AUTOARRANGE,
                                wxDefaultValidator, "listCtrl");
    top->Add(m_listCtrl, 1, wxEXPAND | wxALL, 5);
    SetSizer(top);
    Layout();
    Centre(wxBOTH);
    // Bound on the list itself; the destructor unbinds the same event, handler and object, so both
    // lines must change together.
    m_listCtrl->Bind(wxEVT_LIST_ITEM_SELECTED, &ItemSelectionDlgBase::OnListItemSelected, this);
}

ItemSelectionDlgBase::~ItemSelectionDlgBase()
{
    m_listCtrl->Unbind(wxEVT_LIST_ITEM_SELECTED, &ItemSelectionDlgBase::OnListItemSelected, this);
}

void ItemSelectionDlgBase::OnListItemSelected(wxListEvent& event) { event.Skip(); }

}  // namespace inkwave
