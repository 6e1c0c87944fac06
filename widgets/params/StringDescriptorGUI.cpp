/*
 * Builds a text field and optionally adds a label, a choice list of suggested texts and a callback
 * button. Every commit goes through commitText, which is reached from Enter, focus loss, and each
 * keystroke when "update_on_text" is set. commitText normalises the text with ValuesProcessor and
 * calls changed only when the result differs from m_lastText. set writes the field with
 * ChangeValue and refreshes m_lastText, so a value set from outside does not count as an edit.
 * createGUI counts the columns it fills in m_iColumns, and the choice list and the callback button
 * are placed after them.
 */
#include "widgets/params/StringDescriptorGUI.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/ValuesProcessor.h"

namespace VornholtWidgets {

using namespace ParamDescriptorGUIUtil;

StringDescriptorGUI::StringDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                         ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice,
                                         bool labelRight)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_textCtrl(nullptr),
      m_label(nullptr),
      m_boxSizer(nullptr),
      m_bLabelRight(labelRight),
      m_callbackButton(nullptr),
      m_choicesCtrl(nullptr)
{
    // A missing "choices" entry leaves the list empty, and then no choice control is built.
    nk::get_param("choices", m_descriptor, m_choices);
}

bool StringDescriptorGUI::updateOnText() const
{
    bool on = false;
    nk::get_param("update_on_text", m_descriptor, on);
    return on;
}

void StringDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                    int row, int col)
{
    bool readOnly = false, centerHorizontal = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    nk::get_param("center_horizontal", m_descriptor, centerHorizontal);
    wxGBSpan span(1, 1);
    getSpan(m_descriptor, span);
    // a is the number of columns taken by the type choice; the field goes after the label and
    // those columns.
    const int a = typeChoiceColumns();
    int l = 0;
    if (!centerHorizontal)
        l = addLabel(m_descriptor, theme(), parent, sizer, style, row, col, m_bLabelRight, false, 1, &m_label, true)
                ? 1
                : 0;

    // A 1 x 1 field that is not centred goes straight into the grid. Every other layout wraps the
    // field in a horizontal box placed over the span.
    if (span.GetRowspan() == 1 && span.GetColspan() == 1 && !centerHorizontal) {
        m_textCtrl = static_cast<wxTextCtrl*>(
            addTextControl(m_descriptor, theme(), parent, sizer, style, row, col + l + a, true, true, true));
        m_iRows = 1;
        m_iColumns = l + a + 1;
    } else {
        m_boxSizer = new wxBoxSizer(wxHORIZONTAL);
        if (centerHorizontal) {
            addLabel(m_descriptor, theme(), parent, sizer, style, row, col, m_bLabelRight, false, 1, &m_label, false);
            // A row box aligns only vertically (wx asserts on wxALIGN_RIGHT):
            // the label sits left of the field either way.
            if (m_label) m_boxSizer->Add(m_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, style.m_iBorder);
            wxSize minimum;
            getSize(m_descriptor, "size", minimum);
            m_boxSizer->SetMinSize(minimum);
        }
        m_textCtrl = static_cast<wxTextCtrl*>(addTextControl(m_descriptor, theme(), parent, sizer, style, row,
                                                             col + l + a, !centerHorizontal, true, false));
        // A custom field sits inside its frame panel: place the frame.
        wxWindow* placed = m_textCtrl->GetParent() != parent ? m_textCtrl->GetParent() : m_textCtrl;
        m_boxSizer->Add(placed, 1, wxALL | wxALIGN_CENTER_VERTICAL, style.m_iBorder);
        // Expanded, the box fills its span (an alignment would shrink it to
        // its minimum in wx 3.2); centred, it keeps its size in the middle.
        sizer->Add(m_boxSizer, wxGBPosition(row, col + l + a), span,
                   centerHorizontal ? (wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL) : wxEXPAND, 0);
        m_iRows = span.GetRowspan();
        // The label column is not counted in this layout, since a centred field holds its label
        // inside the box.
        m_iColumns = span.GetColspan() + a + 1;
    }

    if (updateOnText()) m_textCtrl->Bind(wxEVT_TEXT, &StringDescriptorGUI::OnText, this);
    // A multi-line field uses Enter for new lines, so only single-line fields commit on Enter.
    if (!m_textCtrl->IsMultiLine()) m_textCtrl->Bind(wxEVT_TEXT_ENTER, &StringDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Bind(wxEVT_KILL_FOCUS, &StringDescriptorGUI::OnKillFocus, this);

    if (!m_choices.empty()) {
        wxArrayString entries;
        // Entry 0 is a placeholder, so choice k stands for m_choices[k - 1].
        entries.Add(wxGetTranslation("Choose..."));
        for (const auto& c : m_choices) entries.Add(wxString(c));
        if (m_bUseCustomControls) {
            VornComboBox* combo = new VornComboBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries,
                                                   wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
            combo->Bind(wxEVT_COMBOBOX, &StringDescriptorGUI::OnChoice, this);
            if (theme()) theme()->initControl(combo);
            combo->SetSelection(0);
            m_bCustomControl = true;
            m_choicesCtrl = combo;
        } else {
            wxChoice* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0,
                                            wxDefaultValidator, "choice");
            choice->Bind(wxEVT_CHOICE, &StringDescriptorGUI::OnChoice, this);
            choice->SetSelection(0);
            m_choicesCtrl = choice;
        }
        m_choicesCtrl->Enable(!readOnly);
        // The choice list takes the first column after those counted so far.
        sizer->Add(m_choicesCtrl, wxGBPosition(row, col + m_iColumns), wxGBSpan(1, 1),
                   wxEXPAND | wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, style.m_iBorder);
        ++m_iColumns;
    }
    createCallbackButton(parent, sizer, style, row, col);
}

void StringDescriptorGUI::createCallbackButton(wxWindow* parent, wxGridBagSizer* sizer,
                                               const ParamDescriptorGUIStyle& style, int row, int col)
{
    std::wstring label;
    nk::get_param("callback_button", m_descriptor, label);
    // An empty or missing "callback_button" label means no button.
    if (label.empty()) return;
    m_callbackButton = new wxButton(parent, wxID_ANY, wxString(label), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT, wxDefaultValidator, "button");
    // Caps the button's height at one pixel more than the field's height.
    if (m_textCtrl) m_callbackButton->SetMaxSize(wxSize(-1, m_textCtrl->GetSize().y + 1));
    const int flags = wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT;
    if (m_boxSizer)
        m_boxSizer->Add(m_callbackButton, 0, flags, style.m_iBorder);
    else
        sizer->Add(m_callbackButton, wxGBPosition(row, col + m_iColumns), wxGBSpan(1, 1), flags, style.m_iBorder);
    m_callbackButton->Bind(wxEVT_BUTTON, &StringDescriptorGUI::OnButtonCallback, this);
    if (theme()) theme()->initControl(m_callbackButton);
    ++m_iColumns;
}

void StringDescriptorGUI::disconnectEvents()
{
    if (!m_textCtrl) return;
    // The text binding is removed only under the same condition that made it.
    if (updateOnText()) m_textCtrl->Unbind(wxEVT_TEXT, &StringDescriptorGUI::OnText, this);
    m_textCtrl->Unbind(wxEVT_TEXT_ENTER, &StringDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Unbind(wxEVT_KILL_FOCUS, &StringDescriptorGUI::OnKillFocus, this);
}

void StringDescriptorGUI::OnText(wxCommandEvent& event) { OnTextEnter(event); }

void StringDescriptorGUI::OnTextEnter(wxCommandEvent& event)
{
    // Skip lets the field's own handling of the event continue.
    event.Skip();
    // Only events from this editor's field commit. OnKillFocus copies the focus event's object, so
    // focus loss passes this check too.
    if (!m_textCtrl || event.GetEventObject() != m_textCtrl) return;
    guarded("text commit", [this] { commitText(); });
}

void StringDescriptorGUI::OnKillFocus(wxFocusEvent& event)
{
    wxCommandEvent command(wxEVT_TEXT_ENTER, event.GetId());
    command.SetEventObject(event.GetEventObject());
    OnTextEnter(command);
    event.Skip();
}

void StringDescriptorGUI::commitText()
{
    wxString out;
    int slider = 0;
    // The slider output is computed but not used here.
    ValuesProcessor::processValue(m_descriptor, m_textCtrl->GetValue(), out, slider, m_unitsManager);
    if (out == m_lastText) return;
    m_lastText = out;
    const long caret = m_textCtrl->GetInsertionPoint();
    // ChangeValue sends no wxEVT_TEXT, so writing the normalised text does not reenter OnText.
    // Only a multi-line field gets its caret back.
    m_textCtrl->ChangeValue(out);
    if (m_textCtrl->IsMultiLine()) m_textCtrl->SetInsertionPoint(caret);
    changed();
}

void StringDescriptorGUI::OnChoice(wxCommandEvent& event)
{
    const int k = event.GetSelection();
    // The placeholder returns without Skip; -1 means nothing is selected.
    if (k == 0) return;
    event.Skip();
    if (k == -1 || k - 1 >= static_cast<int>(m_choices.size()) || !m_textCtrl) return;
    guarded("choice", [this, k] {
        m_textCtrl->ChangeValue(wxString(m_choices[k - 1]));
        changed();
    });
}

void StringDescriptorGUI::OnButtonCallback(wxCommandEvent& event)
{
    guarded("button", [this] {
        if (m_buttonCallback) m_buttonCallback(getBind(), this);
    });
    event.Skip();
}

void StringDescriptorGUI::changed()
{
    // The value is always stored as a std::wstring, whatever type set received.
    if (m_textCtrl) m_value = m_textCtrl->GetValue().ToStdWstring();
    ParamDescriptorGUI::changed();
}

void StringDescriptorGUI::checkValue(std::any& value) const
{
    // Both narrow and wide strings are accepted; anything else is replaced by the descriptor's
    // default.
    if (std::any_cast<std::string>(&value) || std::any_cast<std::wstring>(&value)) return;
    std::wstring fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void StringDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    if (m_textCtrl) {
        // A narrow string is read as UTF-8.
        if (const std::string* s = std::any_cast<std::string>(&copy))
            m_textCtrl->ChangeValue(wxString::FromUTF8(*s));
        else if (const std::wstring* w = std::any_cast<std::wstring>(&copy))
            m_textCtrl->ChangeValue(wxString(*w));
        // Records the shown text as committed, so the next focus loss on an unchanged field does
        // not report a change.
        m_lastText = m_textCtrl->GetValue();
    }
    m_value = copy;
}

void StringDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // The label is the anchor; without one, the point is left unchanged.
    if (m_label) point = m_label->GetPosition();
}

wxWindow* StringDescriptorGUI::getMainWidget() const { return m_textCtrl; }

void StringDescriptorGUI::enableInputs(bool enable)
{
    if (m_textCtrl) m_textCtrl->Enable(enable);
}

// The flag is ignored: the field always takes focus and selects all of its text.
void StringDescriptorGUI::selectInputContent(bool)
{
    if (!m_textCtrl) return;
    m_textCtrl->SetFocus();
    m_textCtrl->SelectAll();
}

}  // namespace VornholtWidgets
