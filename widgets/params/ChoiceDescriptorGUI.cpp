/*
 * Builds a drop-down editor for a descriptor's list of (display text, value) entries. The
 * constructor reads the entries once. createGUI adds the label and builds a VornComboBox when
 * custom controls are on, or a plain wxChoice otherwise, and places it in the grid. OnChoice turns
 * the chosen index into that entry's value, stores it in m_value and reports the change. set works
 * the other way: getSelection maps a value back to an index, which is then shown in whichever
 * control exists.
 */
#include "widgets/params/ChoiceDescriptorGUI.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "foundation/DescriptorLookup.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

ChoiceDescriptorGUI::ChoiceDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                         ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_choice(nullptr),
      m_combo(nullptr),
      m_label(nullptr)
{
    // List positions in the controls equal indexes into m_entries, because createGUI adds the
    // texts in this same order; OnChoice and getSelection depend on that.
    nk::getDescriptorChoices(m_descriptor, m_entries);
}

void ChoiceDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                    int row, int col)
{
    ParamDescriptorGUIUtil::addLabel(m_descriptor, theme(), parent, sizer, style, row, col, false, false, 1, &m_label,
                                     true);
    wxGBSpan span(1, 1);
    ParamDescriptorGUIUtil::getSpan(m_descriptor, span);
    wxArrayString texts;
    for (const auto& entry : m_entries) texts.Add(wxString(entry.first));
    wxSize size = wxDefaultSize;
    nk::get_param("size", m_descriptor, size);
    std::wstring tooltip;
    nk::get_param("tooltip", m_descriptor, tooltip);
    wxWindow* control = nullptr;
    if (m_bUseCustomControls) {
        // Created at (0,-100); the sizer then moves it into its grid cell.
        m_combo = new VornComboBox(parent, wxID_ANY, wxPoint(0, -100), size, texts, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                   "panel");
        m_combo->Bind(wxEVT_COMBOBOX, &ChoiceDescriptorGUI::OnChoice, this);
        if (theme()) theme()->initControl(m_combo);
        m_bCustomControl = true;
        control = m_combo;
    } else {
        m_choice = new wxChoice(parent, wxID_ANY, wxPoint(0, -100), size, texts, 0, wxDefaultValidator, "choice");
        m_choice->Bind(wxEVT_CHOICE, &ChoiceDescriptorGUI::OnChoice, this);
        control = m_choice;
    }
    if (!tooltip.empty()) control->SetToolTip(wxString(tooltip));
    // The label sits at `col`, then the type-choice columns, then this control; e.g. with col 0
    // and typeChoiceColumns() returning 1, the control goes in column 2.
    sizer->Add(control, wxGBPosition(row, col + typeChoiceColumns() + 1), span,
               wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, style.m_iBorder);
    bool readOnly = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    if (readOnly) control->Disable();
    m_iRows = span.GetRowspan();
    // Label column plus type-choice columns plus the control's span; e.g. span 1x2 with no
    // type-choice columns gives 3.
    m_iColumns = typeChoiceColumns() + span.GetColspan() + 1;
}

void ChoiceDescriptorGUI::OnChoice(wxCommandEvent& event)
{
    const int k = event.GetSelection();
    // Indexes outside the list, such as -1 for no selection, are ignored, so m_value and the
    // callback are untouched.
    if (k < 0 || k >= static_cast<int>(m_entries.size())) return;
    guarded("choice", [this, k] {
        // m_value is set before changed() so that whatever the change notification triggers reads
        // the new value.
        m_value = m_entries[k].second;
        ParamDescriptorGUI::changed();
    });
}

int ChoiceDescriptorGUI::getSelection(const std::string& value) const
{
    // A linear scan: with duplicate values the first entry wins.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].second == value) return static_cast<int>(i);
    return -1;
}

void ChoiceDescriptorGUI::checkValue(std::any& value) const
{
    // A string passes unchanged; any other content, an empty std::any included, is replaced by the
    // descriptor's "default" string.
    if (std::any_cast<std::string>(&value)) return;
    std::string fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void ChoiceDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    // k is -1 when the value matches no entry; on a wxChoice, -1 leaves no item selected.
    const int k = getSelection(std::any_cast<std::string>(copy));
    // Comparing first skips the call when the control already shows that item.
    if (m_combo && m_combo->GetSelection() != k) m_combo->SetSelection(k);
    if (m_choice && m_choice->GetSelection() != k) m_choice->SetSelection(k);
    // The checked value is stored even when it matched no entry, so a value outside the list is
    // kept rather than lost.
    m_value = copy;
}

void ChoiceDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // Leaves `point` unchanged when createGUI made no label.
    if (m_label) point = m_label->GetPosition();
}

wxWindow* ChoiceDescriptorGUI::getMainWidget() const
{
    if (m_combo) return m_combo;
    return m_choice;
}

void ChoiceDescriptorGUI::enableInputs(bool enable)
{
    // After createGUI only one of the two controls exists; before it, neither does and this does
    // nothing.
    if (m_choice) m_choice->Enable(enable);
    if (m_combo) m_combo->Enable(enable);
}

// The native list closes its own popup; the custom one is closed here.
void ChoiceDescriptorGUI::closeChildWindows()
{
    if (m_combo) m_combo->closePopup();
}

}  // namespace VornholtWidgets
