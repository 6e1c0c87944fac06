#pragma once
// A custom-drawn integer slider: a one-pixel track, a thumb of a chosen
// shape, optional spin zones with arrows at both ends, hover highlighting and
// standard wxScrollEvent notifications (thumb-track while dragging, at most
// about ten a second, then thumb-track and thumb-release when a gesture ends).

#include <chrono>

#include <wx/panel.h>
#include <wx/slider.h>

namespace VornholtWidgets {

// The slider's mapping between values and pixels along its axis, apart from
// the window so that it can be checked without a display.
struct VornSliderGeometry {
    int minimum = 0;
    int maximum = 100;
    bool vertical = false;
    int axisLength = 0;   // client width (horizontal) or height (vertical)
    int thumbLength = 10;
    int spinZone = 0;

    // Pixels the thumb's leading edge can travel, between the spin zones.
    int travel() const { return axisLength - thumbLength - 1 - 2 * spinZone; }
    int screenExtents() const { return axisLength - thumbLength - 2 * spinZone; }
    // Thumb position of a value (its leading edge; a vertical slider has the
    // maximum at the top). A degenerate range or track puts it at the start.
    int valueToScreen(int value) const;
    // The value whose thumb sits at a screen position (inverse of the above).
    int screenToValue(int screen) const;
    // The value after a click (not a drag) pressed at `press` along the axis:
    // a spin step in a spin zone, else the thumb jumps to the press point.
    int clickValue(int value, int press, int spinStep) const;
    // Whether a click `across` the axis lies in the band of the thumb, with
    // `extent` the client size across and `band` the thickest thumb part.
    static bool clickInBand(int across, int extent, int band);
};

class VornSlider : public wxPanel {
public:
    enum ThumbType { THUMB_POINTER = 0, THUMB_ELLIPSE = 1, THUMB_ROUNDED_RECT = 2 };

    VornSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = wxSliderNameStr);
    ~VornSlider() override;

    void setColors(const wxColour& thumb, const wxColour& track);
    void setUseTransparency(bool use) { m_bUseTransparency = use; }
    void setThumbType(ThumbType type) { m_thumbType = type; }
    void setThumbType(int type) { m_thumbType = static_cast<ThumbType>(type); }
    void setThumbSize(const wxSize& size) { m_thumbSize = size; }
    // A positive step also makes 10-pixel spin zones at both ends.
    void setSpinStep(int step);
    // Clamped into the range (a range with minimum above maximum gives the
    // minimum); repaints, sends nothing.
    void setValue(int value);

    int getValue() const { return m_iValue; }
    int getMin() const { return m_iMin; }
    int getMax() const { return m_iMax; }
    bool isVertical() const { return m_iVertical != 0; }
    bool isDragging() const { return m_iDragState != 0; }
    bool isHovered() const { return m_bHovered; }
    int getSpinStep() const { return m_iSpinStep; }
    int getSpinZone() const { return m_iSpinZone; }
    const wxColour& getThumbColour() const { return m_thumbColour; }
    const wxColour& getTrackColour() const { return m_trackColour; }

    int screenExtents() const;
    int valueToScreen(int value) const;
    int screenToValue(int screen) const;
    void getThumbRect(wxRect& rect) const;
    // Sends a wxScrollEvent of the type with the current value, at once.
    void postEvent(wxEventType type);

    // The fill alpha: faded while the pointer is away, when asked for.
    int fillAlpha() const;

private:
    VornSliderGeometry geometry() const;
    int axisCoordinate(const wxPoint& p) const { return m_iVertical ? p.y : p.x; }

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    int m_iValue;
    int m_iMin;
    int m_iMax;
    int m_iVertical;
    bool m_bHovered;
    int m_iDragState;
    int m_iPressCoordinate;
    int m_iPressThumbPosition;
    wxColour m_thumbColour;
    wxColour m_trackColour;
    ThumbType m_thumbType;
    wxSize m_thumbSize;
    bool m_bUseTransparency;
    int m_iSpinStep;
    int m_iSpinZone;
    bool m_bThumbTrackSent;
    std::chrono::system_clock::time_point m_lastThumbTrack;
};

}  // namespace VornholtWidgets
