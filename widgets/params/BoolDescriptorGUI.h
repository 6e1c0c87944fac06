/*
 * Declares the check-box editor for "bool" descriptors. It fills the base editor's hooks for
 * checking and setting the value, for layout and for enabling input. createGUI builds the label
 * and the box, and every click on the box goes through one private handler.
 */
#pragma once
// Editor of "bool" descriptors: a check box that reports every click.

#include "widgets/params/ParamDescriptorGUI.h"

class wxCheckBox;

namespace VornholtWidgets {

class BoolDescriptorGUI : public ParamDescriptorGUI {
public:
    BoolDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback, ButtonCallback buttonCallback,
                      UnitsManagerPtr unitsManager, int typeChoice);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

    wxCheckBox* getCheckBox() const { return m_checkBox; }

private:
    // Bound to the box's click event.
    void OnCheckBoxClicked(wxCommandEvent& event);

    wxCheckBox* m_checkBox;
    wxStaticText* m_label;
};

}  // namespace VornholtWidgets
