#pragma once
// A flat, custom-drawn progress bar with slightly rounded corners,
// optionally with the percentage written on the filled part.

#include <wx/gauge.h>
#include <wx/panel.h>

namespace VornholtWidgets {

class VornGauge : public wxPanel {
public:
    VornGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxGA_HORIZONTAL,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = "gauge");
    ~VornGauge() override;

    void setGaugeColor(const wxColour& colour) { m_colour = colour; }
    void showPercentage(bool show) { m_bShowPercentage = show; }
    void setValue(int value);
    int getValue() const { return m_iValue; }
    void setRange(int range) { m_iRange = range >= 0 ? range : 0; }
    int getRange() const { return m_iRange; }
    bool isVertical() const { return m_iVertical == 1; }

    // Pixels of a bar of `length` filled for value / range, rounded half up
    // and kept in 0..length; an undefined fraction (range 0) fills nothing
    // for value 0 and the whole bar above it, and never reaches an int cast.
    static int filledLength(int value, int range, int length);
    // The percentage shown: value / range truncated to whole per cent, or -1
    // when the fraction is not below 1 (no text is drawn then).
    static int percentShown(int value, int range);

private:
    void OnPaint(wxPaintEvent& event);

    int m_iValue;
    int m_iRange;
    int m_iVertical;
    wxColour m_colour;
    bool m_bShowPercentage;
};

}  // namespace VornholtWidgets
