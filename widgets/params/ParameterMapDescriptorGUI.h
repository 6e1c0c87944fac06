#pragma once
// Editor of "parameter_map" descriptors: the nested map is edited with a
// parameter panel of its own, placed in a titled box in the grid (in place),
// alone on a notebook page (tabbed) or in a dialog opened by an "Edit"
// button (popup). Every change inside it is reported as a change of the
// whole nested map under this editor's own bind.

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/ParamDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

class VornParamsWindow;

class ParameterMapDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterMapDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                              ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                              const wxString& contextName);
    ~ParameterMapDescriptorGUI() override;

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void enableInputs(bool enable) override;
    void closeChildWindows() override;
    bool hasSubDlgOpen() const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    // Creates the popup on first need, else brings it up to the value.
    void updateSubDlg();
    // Opens the popup on a later turn of the event loop, as a click would.
    void showSubDlg();
    void OnEdit(wxCommandEvent& event);

    VornParamsPanel* getNestedPanel() const { return m_nestedPanel.get(); }
    VornParamsWindow* getPopup() const;
    wxDialog* getPopupDialog() const { return m_popupDialog.get(); }
    wxButton* getEditButton() const { return m_editButton.get(); }

    // The strict value check (only the described keys, each repaired).
    static bool m_bValueCompleteCheck;

private:
    ParamDescriptorGUIStyle nestedStyle(const ParamDescriptorGUIStyle& style) const;
    std::vector<ParameterMap> subDescriptors() const;
    void placePopup();

    wxString m_contextName;
    wxWeakRef<VornParamsPanel> m_nestedPanel;
    // The popup's dialog; its panel is reached through the interface.
    wxWeakRef<wxDialog> m_popupDialog;
    VornParamsWindow* m_popup;
    ParameterMap m_parameters;
    ParamDescriptorGUIStyle m_style;
    wxWeakRef<wxWindow> m_parent;
    wxWeakRef<wxButton> m_editButton;
    // Cleared by the destructor: a modal popup's loop may outlive the editor.
    std::shared_ptr<bool> m_alive;
};

}  // namespace VornholtWidgets
