#pragma once
// Editor of "choice" descriptors: a drop-down list of (display text, value)
// entries (the library's combo box with custom controls); the parameter
// receives the chosen entry's value (UTF-8).

#include <string>
#include <utility>
#include <vector>

#include "widgets/params/ParamDescriptorGUI.h"

class wxChoice;

namespace VornholtWidgets {

class VornComboBox;

class ChoiceDescriptorGUI : public ParamDescriptorGUI {
public:
    ChoiceDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                        ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void closeChildWindows() override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

    // Index of the first entry with this value; -1 when none has it.
    int getSelection(const std::string& value) const;
    wxChoice* getChoice() const { return m_choice; }
    VornComboBox* getComboBox() const { return m_combo; }

private:
    void OnChoice(wxCommandEvent& event);

    wxChoice* m_choice;
    VornComboBox* m_combo;
    wxStaticText* m_label;
    std::vector<std::pair<std::wstring, std::string>> m_entries;
};

}  // namespace VornholtWidgets
