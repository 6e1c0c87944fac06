#pragma once
// A thin, custom-drawn scroll bar that replaces the native bars of a
// scrolled window (its target): it follows the target's position and
// virtual size and scrolls it when the thumb is dragged or the track
// clicked. Without a target its owner drives it with updateScroll(pos, range).

#include <functional>

#include <wx/window.h>

namespace VornholtWidgets {

class VornScrollBar : public wxWindow {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };

    // Where the thumb sits along the track (plain numbers, testable without
    // a display). start == end: no thumb.
    struct Thumb {
        int start = 0;
        int end = 0;
        int track = 0;
        int range = 0;
        double ratio = 1.0;  // content pixels per pixel of thumb travel
    };
    // The thumb for a content position and range on a track. A track with no
    // room for the thumb to travel (40 pixels or less, while there is
    // something to scroll) shows the thumb over the whole track and maps all
    // travel to position 0 (ratio 0).
    static void layoutThumb(int track, int inset, int position, int range, Thumb& thumb);
    // The thumb's new start after a move by `offset` from `base`, kept
    // between 0 and `limit` with its length.
    static int shiftedStart(int offset, int base, int length, int limit);

    VornScrollBar(wxWindow* parent, Orientation orientation, wxWindow* target, bool followTargetPaint,
                  wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = 0, const wxString& name = "scrollBar");
    ~VornScrollBar() override;

    // Worked with the mouse only: never a stop for Tab, where it could not
    // show that it has the focus.
    bool AcceptsFocus() const override { return false; }

    void setColors(const wxColour& thumb, const wxColour& track);
    void setSpinStep(int step);
    void updateScroll();
    void updateScroll(int position, int range);
    int getScrollBarSize() const;
    void getThumbRect(wxRect& rect) const;
    void shiftThumb(int offset, int base);

    Orientation orientation() const { return m_orientation; }
    const wxColour& thumbColour() const { return m_thumbColour; }
    const wxColour& trackColour() const { return m_trackColour; }
    const Thumb& thumb() const { return m_thumb; }
    bool hovered() const { return m_bHovered; }
    bool dragging() const { return m_iDragState == 1; }
    int thumbAlpha() const;

    std::function<void(int)> m_scrollCallback;
    static double m_dDefaultCornersRadius;

private:
    void OnPaint(wxPaintEvent& event);
    void OnTargetPaint(wxPaintEvent& event);
    void OnTargetChanged(wxEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    int along(const wxPoint& p) const { return m_orientation == Vertical ? p.y : p.x; }
    wxWindow* contentWindow() const;

    Orientation m_orientation;
    wxWindow* m_target;
    bool m_bFollowTargetPaint;
    int m_iViewStart;
    Thumb m_thumb;
    int m_iVirtualWidth;
    int m_iVirtualHeight;
    bool m_bHovered;
    int m_iDragState;
    int m_iDragOrigin;
    int m_iDragThumbStart;
    wxColour m_thumbColour;
    wxColour m_trackColour;
    bool m_bLegacyDrawing;
    int m_iInset;
};

}  // namespace VornholtWidgets
