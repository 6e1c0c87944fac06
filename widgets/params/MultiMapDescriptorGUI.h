#pragma once
// Editor of "multi_map" descriptors: any number of numbered items ("<bind> 1",
// "<bind> 2", ...), each a parameter map, listed by name above a nested
// parameter panel that shows one notebook page per item. Buttons under the
// list add, remove and reorder items; the list selection and the page follow
// each other. Every change reaches the outer panel as a change of this
// editor's bind, on a later turn of the event loop. Built only in the tabbed
// sub-panels mode, on the notebook page the controls creator gives it.

#include <functional>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "widgets/params/ListEditorButtons.h"
#include "widgets/params/ParamDescriptorGUI.h"
#include "widgets/params/VornParamsPanelEvent.h"

class wxListCtrl;
class wxListEvent;

namespace VornholtWidgets {

class VornParamsPanel;

class MultiMapDescriptorGUI : public ParamDescriptorGUI {
public:
    // Owners' callbacks stored in the descriptor ("__list_name_callback__",
    // "__add_callback__", "__remove_callback__", "__swap_callback__").
    typedef std::function<bool(const std::string& key, int index, std::any item, std::wstring& name)>
        ListNameCallback;
    typedef std::function<void(const std::string& key)> ItemCallback;
    typedef std::function<void(const std::string& first, const std::string& second)> SwapCallback;

    // Items shown and edited at most (each is a notebook page with its own
    // controls); further items of a value are kept but not shown.
    static constexpr int kMaxItems = 100;

    MultiMapDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                          ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, const wxString& contextName);
    ~MultiMapDescriptorGUI() override;

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    // The display name of an item: the owner's callback, the item's own
    // "name" (with "__list_name_from_par__"), or "<name> <index + 1>". True
    // when the callback or the item decided it.
    bool getListName(const std::string& key, int index, const ParameterMap& item, std::wstring& name) const;
    void updateNameList();
    // Exchanges the values of items i − 1 and i (keys stay in place).
    void swapItems(int i);
    void notebookSelChanged(int page);

    wxListCtrl* getList() const { return m_list.get(); }
    wxBitmapButton* getButton(ListEditorButtons::Kind kind) const { return m_buttons.buttons[kind]; }
    VornParamsPanel* getNestedPanel() const { return m_nestedPanel.get(); }

private:
    void OnParamsEvent(VornParamsPanelEvent& event);
    void OnList(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    long selectedRow() const;
    void selectRow(long row);
    void resetList();
    // The descriptor of the item with this key and one-based number.
    ParameterMap itemDescriptor(const std::string& key, int number) const;
    std::string itemKey(int number) const;
    template <class F>
    const F* callback(const char* key) const;

    wxString m_contextName;
    std::vector<ParameterMap> m_subDescriptors;
    wxWeakRef<VornParamsPanel> m_nestedPanel;
    wxWeakRef<wxListCtrl> m_list;
    ListEditorButtons m_buttons;
};

}  // namespace VornholtWidgets
