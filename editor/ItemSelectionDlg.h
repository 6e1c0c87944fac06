// A grey chooser of pictures with labels: the first click on an item ends
// the dialog with OK and records the item's index. The caller fills the list.
#pragma once

#include "editor/ItemSelectionDlgBase.h"

namespace inkwave {

class ItemSelectionDlg : public ItemSelectionDlgBase
{
public:
    explicit ItemSelectionDlg(wxWindow* parent);

    int m_selection;

protected:
    void OnListItemSelected(wxListEvent& event) override;
};

}  // namespace inkwave
