/*
 * A borderless popup edits one float through a caption, a text field and a slider. The value maps
 * to a slider fraction on a linear or log curve, and fractionOfValue inverts valueAtFraction. A
 * slider move or applied text changes m_value, redraws both controls through updateControls and
 * then calls the callback. set_value redraws without calling it. The popup hides itself when it
 * loses activation, or when a 500 ms timer finds that another top-level window is active.
 * float_format picks the printf format that the field shows the value in.
 */
#include "editor/SliderCtrl.h"

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "editor/CustomCaretTextCtrl.h"
#include "widgets/controls/VornSlider.h"
#include "widgets/dialogs/HandlerGuard.h"

using VornholtWidgets::VornSlider;

wxString float_format(float v)
{
    // 0 and 1 print as "0.0" and "1.0"; non-finite values get one decimal.
    if (v == 0.0f || v == 1.0f) return "%2.1f";
    if (!std::isfinite(v)) return "%.1f";
    // e is the power of ten truncated toward zero, and the 1e-9 floor keeps log10 finite. There
    // are 3 − e decimals: 3.14 gives e 0 and "%.3f", 50 gives "%.2f", and 0.05 gives e −1 and
    // "%.4f". When e is 3 (so n is 0) or e is 4 and up, the format falls back to one decimal. Tiny
    // values are capped at six decimals, and values above 100000 switch to "%.1e".
    const int e = static_cast<int>(std::trunc(std::log10(std::max(std::fabs(v), 1e-9f))));
    const int n = 3 - e;
    int decimals = (n != 0 && e < 4) ? n : 1;
    decimals = std::min(decimals, 6);
    return wxString::Format("%%.%d%s", decimals, v <= 100000.0f ? "f" : "e");
}

float SliderCtrl::valueAtFraction(const std::string& scale, float minimum, float maximum, float exponent, double t,
                                  float current)
{
    if (scale == "linear") return static_cast<float>(minimum + t * (maximum - minimum));
    // The log scale raises t to the exponent: with exponent 5, range 0 to 100 and t 0.5, the value
    // is 100 × 0.03125 = 3.125. Any other scale name keeps the current value.
    if (scale == "log") return static_cast<float>(minimum + (maximum - minimum) * (t <= 0.0 ? 0.0 : std::pow(t, double(exponent))));
    return current;
}

double SliderCtrl::fractionOfValue(const std::string& scale, float minimum, float maximum, float exponent, float value)
{
    double t = 0.0;
    // q is the value's place in the range, and the log branch undoes valueAtFraction: q 0.03125
    // with exponent 5 gives exp(ln q / 5) = 0.5.
    const double q = (double(value) - minimum) / (double(maximum) - minimum);
    if (scale == "linear")
        t = q;
    else if (scale == "log")
        t = q > 0.0 ? std::exp(std::log(q) / exponent) : 0.0;
    // An empty range or a value the curve cannot take shows at the start.
    if (!std::isfinite(t)) return 0.0;
    // Values outside the range pin the slider to one end.
    return std::min(std::max(t, 0.0), 1.0);
}

const wxFont& SliderCtrl::heavyFont()
{
    // Made on first use (after the application exists) and kept to the end:
    // wx may already be shut down when statics are destroyed.
    static const wxFont* font = new wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           "MS Shell Dlg 2");
    return *font;
}

// Returns the very same font object as heavyFont.
const wxFont& SliderCtrl::normalFont() { return heavyFont(); }

SliderCtrl::SliderCtrl(wxWindow* parent, const wxString& caption, int sliderWidth, float minimum, float maximum,
                       const std::string& scale, std::function<void(const float&)> callback)
    : wxDialog(parent, wxID_ANY, "Slider", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS,
               "dialog"),
      m_callback(std::move(callback)),
      m_min(minimum),
      m_max(maximum),
      m_exponent(5.0f),
      m_scale(scale),
      m_value(0.0f),
      m_timer(nullptr)
{
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_caption = new wxStaticText(this, wxID_ANY, caption, wxDefaultPosition, wxSize(-1, -1), 0, "staticText");
    m_caption->Wrap(-1);
    sizer->Add(m_caption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    sizer->AddSpacer(10);
    m_text = new CustomCaretTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, -1),
                                     wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    sizer->Add(m_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    sizer->AddSpacer(10);
    m_slider = new VornSlider(this, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(sliderWidth, 20),
                              wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    // wxEXPAND with a vertical alignment asserts in wx 3.2; the slider fills the row's height anyway.
    sizer->Add(m_slider, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    SetSizer(sizer);
    Layout();
    Fit();

    // This runs the class's own SetBackgroundColour, which reaches the caption, the field and the
    // slider, so it must come after they are made.
    SetBackgroundColour(wxColour(33, 33, 33));
    m_caption->SetForegroundColour(wxColour(200, 200, 200));
    m_caption->SetFont(heavyFont());
    m_text->SetFont(normalFont());
    m_text->SetForegroundColour(wxColour(220, 220, 220));
    m_slider->setThumbType(VornSlider::THUMB_ROUNDED_RECT);
    m_slider->setSpinStep(5);
    // The fonts change the caption's size: fit again.
    Layout();
    Fit();

    Bind(wxEVT_ACTIVATE, &SliderCtrl::OnActivate, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBTRACK, &SliderCtrl::OnScroll, this);
    m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &SliderCtrl::OnScroll, this);
    m_slider->Bind(wxEVT_SCROLL_CHANGED, &SliderCtrl::OnScroll, this);
    m_text->Bind(wxEVT_KILL_FOCUS, &SliderCtrl::OnTextKillFocus, this);
    m_text->Bind(wxEVT_TEXT_ENTER, &SliderCtrl::OnTextEnter, this);
    m_timer = new wxTimer(this, wxID_ANY);
    Bind(wxEVT_TIMER, &SliderCtrl::OnTimer, this, m_timer->GetId());
    m_timer->Start(500, wxTIMER_CONTINUOUS);

    // Shows the starting value 0 in both controls without calling the callback.
    updateControls();
}

SliderCtrl::~SliderCtrl()
{
    // The children outlive this body: closing the popup while its field has
    // the focus would otherwise run the field's handlers on a destroyed popup.
    m_text->Unbind(wxEVT_KILL_FOCUS, &SliderCtrl::OnTextKillFocus, this);
    m_text->Unbind(wxEVT_TEXT_ENTER, &SliderCtrl::OnTextEnter, this);
    m_slider->Unbind(wxEVT_SCROLL_THUMBTRACK, &SliderCtrl::OnScroll, this);
    m_slider->Unbind(wxEVT_SCROLL_THUMBRELEASE, &SliderCtrl::OnScroll, this);
    m_slider->Unbind(wxEVT_SCROLL_CHANGED, &SliderCtrl::OnScroll, this);
    Unbind(wxEVT_ACTIVATE, &SliderCtrl::OnActivate, this);
    // Stopped first so that it fires no more before it is deleted.
    if (m_timer) m_timer->Stop();
    delete m_timer;
}

void SliderCtrl::set_value(float value)
{
    // The value is taken as given, with no clamping, and the callback is not called; only slider
    // moves and applied text call it.
    m_value = value;
    updateControls();
}

void SliderCtrl::postValueChanged()
{
    if (m_callback) m_callback(m_value);
}

void SliderCtrl::updateControls()
{
    const double t = fractionOfValue(m_scale, m_min, m_max, m_exponent, m_value);
    // The fraction is scaled to the slider's maximum and truncated, so a value between steps shows
    // at the lower step.
    m_slider->setValue(static_cast<int>(m_slider->getMax() * t));
    m_text->ChangeValue(wxString::Format(float_format(m_value), double(m_value)));
}

bool SliderCtrl::SetBackgroundColour(const wxColour& colour)
{
    m_caption->SetBackgroundColour(colour);
    m_text->SetBackgroundColour(colour);
    // The first slider colour is a fixed grey. The second is the background darkened by 20 per
    // channel and floored at 0: (33, 33, 33) gives (13, 13, 13).
    m_slider->setColors(wxColour(70, 70, 70), wxColour(std::max(0, colour.Red() - 20), std::max(0, colour.Green() - 20),
                                                       std::max(0, colour.Blue() - 20), 255));
    return wxWindow::SetBackgroundColour(colour);
}

void SliderCtrl::OnScroll(wxScrollEvent& event)
{
    inkwave::guarded("SliderCtrl::OnScroll", [this] {
        // A slider maximum of 0 reads as fraction 0 instead of dividing by zero.
        const double t = m_slider->getMax() > 0 ? double(m_slider->getValue()) / m_slider->getMax() : 0.0;
        const float v = valueAtFraction(m_scale, m_min, m_max, m_exponent, t, m_value);
        // Only a real change redraws and calls the callback, so repeated scroll events at one
        // position send nothing.
        if (v != m_value) {
            m_value = v;
            updateControls();
            postValueChanged();
        }
    });
    event.Skip();
}

void SliderCtrl::applyText()
{
    // The shown text is the value rounded: leaving it untouched changes nothing.
    if (m_text->GetValue() == wxString::Format(float_format(m_value), double(m_value))) return;
    double typed = 0.0;
    // Text that is not a number, or is NaN, is dropped, and the current value is shown again.
    if (!m_text->GetValue().ToDouble(&typed) || std::isnan(typed)) {
        updateControls();
        return;
    }
    // The value is clamped to the range whichever bound is larger: with 0 to 10, typing 12 gives
    // 10 and typing -3 gives 0.
    const float lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    const float v = std::min(std::max(static_cast<float>(typed), lo), hi);
    if (v != m_value) {
        m_value = v;
        updateControls();
        postValueChanged();
    } else {
        // The same value typed differently: show it in its own form again.
        updateControls();
    }
}

void SliderCtrl::OnTextKillFocus(wxFocusEvent& event)
{
    event.Skip();
    inkwave::guarded("SliderCtrl::OnTextKillFocus", [this] { applyText(); });
}

void SliderCtrl::OnTextEnter(wxCommandEvent& event)
{
    inkwave::guarded("SliderCtrl::OnTextEnter", [this] {
        applyText();
        // Leaves the whole field selected after Enter, so the next typing replaces it.
        m_text->SelectAll();
    });
    event.Skip();
}

void SliderCtrl::OnActivate(wxActivateEvent& event)
{
    // Losing activation only hides the popup; it is not destroyed.
    if (!event.GetActive()) Hide();
    event.Skip();
}

void SliderCtrl::OnTimer(wxTimerEvent& event)
{
    // GTK answers the focused child as the active window: compare its top level.
    wxWindow* active = wxGetActiveWindow();
    // Hides when the popup is shown and there is no active window, or the active one belongs to
    // another top-level window.
    if (event.GetTimer().GetId() == m_timer->GetId() && IsShown() && (!active || wxGetTopLevelParent(active) != this))
        Hide();
    event.Skip();
}
