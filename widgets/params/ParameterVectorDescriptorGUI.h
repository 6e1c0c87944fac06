#pragma once
// Editor of "parameter_vector" descriptors: a list of items sharing one item
// descriptor (the descriptor's "parameter_map"), each item a map with a
// "name" and a "value", edited in a nested panel of numbered editors inside
// a box in the grid.

#include <memory>
#include <string>

#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/ParamDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

class ParameterVectorDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterVectorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                 ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                 const wxString& contextName);
    ~ParameterVectorDescriptorGUI() override;

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    // Reports the list with the edited values in place: each item keeps its
    // map (its "name") with its "value" replaced, so that set can show the
    // reported list again.
    void changed() override;

    VornParamsPanel* getNestedPanel() const { return m_nestedPanel.get(); }
    // The line under the items telling how many are not shown (hidden when
    // every item has its editor).
    wxStaticText* getHiddenItemsNote() const { return m_hiddenNote.get(); }

private:
    ParameterMap itemDescriptor() const;
    void showHiddenItemsNote(size_t items);

    wxString m_contextName;
    wxWeakRef<VornParamsPanel> m_nestedPanel;
    wxWeakRef<wxStaticText> m_hiddenNote;
};

}  // namespace VornholtWidgets
