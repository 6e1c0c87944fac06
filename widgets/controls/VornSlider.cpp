/*
 * Draws a slider as its own panel and turns mouse input into wxScrollEvents. VornSliderGeometry
 * holds plain numbers (range, axis length, thumb length, spin zone and orientation) and maps
 * between values and pixels; geometry() builds a fresh one from the current client size on each
 * use. A press on the thumb starts a drag that posts thumb-track events at a limited rate while
 * moving, then a final track and release pair when the button comes up. A click elsewhere sets the
 * value from the press point or steps it within the spin zones. OnPaint reads the value, hover and
 * drag state to draw the track, the zone arrows and the thumb.
 */
#include "widgets/controls/VornSlider.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>

namespace VornholtWidgets {

namespace {

// The least time between two thumb-track events while dragging, compared in microseconds in
// OnMotion.
const long kThumbTrackIntervalMicroseconds = 101000;

// Truncates toward zero into [lo, hi]; NaN counts as 0 and thus as lo when
// 0 lies below the range, so nothing undefined reaches an int.
int truncateInto(double v, double lo, double hi)
{
    if (std::isnan(v)) v = 0.0;
    v = std::min(std::max(v, lo), hi);
    return static_cast<int>(v);
}

}  // namespace

// Example: range 0 to 100, a travel of 180 and spin zone 10. Value 25 gives trunc(180 * 25 / 100)
// = 45, plus 10 = 55. A vertical slider with axis 200 and thumb 10 turns this into 189 - 55 = 134,
// so larger values sit higher. Equal minimum and maximum, or no travel, put the thumb at the start
// of the spin zone.
int VornSliderGeometry::valueToScreen(int value) const
{
    const int t = travel();
    int p = 0;
    if (maximum != minimum && t > 0) {
        const double q = std::trunc(double(t) * (double(value) - minimum) / (double(maximum) - minimum));
        p = truncateInto(q, 0.0, t);
    }
    p += spinZone;
    if (vertical) return (axisLength - thumbLength - 1) - p;
    return p;
}

// Example with the numbers above, horizontal: screen 55 gives trunc(0 + 100 * 45 / 180) = 25. The
// result is clamped to the range whichever way minimum and maximum are ordered. With no travel it
// is minimum, or maximum once mirrored. A vertical slider mirrors the value itself, as minimum +
// maximum - v.
int VornSliderGeometry::screenToValue(int screen) const
{
    const int t = travel();
    const double lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    int v = minimum;
    if (t > 0) {
        const double q = std::trunc(minimum + (double(maximum) - minimum) * (double(screen) - spinZone) / t);
        v = truncateInto(q, lo, hi);
    }
    if (vertical) return minimum + maximum - v;
    return v;
}

// A press in the first spin zone steps down, and a press past axisLength - spinZone steps up, each
// clamped to the range. Example: value 50, step 5, zone 10 and a press at 4 give 45. A press
// anywhere else jumps the value to the press point.
int VornSliderGeometry::clickValue(int value, int press, int spinStep) const
{
    if (press < spinZone) return std::max(minimum, value - spinStep);
    if (press > axisLength - spinZone) return std::min(maximum, value + spinStep);
    return screenToValue(press);
}

// Accepts positions inside a band centred across the control. Example: extent 30 and band 10 give
// margin 10, so positions 10 to 20 are accepted. A band wider than the extent gives a negative
// margin and accepts every position.
bool VornSliderGeometry::clickInBand(int across, int extent, int band)
{
    const int margin = (extent - band) / 2;
    return margin <= across && across <= extent - margin;
}

// The panel always gets wxTAB_TRAVERSAL and no border; of `style`, only wxSL_VERTICAL is read.
VornSlider::VornSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum, const wxPoint& pos,
                       const wxSize& size, long style, const wxValidator&, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name),
      m_iValue(value),
      m_iMin(minimum),
      m_iMax(maximum),
      m_iVertical((style & wxSL_VERTICAL) ? 1 : 0),
      m_bHovered(false),
      m_iDragState(0),
      m_iPressCoordinate(0),
      m_iPressThumbPosition(0),
      m_thumbColour(100, 100, 100),
      m_trackColour(30, 30, 30),
      m_thumbType(THUMB_POINTER),
      m_thumbSize(10, 10),
      m_bUseTransparency(false),
      m_iSpinStep(0),
      m_iSpinZone(0),
      m_bThumbTrackSent(false)
{
    // OnPaint clears and paints the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VornSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &VornSlider::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &VornSlider::OnLeftUp, this);
    Bind(wxEVT_MOTION, &VornSlider::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &VornSlider::OnCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &VornSlider::OnWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &VornSlider::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &VornSlider::OnLeave, this);
}

VornSlider::~VornSlider()
{
    // Gives back a capture still held by an unfinished drag.
    if (HasCapture()) ReleaseMouse();
}

void VornSlider::setColors(const wxColour& thumb, const wxColour& track)
{
    m_thumbColour = thumb;
    m_trackColour = track;
}

void VornSlider::setSpinStep(int step)
{
    m_iSpinStep = step;
    // A positive step sets 10-pixel spin zones at both ends. These move the thumb's positions in
    // by the zone width and, when horizontal, are drawn as arrows. A step of 0 or less keeps the
    // zone as it was.
    if (step > 0) m_iSpinZone = 10;
}

void VornSlider::setValue(int value)
{
    // Clamped to the range with no event posted. Example: with range 0 to 100, setValue(140) gives
    // 100.
    m_iValue = std::max(std::min(value, m_iMax), m_iMin);
    Refresh(true);
}

VornSliderGeometry VornSlider::geometry() const
{
    const wxSize client = GetClientSize();
    VornSliderGeometry g;
    g.minimum = m_iMin;
    g.maximum = m_iMax;
    g.vertical = m_iVertical != 0;
    g.axisLength = m_iVertical ? client.y : client.x;
    // m_thumbSize.x is the thumb's length along the axis in either orientation; .y is its
    // thickness across.
    g.thumbLength = m_thumbSize.x;
    g.spinZone = m_iSpinZone;
    return g;
}

// Each call builds the geometry afresh, so the results follow the current client size.
int VornSlider::screenExtents() const { return geometry().screenExtents(); }
int VornSlider::valueToScreen(int value) const { return geometry().valueToScreen(value); }
int VornSlider::screenToValue(int screen) const { return geometry().screenToValue(screen); }

void VornSlider::getThumbRect(wxRect& rect) const
{
    const wxPoint o = GetClientAreaOrigin();
    const wxSize c = GetClientSize();
    const int p = valueToScreen(m_iValue);
    const int length = m_thumbSize.x, thickness = m_thumbSize.y;
    // The thumb is centred across the client and placed along the axis at the value's screen
    // position.
    if (m_iVertical)
        rect = wxRect(o.x + c.x / 2 - thickness / 2, o.y + p, thickness, length);
    else
        rect = wxRect(o.x + p, o.y + c.y / 2 - thickness / 2, length, thickness);
}

void VornSlider::postEvent(wxEventType type)
{
    wxScrollEvent event(type, GetId(), m_iValue, 0);
    event.SetEventObject(this);
    // Processed at once, so handlers have run and seen m_iValue before this returns.
    ProcessEvent(event);
}

int VornSlider::fillAlpha() const
{
    // Alpha is reduced only when transparency is on and the slider is idle, neither hovered nor
    // dragged.
    return (m_bUseTransparency && !m_bHovered && m_iDragState == 0) ? 100 : 255;
}

void VornSlider::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const int c = axisCoordinate(event.GetPosition());
    // Stored for every press, because a click that does not start a drag takes its value from here
    // on release.
    m_iPressCoordinate = c;
    wxRect r;
    getThumbRect(r);
    const int start = m_iVertical ? r.y : r.x;
    // A press on the thumb starts a drag whose base is the thumb's screen position at press time.
    if (c >= start && c <= start + m_thumbSize.x - 1) {
        Refresh(true);
        m_iPressThumbPosition = valueToScreen(m_iValue);
        m_iDragState = 1;
        if (!HasCapture()) CaptureMouse();
    }
}

void VornSlider::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // The timestamp is taken before the early return but is used only during a drag.
    const auto now = std::chrono::system_clock::now();
    if (m_iDragState == 0) return;
    // The pointer's distance from the press point, added to the thumb's start at the press, is
    // mapped back to a value; screenToValue clamps it to the range.
    m_iValue = screenToValue(axisCoordinate(event.GetPosition()) - m_iPressCoordinate + m_iPressThumbPosition);
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastThumbTrack).count();
    // Until a track event has been sent, one goes out at once; after that, at most one per
    // interval. Example: with moves at 0, 50 and 120 ms after a sent event, only the 120 ms move
    // posts. Refresh still runs on every move.
    if (!m_bThumbTrackSent || since >= kThumbTrackIntervalMicroseconds) {
        m_bThumbTrackSent = true;
        m_lastThumbTrack = now;
        postEvent(wxEVT_SCROLL_THUMBTRACK);
    }
    Refresh(true);
}

void VornSlider::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint pos = event.GetPosition();
    if (m_iDragState != 0) {
        if (HasCapture()) ReleaseMouse();
        m_iDragState = 0;
        Refresh(true);
        // The value is taken again from the release point, and both track and release events are
        // posted, so listeners see the final value even when the last move was throttled.
        m_iValue = screenToValue(axisCoordinate(pos) - m_iPressCoordinate + m_iPressThumbPosition);
        postEvent(wxEVT_SCROLL_THUMBTRACK);
        postEvent(wxEVT_SCROLL_THUMBRELEASE);
    } else {
        const wxSize c = GetClientSize();
        // A click counts only inside a band across the axis as wide as the largest of thumb
        // length, thumb thickness and spin zone.
        const int band = std::max({m_thumbSize.x, m_thumbSize.y, m_iSpinZone});
        const int across = m_iVertical ? pos.x : pos.y;
        const int extent = m_iVertical ? c.x : c.y;
        if (VornSliderGeometry::clickInBand(across, extent, band)) {
            // The new value comes from the press point, not the release point.
            m_iValue = geometry().clickValue(m_iValue, m_iPressCoordinate, m_iSpinStep);
            postEvent(wxEVT_SCROLL_THUMBTRACK);
            postEvent(wxEVT_SCROLL_THUMBRELEASE);
        }
    }
    Refresh(true);
    event.Skip();
}

void VornSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Ends a drag when another window takes the mouse; no release event is posted.
    m_iDragState = 0;
    Refresh(true);
}

// Wheel input is left to other handlers.
void VornSlider::OnWheel(wxMouseEvent& event) { event.Skip(); }

void VornSlider::OnEnter(wxMouseEvent& event)
{
    // Hovering changes the alpha and the highlighted part, so each change repaints.
    m_bHovered = true;
    Refresh(true);
    event.Skip();
}

void VornSlider::OnLeave(wxMouseEvent& event)
{
    m_bHovered = false;
    Refresh(true);
    event.Skip();
}

void VornSlider::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxPoint o = GetClientAreaOrigin();
    const wxSize c = GetClientSize();
    const int w = c.x, h = c.y, z = m_iSpinZone;
    const int axis = m_iVertical ? h : w;

    // The panel's own background, since the slider takes over all painting.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);

    wxRect r;
    getThumbRect(r);
    const int a = fillAlpha();
    const wxBrush normal(wxColour(m_thumbColour.Red(), m_thumbColour.Green(), m_thumbColour.Blue(), a));
    // The highlight is the thumb colour lightened by 60 per channel, capped at 255, and always
    // opaque.
    const wxBrush highlight(wxColour(std::min(255, m_thumbColour.Red() + 60), std::min(255, m_thumbColour.Green() + 60),
                                     std::min(255, m_thumbColour.Blue() + 60)));
    const wxBrush track(wxColour(m_trackColour.Red(), m_trackColour.Green(), m_trackColour.Blue(), a));

    dc.SetBrush(track);
    // The track is a 1-pixel line centred across the slider, starting half a thumb plus a spin
    // zone from each end. Example: width 200, thumb 10 and zone 10 give a line from x 15 that is
    // 170 long.
    if (m_iVertical)
        dc.DrawRectangle(o.x + w / 2, o.y + r.height / 2 + z, 1, h - r.height - 2 * z);
    else
        dc.DrawRectangle(o.x + r.width / 2 + z, o.y + h / 2, w - r.width - 2 * z, 1);

    // Which part the pointer is over: 1 thumb, 2 first zone, 3 second zone.
    int hot = 0;
    if (m_bHovered) {
        // The pointer position relative to the client area is read from the screen, since paint
        // events carry none.
        const wxPoint mouse = wxGetMousePosition() - ClientToScreen(wxPoint(0, 0));
        const int m = m_iVertical ? mouse.y : mouse.x;
        const int start = m_iVertical ? r.y : r.x, length = m_iVertical ? r.height : r.width;
        // During a drag the thumb stays highlighted wherever the pointer is.
        if (m_iDragState != 0 || (start < m && m < start + length))
            hot = 1;
        else if (m < z)
            hot = 2;
        else if (m > axis - z)
            hot = 3;
    }

    // Spin-zone arrows are drawn only on a horizontal slider, as triangles with their tips at the
    // outer edges and their bases near the inner edge of each zone.
    if (z > 0 && !m_iVertical) {
        const int cy = (h - z) / 2;
        const wxPoint first[3] = {wxPoint(o.x, o.y + cy + z / 2), wxPoint(o.x + z - 2, o.y + cy),
                                  wxPoint(o.x + z - 2, o.y + cy + z)};
        const wxPoint second[3] = {wxPoint(o.x + w - 2, o.y + cy + z / 2), wxPoint(o.x + w - z + 1, o.y + cy),
                                   wxPoint(o.x + w - z + 1, o.y + cy + z)};
        dc.SetBrush(hot == 2 ? highlight : normal);
        dc.DrawPolygon(3, first, 0, 0, wxODDEVEN_RULE);
        dc.SetBrush(hot == 3 ? highlight : normal);
        dc.DrawPolygon(3, second, 0, 0, wxODDEVEN_RULE);
    }

    dc.SetBrush(hot == 1 ? highlight : normal);
    const int x = r.x, y = r.y, rw = r.width, rh = r.height;
    switch (m_thumbType) {
    case THUMB_ROUNDED_RECT:
        // The corner radius is a quarter of the smaller side in whole pixels, so a 10 by 10 thumb
        // gets 2.
        dc.DrawRoundedRectangle(r, std::min(rw, rh) / 4);
        break;
    case THUMB_ELLIPSE:
        dc.DrawEllipse(r);
        break;
    case THUMB_POINTER: {
        wxPoint pts[5];
        // Vertical: a pentagon pointing toward the right edge. Horizontal: a rectangle with a peak
        // at the top centre, pointing up.
        if (m_iVertical) {
            pts[0] = wxPoint(x, y + rh - 1);
            pts[1] = wxPoint(x + 2 * (rw / 3), y + rh - 1);
            pts[2] = wxPoint(x + rw - 1, y + rh / 2);
            pts[3] = wxPoint(x + 2 * (rw / 3), y);
            pts[4] = wxPoint(x, y);
        } else {
            pts[0] = wxPoint(x, y + rh - 1);
            pts[1] = wxPoint(x + rw, y + rh - 1);
            pts[2] = wxPoint(x + rw, y + rh - 1 - 2 * (rh / 3));
            pts[3] = wxPoint(x + rw / 2, y);
            pts[4] = wxPoint(x, y + rh - 1 - 2 * (rh / 3));
        }
        dc.DrawPolygon(5, pts, 0, 0, wxODDEVEN_RULE);
        break;
    }
    default:
        break;
    }
}

}  // namespace VornholtWidgets
