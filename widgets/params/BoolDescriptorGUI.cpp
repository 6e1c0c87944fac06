/*
 * Edits a boolean parameter with a label and a check box. createGUI places them in a grid-bag row
 * and honours "tooltip" and "read_only". A click stores the box's state in m_value and reports the
 * change. set and checkValue bring any incoming value to a bool before showing it. The widget
 * pointers stay null until createGUI runs, and the methods that use them check for that.
 */
#include "widgets/params/BoolDescriptorGUI.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

namespace VornholtWidgets {

BoolDescriptorGUI::BoolDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                     ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_checkBox(nullptr),
      m_label(nullptr)
{
}

void BoolDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                  int row, int col)
{
    // m_label is filled here for getTopLeftCorner.
    ParamDescriptorGUIUtil::addLabel(m_descriptor, theme(), parent, sizer, style, row, col, false, false, 1, &m_label,
                                     true);
    std::wstring tooltip;
    nk::get_param("tooltip", m_descriptor, tooltip);
    bool readOnly = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    m_checkBox = new wxCheckBox(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), wxDefaultSize, 0,
                                wxDefaultValidator, "check");
    m_checkBox->Bind(wxEVT_CHECKBOX, &BoolDescriptorGUI::OnCheckBoxClicked, this);
    if (!tooltip.empty()) m_checkBox->SetToolTip(wxString(tooltip));
    if (readOnly) m_checkBox->Disable();
    // The box sits after the label and any type-choice columns and spans two columns.
    sizer->Add(m_checkBox, wxGBPosition(row, col + typeChoiceColumns() + 1), wxGBSpan(1, 2),
               wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, style.m_iBorder);
    // The label's column, the type choice's and the two of the box: a
    // column panel places the next editor after all of them.
    m_iRows = 1;
    m_iColumns = typeChoiceColumns() + 3;
}

void BoolDescriptorGUI::OnCheckBoxClicked(wxCommandEvent&)
{
    // guarded keeps any exception from the change callback inside this toolkit handler, where it
    // is logged.
    guarded("check box", [this] {
        m_value = m_checkBox->GetValue();
        ParamDescriptorGUI::changed();
    });
}

void BoolDescriptorGUI::checkValue(std::any& value) const
{
    if (std::any_cast<bool>(&value)) return;
    // Arithmetic values convert as the foundation's typed access does.
    bool converted = false;
    // Arithmetic values convert to bool. An empty value, or one that cannot convert, falls back to
    // the descriptor's "default", or false when there is none.
    if (value.has_value() && nk::get_param(value, converted, std::integral_constant<bool, true>())) {
        value = converted;
        return;
    }
    bool fallback = false;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void BoolDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    // Before createGUI there is no box, and only m_value is set.
    if (m_checkBox) m_checkBox->SetValue(std::any_cast<bool>(copy));
    m_value = copy;
}

void BoolDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // Without a label, point is left unchanged.
    if (m_label) point = m_label->GetPosition();
}

wxWindow* BoolDescriptorGUI::getMainWidget() const { return m_checkBox; }

void BoolDescriptorGUI::enableInputs(bool enable)
{
    if (m_checkBox) m_checkBox->Enable(enable);
}

}  // namespace VornholtWidgets
