/*
 * Draws a flat progress bar on a panel that paints its whole client area itself. setValue caps the
 * value at the range and asks for a repaint. OnPaint clears the background, insets the client
 * rectangle by one pixel and fills a slightly rounded bar whose length comes from filledLength:
 * from the left, or up from the bottom when vertical. When enabled, the percentage from
 * percentShown is centred on the filled part, but only if it fits inside it.
 */
#include "widgets/controls/VornGauge.h"

#include <cmath>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/graphics.h>

namespace VornholtWidgets {

VornGauge::VornGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos, const wxSize& size, long style,
                     const wxValidator&, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name),
      m_iValue(0),
      m_iRange(range),
      m_iVertical((style & wxGA_VERTICAL) ? 1 : 0),
      m_colour(255, 255, 255),
      m_bShowPercentage(false)
{
    // Paint style lets the buffered paint DC in OnPaint draw everything, background included,
    // without a separate erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VornGauge::OnPaint, this);
    // It only shows progress: no stop for Tab, which would show nothing.
    m_container.DisableSelfFocus();
}

VornGauge::~VornGauge() = default;

void VornGauge::setValue(int value)
{
    // Only the top is capped: a negative value stays as it is, and filledLength turns it into an
    // empty bar.
    m_iValue = value < m_iRange ? value : m_iRange;
    Refresh(true);
}

namespace {

float fractionOf(int value, int range) { return static_cast<float>(value) / static_cast<float>(range); }

}  // namespace

int VornGauge::filledLength(int value, int range, int length)
{
    const float f = fractionOf(value, range);
    // Range 0 with value 0 gives 0/0, a NaN fraction, which must return before any comparison or
    // int cast.
    if (std::isnan(f)) return 0;
    const float x = f * static_cast<float>(length);
    // Catches full and over-full bars, and the +infinity that a positive value over range 0 gives.
    if (!(x < static_cast<float>(length))) return length;
    if (x <= 0.0f) return 0;
    float whole = std::floor(x);
    // Rounds half up: value 1 of range 8 on 100 pixels is 12.5, so 13 are filled; 1 of 3 is 33.3,
    // so 33.
    if (x - whole >= 0.5f) whole += 1.0f;
    const int filled = static_cast<int>(whole);
    return filled > length ? length : filled;
}

int VornGauge::percentShown(int value, int range)
{
    const float f = fractionOf(value, range);
    // A NaN fraction also lands here because the comparison is false, and a full bar shows no
    // text.
    if (!(f < 1.0f)) return -1;
    const float percent = f * 100.0f;
    return percent <= -100.0f ? -100 : static_cast<int>(percent);
}

void VornGauge::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    const wxPoint origin = GetClientAreaOrigin();
    const wxSize client = GetClientSize();
    wxRect bar(origin, client);
    bar.Deflate(1);
    const int length = m_iVertical ? bar.height : bar.width;
    const int filled = filledLength(m_iValue, m_iRange, length);
    if (m_iVertical) {
        // Vertical bars grow upward: with height 98 and 30 filled, the bar starts 68 pixels lower.
        bar.y += bar.height - filled;
        bar.height = filled;
    } else {
        bar.width = filled;
    }

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(GetBackgroundColour()));
        gc->DrawRectangle(origin.x, origin.y, client.x, client.y);
        gc->SetBrush(wxBrush(m_colour));
        gc->DrawRoundedRectangle(bar.x, bar.y, bar.width, bar.height, 1.5);
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(origin.x, origin.y, client.x, client.y);
        dc.SetBrush(wxBrush(m_colour));
        dc.DrawRoundedRectangle(bar, 1.5);
    }

    const int percent = percentShown(m_iValue, m_iRange);
    if (percent < 0 || !m_bShowPercentage) return;
    const wxString text = wxString::Format("%i%%", percent);
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    // The text must fit the filled part along the bar and the client area across it; otherwise
    // nothing is written.
    const bool fits = m_iVertical ? (extent.x <= client.x && extent.y <= bar.height)
                                  : (extent.x <= bar.width && extent.y <= client.y);
    if (!fits) return;
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(text, bar.x + bar.width / 2 - extent.x / 2, bar.y + bar.height / 2 - extent.y / 2);
}

}  // namespace VornholtWidgets
