/*
 * Draws a thin scroll bar and keeps it in step with a target window. When the target is a
 * wxScrollHelperBase, its native bars are hidden, and its size and scroll events (and optionally
 * its paints) make the bar re-read the view start, pixels per unit and virtual size. The static
 * layoutThumb turns a content position and range into thumb pixels plus a ratio of content pixels
 * per pixel of travel. shiftThumb runs the other way, from a dragged or paged thumb back to a
 * Scroll call and m_scrollCallback. The mouse handlers share the drag state, press origin and
 * hover flag, which OnPaint reads for the thumb's opacity. Without a target, the owner must call
 * updateScroll(position, range) before any thumb shows.
 */
#include "widgets/controls/VornScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/scrolwin.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace VornholtWidgets {

// A negative radius means none is set: OnPaint then uses a quarter of the thumb's smaller side.
double VornScrollBar::m_dDefaultCornersRadius = -1.0;

namespace {

// Converts to int without undefined behaviour: NaN and infinities give 0, values beyond int's
// range give its limits, and everything else truncates toward zero (for example -2.7 gives -2).
int truncated(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Hides the target's own bars. On GTK, wx's "never" asks the scrolled
// window to size its content to the visible area, so nothing could scroll
// and a sizer squeezes the content into view; GTK's "external" policy hides
// the bars and keeps the scrolling. GTK is the one wx already loaded.
void hideNativeBars(wxWindow* target, wxScrollHelperBase& scrolled)
{
    scrolled.ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
#ifdef __WXGTK__
    typedef unsigned long (*GetType)();
    typedef int (*IsA)(void*, unsigned long);
    typedef void (*SetPolicy)(void*, int, int);
    // Resolved once per process from the libraries already loaded; if any symbol is missing, only
    // wx's own setting takes effect.
    static const auto scrolledType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
    static const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto setPolicy = reinterpret_cast<SetPolicy>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_policy"));
    constexpr int kPolicyExternal = 3;  // GTK_POLICY_EXTERNAL
    void* widget = target->GetHandle();
    // The policy call is made only on a real GtkScrolledWindow; any other kind of native handle is
    // left alone.
    if (widget && scrolledType && isA && setPolicy && isA(widget, scrolledType()))
        setPolicy(widget, kPolicyExternal, kPolicyExternal);
#else
    (void)target;
#endif
}

}  // namespace

// Example: track 200, inset 0, range 300, position 150. Length is max(40, -100) = 40, travel is
// 160, ratio is 300 / 160 = 1.875, start is 150 / 1.875 = 80, and end is min(200, 120) - 1 = 119.
// A small range gives a long thumb: with track 200 and range 50, length is 150 and ratio is 1.
void VornScrollBar::layoutThumb(int track, int inset, int position, int range, Thumb& thumb)
{
    thumb.track = track;
    thumb.range = range;
    // With nothing to scroll, start equals end, so no thumb is drawn and no press can hit it;
    // ratio keeps its previous value.
    if (range < 1) {
        thumb.start = thumb.end = 0;
        return;
    }
    const int length = std::max(40, track - range);
    const int travel = track - length;
    // This is reachable only when the track is 40 pixels or less, because a thumb longer than 40
    // leaves exactly `range` pixels of travel.
    if (travel <= 0) {
        thumb.ratio = 0.0;
        thumb.start = inset;
        thumb.end = std::max(inset + 1, track - inset) - 1;
        return;
    }
    thumb.ratio = static_cast<double>(range) / travel;
    thumb.start = truncated(position / thumb.ratio) + inset;
    // end is the thumb's last pixel, cut off at the far inset.
    thumb.end = std::min(track - inset, thumb.start + length) - 1;
}

// Example: base 80, offset 100, length 40, limit 200. A start of 180 would end at 220, so it is
// pulled back by 20 to 160. A length larger than limit makes the result negative.
int VornScrollBar::shiftedStart(int offset, int base, int length, int limit)
{
    int start = std::max(0, base + offset);
    if (start + length > limit) start -= start + length - limit;
    return start;
}

VornScrollBar::VornScrollBar(wxWindow* parent, Orientation orientation, wxWindow* target, bool followTargetPaint,
                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style, name),
      m_orientation(orientation),
      m_target(target),
      m_bFollowTargetPaint(followTargetPaint),
      m_iViewStart(0),
      m_iVirtualWidth(0),
      m_iVirtualHeight(0),
      m_bHovered(false),
      m_iDragState(0),
      m_iDragOrigin(0),
      m_iDragThumbStart(0),
      m_thumbColour(40, 40, 40),
      m_trackColour(60, 60, 60),
      m_bLegacyDrawing(false),
      m_iInset(0)
{
    // Size and scroll-window events are bound on any target, but updateScroll acts only for a
    // scroll helper target.
    if (m_target) {
        if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(m_target)) {
            hideNativeBars(m_target, *scrolled);
            // The paint handler is bound on the content window, because that is where scrolled
            // content repaints.
            if (m_bFollowTargetPaint) contentWindow()->Bind(wxEVT_PAINT, &VornScrollBar::OnTargetPaint, this);
        }
        m_target->Bind(wxEVT_SIZE, &VornScrollBar::OnTargetChanged, this);
        // Each scroll-window event type needs its own Bind. All of them go to OnTargetChanged,
        // which skips them on so the target still scrolls.
        for (wxEventType type : {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                                 wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_TOP,
                                 wxEVT_SCROLLWIN_BOTTOM})
            m_target->Bind(wxEventTypeTag<wxScrollWinEvent>(type), &VornScrollBar::OnTargetChanged, this);
    }
    int major = 0;
    wxGetOsVersion(&major);
    // Windows with a major version from 1 to 5 draws without a graphics context and blends its
    // colours by hand; a major version of 0 (unknown) does not count.
    m_bLegacyDrawing = major < 6 && major > 0 && wxGetOsVersion() == wxOS_WINDOWS_NT;
    // OnPaint clears and paints the whole area itself, so wx does no background erase of its own.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VornScrollBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &VornScrollBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &VornScrollBar::OnLeftUp, this);
    Bind(wxEVT_MOTION, &VornScrollBar::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &VornScrollBar::OnCaptureLost, this);
    Bind(wxEVT_MOUSEWHEEL, &VornScrollBar::OnWheel, this);
    Bind(wxEVT_ENTER_WINDOW, &VornScrollBar::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &VornScrollBar::OnLeave, this);
}

VornScrollBar::~VornScrollBar()
{
    // A drag still in progress holds the mouse capture, so it is given back before the window
    // goes.
    if (HasCapture()) ReleaseMouse();
}

wxWindow* VornScrollBar::contentWindow() const
{
    // This is the window that holds the virtual size: the helper's target window when it has one,
    // otherwise the target itself.
    auto* scrolled = dynamic_cast<wxScrollHelperBase*>(m_target);
    wxWindow* content = scrolled ? scrolled->GetTargetWindow() : nullptr;
    return content ? content : m_target;
}

void VornScrollBar::setColors(const wxColour& thumb, const wxColour& track)
{
    m_thumbColour = thumb;
    m_trackColour = track;
}

void VornScrollBar::setSpinStep(int step)
{
    // A positive step sets a 5-pixel inset at the ends; a step of 0 or less leaves the inset as it
    // was. The step itself is not stored.
    if (step > 0) m_iInset = 5;
}

int VornScrollBar::getScrollBarSize() const
{
    const wxSize size = GetClientSize();
    // The inset is taken off both ends only for a vertical bar; a horizontal bar uses its full
    // width.
    return m_orientation == Vertical ? size.y - 2 * m_iInset : size.x;
}

void VornScrollBar::updateScroll(int position, int range)
{
    // Ends with a repaint, since start, end and ratio may all have changed.
    layoutThumb(getScrollBarSize(), m_iInset, position, range, m_thumb);
    Refresh(true);
}

void VornScrollBar::updateScroll()
{
    auto* scrolled = dynamic_cast<wxScrollHelperBase*>(m_target);
    if (!scrolled) return;
    // The view start is in scroll units; multiplied by the pixels per unit, it becomes the pixel
    // position that layoutThumb expects.
    int vx = 0, vy = 0, ppx = 0, ppy = 0;
    scrolled->GetViewStart(&vx, &vy);
    scrolled->GetScrollPixelsPerUnit(&ppx, &ppy);
    const wxSize virtualSize = contentWindow()->GetVirtualSize();
    // Cached so that OnPaint can tell whether the target moved or resized without sending an
    // event.
    m_iViewStart = m_orientation == Vertical ? vy : vx;
    m_iVirtualWidth = virtualSize.x;
    m_iVirtualHeight = virtualSize.y;
    const wxSize full = m_target->GetSize();
    // The range is the part of the content that does not fit, measured against the target's full
    // size. Example: virtual height 1000, target height 400 and a view start of 10 units of 20
    // pixels give range 600 and position 200.
    const int range = m_orientation == Vertical ? virtualSize.y - full.y : virtualSize.x - full.x;
    updateScroll(m_iViewStart * (m_orientation == Vertical ? ppy : ppx), range);
}

void VornScrollBar::getThumbRect(wxRect& rect) const
{
    // The rectangle spans end - start pixels along the axis and the client's thickness less one
    // across it.
    const wxPoint origin = GetClientAreaOrigin();
    const wxSize size = GetClientSize();
    if (m_orientation == Horizontal)
        rect = wxRect(m_thumb.start, origin.y, m_thumb.end - m_thumb.start, size.y - 1);
    else
        rect = wxRect(origin.x, m_thumb.start, size.x - 1, m_thumb.end - m_thumb.start);
}

void VornScrollBar::shiftThumb(int offset, int base)
{
    const int length = m_thumb.end - m_thumb.start;
    const wxSize size = GetClientSize();
    // A vertical bar is limited to one pixel short of its height; a horizontal one is limited by
    // its full width.
    const int limit = m_orientation == Vertical ? size.y - 1 : size.x;
    m_thumb.start = shiftedStart(offset, base, length, limit);
    m_thumb.end = m_thumb.start + length;
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(m_target)) {
        int vx = 0, vy = 0, ppx = 0, ppy = 0;
        scrolled->GetViewStart(&vx, &vy);
        scrolled->GetScrollPixelsPerUnit(&ppx, &ppy);
        const int perUnit = m_orientation == Vertical ? ppy : ppx;
        // A target without a scroll rate along the axis cannot be scrolled.
        if (perUnit > 0) {
            // Thumb pixels become content pixels through the ratio, then scroll units, rounded up.
            // Example: start 80, ratio 1.875 and 20 pixels per unit give 80 / 20 * 1.875 = 7.5,
            // which scrolls to unit 8.
            const int start = truncated(std::ceil(static_cast<double>(m_thumb.start) / perUnit * m_thumb.ratio));
            if (m_orientation == Vertical)
                scrolled->Scroll(vx, start);
            else
                scrolled->Scroll(start, vy);
        }
    }
    // The callback gets start * ratio truncated, which is 150 for the example above. It runs with
    // or without a target.
    if (m_scrollCallback) m_scrollCallback(truncated(m_thumb.start * m_thumb.ratio));
    // A bar that follows the target's paint is redrawn from OnTargetPaint. Otherwise it paints
    // now, and Update makes the move visible during a drag.
    if (!m_bFollowTargetPaint) {
        Refresh(true);
        Update();
    }
}

int VornScrollBar::thumbAlpha() const
{
    // The thumb is fully opaque while a visible thumb is hovered or while dragging; otherwise its
    // alpha is 100 of 255. The track shares this alpha.
    return ((m_bHovered && m_thumb.start != m_thumb.end) || m_iDragState == 1) ? 255 : 100;
}

void VornScrollBar::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Without a target, only a changed bar size needs a new layout. The content position is
    // rebuilt from start * ratio, so the thumb keeps its place in the content.
    if (!m_target) {
        if (getScrollBarSize() != m_thumb.track)
            layoutThumb(getScrollBarSize(), m_iInset, truncated(m_thumb.start * m_thumb.ratio), m_thumb.range,
                        m_thumb);
    } else if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(m_target)) {
        int vx = 0, vy = 0;
        scrolled->GetViewStart(&vx, &vy);
        const wxSize virtualSize = contentWindow()->GetVirtualSize();
        // Catches scrolling or content growth that came without a bound event; updateScroll
        // re-lays the thumb before it is drawn below.
        if ((m_orientation == Vertical ? vy : vx) != m_iViewStart || virtualSize.x != m_iVirtualWidth ||
            virtualSize.y != m_iVirtualHeight)
            updateScroll();
    }
    wxRect thumbRect;
    getThumbRect(thumbRect);
    const int alpha = thumbAlpha();
    wxColour thumbFill(m_thumbColour.Red(), m_thumbColour.Green(), m_thumbColour.Blue(), alpha);
    wxColour trackFill(m_trackColour.Red(), m_trackColour.Green(), m_trackColour.Blue(), alpha);
    // The legacy path mixes each colour into the background by alpha, since its plain DC drawing
    // takes no alpha. Example: alpha 100 keeps about 39% of the colour.
    if (m_bLegacyDrawing) {
        const wxColour bg = GetBackgroundColour();
        auto blend = [&](const wxColour& c) {
            return wxColour(wxColour::AlphaBlend(c.Red(), bg.Red(), alpha / 255.0),
                            wxColour::AlphaBlend(c.Green(), bg.Green(), alpha / 255.0),
                            wxColour::AlphaBlend(c.Blue(), bg.Blue(), alpha / 255.0));
        };
        thumbFill = blend(m_thumbColour);
        trackFill = blend(m_trackColour);
    }
    // The bar paints its whole area: first its background.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();

    const wxPoint o = GetClientAreaOrigin();
    const wxSize s = GetClientSize();
    double tx, ty, tw, th;
    // The track is a 2-pixel line centred across the bar. It is shortened by the inset at its
    // start, and at both ends when horizontal.
    if (m_orientation == Horizontal) {
        tx = o.x + m_iInset;
        ty = o.y + (s.y - 1) / 2 - 1;
        tw = s.x - 2 * m_iInset;
        th = 2;
    } else {
        tx = o.x + (s.x - 1) / 2 - 1;
        ty = o.y + m_iInset;
        tw = 2;
        th = s.y - m_iInset;
    }
    // Example: a 10 by 40 thumb with no default radius gets corners of 2.5 pixels.
    const double radius = m_dDefaultCornersRadius >= 0 ? m_dDefaultCornersRadius
                                                       : std::min(thumbRect.width, thumbRect.height) / 4.0;
    const double thumbWidth = thumbRect.width - (m_orientation == Horizontal ? 1 : 0);
    // No graphics context is tried in legacy mode; if Create fails otherwise, the DC branch below
    // draws the same shapes.
    std::unique_ptr<wxGraphicsContext> gc(m_bLegacyDrawing ? nullptr : wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(trackFill));
        gc->DrawRectangle(tx, ty, tw, th);
        // A thumb with start == end is not drawn, which leaves only the track.
        if (m_thumb.start != m_thumb.end) {
            gc->SetBrush(wxBrush(thumbFill));
            gc->DrawRoundedRectangle(thumbRect.x, thumbRect.y, thumbWidth, thumbRect.height, radius);
        }
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(trackFill));
        dc.DrawRectangle(static_cast<int>(tx), static_cast<int>(ty), static_cast<int>(tw), static_cast<int>(th));
        if (m_thumb.start != m_thumb.end) {
            dc.SetBrush(wxBrush(thumbFill));
            dc.DrawRoundedRectangle(thumbRect.x, thumbRect.y, static_cast<int>(thumbWidth), thumbRect.height, radius);
        }
    }
}

void VornScrollBar::OnTargetPaint(wxPaintEvent& event)
{
    // Deferred so the bar repaints after the target's paint has run; Skip lets the target paint
    // itself.
    CallAfter([this] { Refresh(true); });
    event.Skip();
}

void VornScrollBar::OnTargetChanged(wxEvent& event)
{
    // Skip keeps the target's own handling, so it still resizes and scrolls.
    updateScroll();
    event.Skip();
}

void VornScrollBar::OnLeftDown(wxMouseEvent& event)
{
    wxRect r;
    getThumbRect(r);
    const int c = along(event.GetPosition());
    const int start = m_orientation == Vertical ? r.y : r.x;
    const int length = m_orientation == Vertical ? r.height : r.width;
    // Only a press on the thumb, end pixel included, starts a drag; a press on the track is
    // handled on release.
    if (c >= start && c <= start + length - 1) {
        m_iDragState = 1;
        m_iDragOrigin = c;
        m_iDragThumbStart = m_thumb.start;
        // Capture keeps motion and release events arriving while the pointer is outside the bar.
        if (!HasCapture()) CaptureMouse();
    }
    event.Skip();
}

void VornScrollBar::OnMotion(wxMouseEvent& event)
{
    // The offset is always measured from the press point and applied to the thumb's start at the
    // press, so rounding does not build up across moves.
    if (m_iDragState == 1) shiftThumb(along(event.GetPosition()) - m_iDragOrigin, m_iDragThumbStart);
    event.Skip();
}

void VornScrollBar::OnLeftUp(wxMouseEvent& event)
{
    // A release after a drag only ends it, because the thumb was already moved during motion.
    if (m_iDragState == 1) {
        if (HasCapture()) ReleaseMouse();
        m_iDragState = 0;
        Refresh(true);
    } else {
        // A click on the track pages by one thumb length toward the pointer: forward when the
        // thumb starts before the pointer, back otherwise.
        const int length = m_thumb.end - m_thumb.start;
        if (m_thumb.start < along(event.GetPosition()))
            shiftThumb(length, m_thumb.start);
        else
            shiftThumb(-length, m_thumb.start);
    }
    event.Skip();
}

void VornScrollBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Ends a drag when another window takes the mouse, so the thumb drops back from full opacity.
    m_iDragState = 0;
    Refresh(true);
}

// The wheel event is left unhandled for other handlers.
void VornScrollBar::OnWheel(wxMouseEvent& event) { event.Skip(); }

void VornScrollBar::OnEnter(wxMouseEvent& event)
{
    // Hovering changes the thumb's alpha, so entering and leaving both repaint.
    m_bHovered = true;
    Refresh(true);
    event.Skip();
}

void VornScrollBar::OnLeave(wxMouseEvent& event)
{
    m_bHovered = false;
    Refresh(true);
    event.Skip();
}

}  // namespace VornholtWidgets
