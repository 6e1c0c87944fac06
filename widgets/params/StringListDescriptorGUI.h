#pragma once
// Editor of "string_list" descriptors: the strings in a one-column list whose
// labels edit in place, in a box titled with the parameter's name, with add,
// remove, up and down buttons below. It accepts a list of UTF-8 or of wide
// strings and reports the wide strings in list order.

#include <string>
#include <vector>

#include <wx/weakref.h>

#include "widgets/params/ListEditorButtons.h"
#include "widgets/params/ParamDescriptorGUI.h"
#include "widgets/params/VornParamsPanelEvent.h"

class wxListCtrl;
class wxListEvent;

namespace VornholtWidgets {

class StringListDescriptorGUI : public ParamDescriptorGUI {
public:
    StringListDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                            ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, const wxString& contextName);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    wxListCtrl* getList() const { return m_list; }
    wxBitmapButton* getButton(ListEditorButtons::Kind kind) const { return m_buttons.buttons[kind]; }
    // The texts the list shows, top to bottom.
    std::vector<std::wstring> getItems() const;

private:
    void OnEndLabelEditStringList(wxListEvent& event);
    void OnAddStringListItem(wxCommandEvent& event);
    void OnRemoveStringListItem(wxCommandEvent& event);
    void OnUpStringListItem(wxCommandEvent& event);
    void OnDownStringListItem(wxCommandEvent& event);
    void OnVornParamsPanelEvent(VornParamsPanelEvent& event);
    long selectedItem() const;
    // Moves the selected item by `step` rows (−1 up, +1 down) when it can.
    void moveSelected(int step);

    wxString m_contextName;
    wxWeakRef<wxListCtrl> m_list;
    ListEditorButtons m_buttons;
};

}  // namespace VornholtWidgets
