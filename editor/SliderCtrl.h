#pragma once
// A small borderless pop-up for one float value: caption, typed value and a
// slider whose 0..255 positions map onto the value range linearly ("linear")
// or on a power curve ("log"). Every change goes to the callback; the pop-up
// hides itself when it loses activation.

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/timer.h>

class wxStaticText;
class CustomCaretTextCtrl;

namespace VornholtWidgets {
class VornSlider;
}

// The printf format that shows a value with about four significant digits.
wxString float_format(float v);

class SliderCtrl : public wxDialog {
public:
    SliderCtrl(wxWindow* parent, const wxString& caption, int sliderWidth, float minimum, float maximum,
               const std::string& scale, std::function<void(const float&)> callback);
    ~SliderCtrl() override;

    void set_value(float value);
    float value() const { return m_value; }
    void postValueChanged();
    void updateControls();
    bool SetBackgroundColour(const wxColour& colour) override;

    wxStaticText* getCaption() const { return m_caption; }
    CustomCaretTextCtrl* getTextCtrl() const { return m_text; }
    VornholtWidgets::VornSlider* getSlider() const { return m_slider; }

    // The scale mapping: the value at slider fraction t (0..1), and the
    // fraction that shows a value (always within 0..1, never NaN). An unknown
    // scale keeps `current` and shows fraction 0.
    static float valueAtFraction(const std::string& scale, float minimum, float maximum, float exponent, double t,
                                 float current);
    static double fractionOfValue(const std::string& scale, float minimum, float maximum, float exponent,
                                  float value);

    // Fonts made on first use, once the wx application exists.
    static const wxFont& heavyFont();
    static const wxFont& normalFont();

private:
    void OnActivate(wxActivateEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnTextKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void applyText();

    wxStaticText* m_caption;
    CustomCaretTextCtrl* m_text;
    VornholtWidgets::VornSlider* m_slider;
    std::function<void(const float&)> m_callback;
    float m_min;
    float m_max;
    float m_exponent;
    std::string m_scale;
    float m_value;
    wxTimer* m_timer;
};
