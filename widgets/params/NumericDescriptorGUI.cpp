/*
 * Extends the string editor with numeric input for float, double and int values. createGUI reuses
 * the string layout, then adds an optional slider, a unit label and the callback button. Text is
 * committed on Enter, on focus loss, or on every edit when updateOnText() is set; ValuesProcessor
 * normalises the text and gives a slider position, and slider moves write formatted text back.
 * Each typed changed() parses the field, converts it out of the current unit and stores the number
 * before the base report, while set formats the checked value and places the slider.
 */
#include "widgets/params/NumericDescriptorGUI.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <limits>

#include <wx/slider.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "foundation/UnitsManager.h"
#include "widgets/params/ValuesProcessor.h"

namespace VornholtWidgets {

// The slider and the unit label exist only after createGUI, and only when the descriptor asks for
// them.
NumericDescriptorGUI::NumericDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                           ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                           int typeChoice, bool labelRight)
    : StringDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                          typeChoice, labelRight),
      m_slider(nullptr),
      m_unitLabel(nullptr)
{
}

void NumericDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                     int row, int col)
{
    // The string editor's layout without its callback button: ours comes
    // after the slider and the unit.
    std::wstring callbackLabel;
    nk::get_param("callback_button", m_descriptor, callbackLabel);
    // Cleared so the base layout makes no button; the label is restored afterwards for
    // createCallbackButton at the end.
    nk::set_param("callback_button", m_descriptor, std::string());
    std::string controlType;
    nk::get_param("control_type", m_descriptor, controlType);
    StringDescriptorGUI::createGUI(parent, sizer, style, row, col);
    disconnectEvents();
    nk::set_param("callback_button", m_descriptor, callbackLabel);

    m_textCtrl->Bind(wxEVT_TEXT_ENTER, &NumericDescriptorGUI::OnTextEnter, this);
    m_textCtrl->Bind(wxEVT_KILL_FOCUS, &NumericDescriptorGUI::OnKillFocus, this);
    // With update-on-text, each edit commits through the same handler; only Enter events try the
    // OK button.
    if (updateOnText()) m_textCtrl->Bind(wxEVT_TEXT, &NumericDescriptorGUI::OnTextEnter, this);

    // Grid columns from those the string editor used (its label, a type
    // choice, the choices list): the unit right after them, the slider in
    // its own three columns from col + 3 on, or later when they reach there.
    std::wstring unit;
    nk::get_param("unit", m_descriptor, unit);
    // E.g. at col 0 with two string-editor columns, the unit goes in column 2 and the slider from
    // column 3; with three columns and a unit, the unit goes in 3 and the slider from 4.
    const int unitColumn = col + m_iColumns;
    const int sliderColumn = std::max(col + 3, unitColumn + (unit.empty() ? 0 : 1));
    if (controlType == "slider") {
        int width = -1;
        nk::get_param("slider_size", m_descriptor, width);
        // The slider runs from 0 to the processor's slider scale; fromSlider maps its position
        // into min and max.
        m_slider = new wxSlider(parent, wxID_ANY, 0, 0, static_cast<int>(ValuesProcessor::getSliderScale()),
                                wxDefaultPosition, wxSize(width, -1), wxSL_HORIZONTAL | wxSL_TOP, wxDefaultValidator,
                                "slider");
        m_slider->Bind(wxEVT_SLIDER, &NumericDescriptorGUI::OnSliderUpdated, this);
        if (m_boxSizer)
            m_boxSizer->Add(m_slider, 0, wxEXPAND | wxBOTTOM, style.m_iBorder);
        else
            sizer->Add(m_slider, wxGBPosition(row, sliderColumn), wxGBSpan(1, 3), wxEXPAND | wxBOTTOM,
                       style.m_iBorder);
    }
    m_iRows = 1;

    if (!unit.empty()) {
        // With a units manager the label shows the current unit, and setHelper refreshes it on
        // every set.
        const wxString text = m_unitsManager ? wxString(m_unitsManager->getCurrentUnit(unit)) : wxString(unit);
        wxSize size;
        ParamDescriptorGUIUtil::getSize(m_descriptor, "unit_size", size);
        m_unitLabel = new wxStaticText(parent, wxID_ANY, text, wxPoint(0, -100), size, 0, "staticText");
        const int flags = wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT;
        if (m_boxSizer)
            m_boxSizer->Add(m_unitLabel, 0, flags, style.m_iBorder);
        else
            sizer->Add(m_unitLabel, wxGBPosition(row, unitColumn), wxGBSpan(1, 1), flags, style.m_iBorder);
    }
    // In a box the unit and the slider sit inside the box's own cells.
    if (!m_boxSizer) {
        // Continuing the example, col 0 with the slider from column 3 gives 6 columns.
        if (m_slider)
            m_iColumns = sliderColumn + 3 - col;
        else if (m_unitLabel)
            m_iColumns += 1;
    }
    // Added once the column count is final, using the label restored above.
    createCallbackButton(parent, sizer, style, row, col);
}

void NumericDescriptorGUI::OnTextEnter(wxCommandEvent& event)
{
    // Text events from other controls are ignored.
    if (!m_textCtrl || event.GetEventObject() != m_textCtrl) return;
    if (event.GetEventType() == wxEVT_TEXT_ENTER) {
        // In a dialog, Enter moves to OK; the focus loss then commits.
        wxWindow* top = wxGetTopLevelParent(m_textCtrl);
        if (wxWindow* ok = top ? top->FindWindow(wxID_OK) : nullptr) {
            ok->SetFocus();
            // If OK did not take the focus, the number is committed here instead.
            if (ok->HasFocus()) return;
        }
    }
    guarded("number commit", [this] { commitNumber(); });
}

void NumericDescriptorGUI::OnKillFocus(wxFocusEvent& event)
{
    guarded("number commit", [this] { commitNumber(); });
    // Skip lets the default focus handling run after the commit.
    event.Skip();
}

void NumericDescriptorGUI::commitNumber()
{
    wxString out;
    int position = 0;
    // out receives the normalised text, and position the matching slider position.
    ValuesProcessor::processValue(m_descriptor, m_textCtrl->GetValue(), out, position, m_unitsManager);
    // Nothing happens when the normalised text equals both the last commit and the field, so a
    // focus loss after Enter does not report twice.
    if (out == m_lastText && m_textCtrl->GetValue() == out) return;
    m_lastText = out;
    m_textCtrl->ChangeValue(out);
    placeSlider(position);
    changed();
}

void NumericDescriptorGUI::placeSlider(int position)
{
    if (!m_slider) return;
    const int top = static_cast<int>(ValuesProcessor::getSliderScale());
    // Clamped to 0..scale, e.g. a position of -5 gives 0.
    m_slider->SetValue(position < 0 ? 0 : (position > top ? top : position));
}

void NumericDescriptorGUI::OnSliderUpdated(wxCommandEvent&)
{
    guarded("slider", [this] {
        if (!m_slider || !m_textCtrl) return;
        std::string type;
        nk::get_param("type", m_descriptor, type);
        const float value = ValuesProcessor::fromSlider(m_slider->GetValue(), nk::fparam("min", m_descriptor),
                                                        nk::fparam("max", m_descriptor));
        // An "int" with a format of its own shows the whole number through
        // it (an integer format cannot take the slider's real value).
        const wxString ownIntFormat = ValuesProcessor::checkedFormat(m_descriptor, true, L"");
        if (type == "int" && !ownIntFormat.empty()) {
            // lround rounds halves away from zero, so 2.5 shows as 3.
            m_lastText = ValuesProcessor::format(ownIntFormat, static_cast<int>(std::lround(value)));
        } else {
            // checkedFormat falls back to no decimals for an int and two otherwise, e.g. 3.14159
            // shows as "3.14".
            const wchar_t* fallback = type == "int" ? L"%.0f" : L"%.2f";
            m_lastText = ValuesProcessor::format(ValuesProcessor::checkedFormat(m_descriptor, false, fallback),
                                                 static_cast<double>(value));
        }
        m_textCtrl->ChangeValue(m_lastText);
        // changed() then parses this text, so the stored value is the one shown.
        changed();
    });
}

template <class T>
void NumericDescriptorGUI::setHelper(const std::any& value)
{
    // The checked copy, not the raw value, is formatted and stored, so any_cast<T> below finds a
    // T.
    std::any copy = value;
    checkValue(copy);
    std::wstring unit;
    if (m_unitsManager && m_unitLabel && nk::get_param("unit", m_descriptor, unit))
        m_unitLabel->SetLabel(wxString(m_unitsManager->getCurrentUnit(unit)));
    wxString text;
    int position = 0;
    ValuesProcessor::processValue(m_descriptor, std::any_cast<T>(copy), text, position, m_unitsManager);
    if (m_textCtrl) {
        m_textCtrl->ChangeValue(text);
        m_lastText = text;
    }
    placeSlider(position);
    m_value = copy;
}

namespace {

// A value of any arithmetic type converts the way the foundation's typed
// access converts it (an int under a float bind keeps its value); anything
// else is replaced by the descriptor's "default".
template <class T>
void checkNumber(const ParameterMap& descriptor, std::any& value)
{
    if (std::any_cast<T>(&value)) return;
    T converted = T();
    // The true tag asks get_param to convert from another arithmetic type; an empty value goes
    // straight to the default.
    if (value.has_value() && nk::get_param(value, converted, std::integral_constant<bool, true>())) {
        value = converted;
        return;
    }
    T fallback = T();
    nk::get_param("default", descriptor, fallback);
    value = fallback;
}

}  // namespace

void FloatDescriptorGUI::checkValue(std::any& value) const { checkNumber<float>(m_descriptor, value); }

void FloatDescriptorGUI::set(const std::any& value) { setHelper<float>(value); }

void FloatDescriptorGUI::changed()
{
    // Without a field (an invisible editor) the value stays as it is.
    if (!m_textCtrl) {
        checkValue(m_value);
        ParamDescriptorGUI::changed();
        return;
    }
    // number starts at the default and keeps it if parseReal leaves it unchanged.
    double start = 0.0;
    nk::get_param("default", m_descriptor, start);
    double number = start;
    ValuesProcessor::parseReal(m_textCtrl->GetValue(), number);
    std::wstring unit;
    if (m_unitsManager && nk::get_param("unit", m_descriptor, unit))
        number = m_unitsManager->getInverse<float>(static_cast<float>(number), unit);
    // A magnitude beyond float's range, e.g. 1e39, falls back to the default instead of
    // overflowing the float.
    if (std::fabs(number) > std::numeric_limits<float>::max()) number = start;
    m_value = static_cast<float>(number);
    ParamDescriptorGUI::changed();
}

void DoubleDescriptorGUI::checkValue(std::any& value) const { checkNumber<double>(m_descriptor, value); }

void DoubleDescriptorGUI::set(const std::any& value) { setHelper<double>(value); }

void DoubleDescriptorGUI::changed()
{
    // Unlike the float and int editors, without a field the value becomes the default rather than
    // being kept.
    double number = 0.0;
    nk::get_param("default", m_descriptor, number);
    if (m_textCtrl) {
        ValuesProcessor::parseReal(m_textCtrl->GetValue(), number);
        std::wstring unit;
        if (m_unitsManager && nk::get_param("unit", m_descriptor, unit))
            number = m_unitsManager->getInverse<double>(number, unit);
    }
    m_value = number;
    ParamDescriptorGUI::changed();
}

void IntDescriptorGUI::checkValue(std::any& value) const { checkNumber<int>(m_descriptor, value); }

void IntDescriptorGUI::set(const std::any& value) { setHelper<int>(value); }

void IntDescriptorGUI::changed()
{
    if (!m_textCtrl) {
        checkValue(m_value);
        ParamDescriptorGUI::changed();
        return;
    }
    int start = 0;
    nk::get_param("default", m_descriptor, start);
    long long number = start;
    // Parsed as long long so that out-of-range text can be clamped, e.g. 5000000000 becomes
    // 2147483647.
    ValuesProcessor::parseInteger(m_textCtrl->GetValue(), number);
    // Clamped before it is narrowed: no wrap to the low 32 bits.
    if (number < std::numeric_limits<int>::min()) number = std::numeric_limits<int>::min();
    if (number > std::numeric_limits<int>::max()) number = std::numeric_limits<int>::max();
    m_value = static_cast<int>(number);
    ParamDescriptorGUI::changed();
}

}  // namespace VornholtWidgets
