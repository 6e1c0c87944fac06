/*
 * Keeps a wxTextCtrl readable on dark themes: its native background is made transparent, and
 * OnPaint, bound in the constructor, calls paintField to fill the client area opaque and draw a
 * white caret where caretX puts it. Enable and SetEditable keep editability and the native caret's
 * visibility in step. SetBackgroundColour and setCustomPaint pass the current choice to
 * showOwnLook. m_bCustomPaint records whether OnPaint is bound, so only setCustomPaint may bind or
 * unbind it afterwards.
 */
#include "widgets/controls/VornTextCtrl.h"

#include <functional>

#include <wx/dcclient.h>

#include "widgets/controls/VornNativeStyling.h"

namespace VornholtWidgets {

VornTextCtrl::VornTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : m_bCustomPaint(true), m_bReadOnly((style & wxTE_READONLY) != 0)
{
    Create(parent, id, value, pos, size, style, validator, name);
    Bind(wxEVT_PAINT, &VornTextCtrl::OnPaint, this);
    hideFieldCaret(this, !IsEditable());
}

VornTextCtrl::~VornTextCtrl() = default;

bool VornTextCtrl::Enable(bool enable)
{
    const bool before = IsEditable();
    if (!enable) {
        // Saving the style's read-only flag on disabling means a later Enable(true) leaves a
        // read-only field uneditable.
        m_bReadOnly = (GetWindowStyleFlag() & wxTE_READONLY) != 0;
        SetEditable(false);
    } else if (!m_bReadOnly) {
        SetEditable(true);
    }
    // True only when editability actually changed, so Enable(false) on an already read-only field
    // returns false.
    return IsEditable() != before;
}

void VornTextCtrl::SetEditable(bool editable)
{
    wxTextCtrl::SetEditable(editable);
    hideFieldCaret(this, !editable);
}

bool VornTextCtrl::SetBackgroundColour(const wxColour& colour)
{
    // Alpha 0 stops the native control painting its background; paintField fills it again with
    // alpha 255.
    const bool changed = wxWindow::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 0));
    showOwnLook(this, m_bCustomPaint);
    return changed;
}

void VornTextCtrl::setCustomPaint(bool on)
{
    // An unchanged setting returns early, so OnPaint is never bound twice or unbound when it is
    // not bound.
    if (on == m_bCustomPaint) return;
    m_bCustomPaint = on;
    if (on)
        Bind(wxEVT_PAINT, &VornTextCtrl::OnPaint, this);
    else
        Unbind(wxEVT_PAINT, &VornTextCtrl::OnPaint, this);
    showOwnLook(this, on);
}

int VornTextCtrl::caretX(long style, int clientX, int clientWidth, const wxString& text, long insertion,
                         const std::function<int(const wxString&)>& textWidth)
{
    // With 7-pixel characters, text "abc", insertion 1 and a 100-pixel field at x 0: right
    // alignment gives 100-2-14 = 84, centring (100-21)/2+7 = 46, and left alignment 1+7 = 8.
    if (insertion < 0) insertion = 0;
    if (insertion > static_cast<long>(text.length())) insertion = static_cast<long>(text.length());
    if (style & wxTE_RIGHT) return clientX + clientWidth - 2 - textWidth(text.Mid(insertion));
    if (style & wxTE_CENTRE) return clientX + (clientWidth - textWidth(text)) / 2 + textWidth(text.Left(insertion));
    return clientX + 1 + (insertion > 0 ? textWidth(text.Left(insertion)) : 0);
}

void VornTextCtrl::paintField(wxTextCtrl* field, bool caretOnlyWhenEditable)
{
    wxPaintDC dc(field);
    const wxColour bg = field->GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(bg.Red(), bg.Green(), bg.Blue(), 255)));
    const wxPoint origin = field->GetClientAreaOrigin();
    const wxSize size = field->GetClientSize();
    dc.DrawRectangle(origin.x, origin.y, size.x, size.y);
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    // A selection hides the caret.
    if ((field->IsEditable() || !caretOnlyWhenEditable) && from == to && field->HasFocus()) {
        dc.SetPen(*wxWHITE_PEN);
        dc.SetFont(field->GetFont());
        const int x = caretX(field->GetWindowStyleFlag(), origin.x, size.x, field->GetValue(),
                             field->GetInsertionPoint(), [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
        // The caret runs from y 2 down to the font's line height.
        dc.DrawLine(x, 2, x, dc.GetTextExtent("X").y);
    }
}

void VornTextCtrl::showOwnLook(wxTextCtrl* field, bool own)
{
    if (!field) return;
    const wxColour bg = field->GetBackgroundColour();
    // An invalid colour is passed when `own` is off or no background colour was set.
    setFieldLook(field, "inkwave-own-look", own && field->UseBgCol() ? bg : wxColour(), *wxWHITE);
}

void VornTextCtrl::OnPaint(wxPaintEvent& event)
{
    paintField(this, true);
    // Skip lets the toolkit's default handling run after this painting.
    event.Skip();
}

}  // namespace VornholtWidgets
