/*
 * Dialog logic for the output resolution. The fields are filled from the parameter map or from the
 * view's size. Typing a whole positive number into one field sets the other from the view's
 * aspect, and getParameters reads everything back into a copy of the map. The fields are set with
 * ChangeValue, which raises no text event, so one field following another never starts the reverse
 * follow. The UI-update handlers enable both fields and the constrain box only while "Use
 * viewport" is off.
 */
#include "editor/ResolutionDlg.h"

#include <climits>
#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include "engine/HostApp.h"

namespace inkwave {

namespace {

// The text as a number when the whole text is one.
bool wholeNumber(const wxString& text, long& value) { return text.ToLong(&value, 10); }

// Leading digits as the C library reads them, 0 when there are none; kept
// inside int.
int leadingNumber(const wxString& text)
{
    // strtoll skips leading blanks, takes a sign and stops at the first non-digit: "640px" gives
    // 640 and "px" gives 0; a text out of range saturates and is then clamped to int here.
    const long long v = std::strtoll(text.utf8_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool positiveViewSize(int width, int height) { return width > 0 && height > 0; }

}  // namespace

bool heightForWidth(int width, int viewWidth, int viewHeight, int& height)
{
    if (!positiveViewSize(viewWidth, viewHeight)) return false;
    const float aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    // Truncated toward zero: a 200×100 view has aspect 2, so width 301 gives height 150.
    height = static_cast<int>(static_cast<float>(width) / aspect);
    return true;
}

bool widthForHeight(int height, int viewWidth, int viewHeight, int& width)
{
    if (!positiveViewSize(viewWidth, viewHeight)) return false;
    const float aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    // With the same 200×100 view, height 75 gives width 150.
    width = static_cast<int>(static_cast<float>(height) * aspect);
    return true;
}

bool ResolutionDlg::hostViewSize(int& width, int& height) { return hostApp().viewSize(width, height); }

ResolutionDlg::ResolutionDlg(wxWindow* parent, const ParameterMap& params, ViewSize viewSize)
    : ResolutionDlgBase(parent, wxID_ANY, _("Resolution")), m_params(params), m_viewSize(std::move(viewSize))
{
    const auto x = m_params.find("resolution_x");
    const auto y = m_params.find("resolution_y");
    // A key that is missing, or that holds something other than an int, gives null, and either
    // null makes both fields fall back to the view's size.
    const int* width = x != m_params.end() ? std::any_cast<int>(&x->second) : nullptr;
    const int* height = y != m_params.end() ? std::any_cast<int>(&y->second) : nullptr;
    if (width && height) {
        m_widthText->ChangeValue(wxString::Format("%i", *width));
        m_heightText->ChangeValue(wxString::Format("%i", *height));
    } else {
        setDefaultResolution();
    }
    bool constrain = true, useViewport = true;
    // Both flags stay true unless get_param takes a value from the map.
    nk::get_param("resolution_constrain_proportions", m_params, constrain);
    nk::get_param("resolution_use_viewport", m_params, useViewport);
    m_constrainCheckBox->SetValue(constrain);
    m_useViewportCheckBox->SetValue(useViewport);

    // ChangeValue raised no event, so a text event is made by hand; it runs the width handler once
    // and sets the height from the view's aspect.
    wxCommandEvent follow(wxEVT_TEXT, m_widthText->GetId());
    follow.SetString(m_widthText->GetValue());
    OnWidthText(follow);
}

void ResolutionDlg::setDefaultResolution()
{
    int w = 0, h = 0;
    // No callback, or one that answers false, leaves 0 × 0.
    if (m_viewSize && !m_viewSize(w, h)) w = h = 0;
    m_widthText->ChangeValue(wxString::Format("%i", w));
    m_heightText->ChangeValue(wxString::Format("%i", h));
    m_params["resolution_x"] = w;
    m_params["resolution_y"] = h;
}

ParameterMap ResolutionDlg::getParameters() const
{
    ParameterMap out = m_params;
    // These are read with leadingNumber, not wholeNumber, so any text yields a number: "abc"
    // stores 0.
    out["resolution_x"] = leadingNumber(m_widthText->GetValue());
    out["resolution_y"] = leadingNumber(m_heightText->GetValue());
    out["resolution_constrain_proportions"] = m_constrainCheckBox->GetValue();
    out["resolution_use_viewport"] = m_useViewportCheckBox->GetValue();
    return out;
}

void ResolutionDlg::follow(const wxString& text, bool fromWidth)
{
    guarded("ResolutionDlg size", [&] {
        long typed = 0;
        int vw = 0, vh = 0, other = 0;
        // Nothing changes unless the whole text is a number from 1 to INT_MAX and the view answers
        // with its size; long may be wider than int, hence the upper check.
        if (!wholeNumber(text, typed) || typed <= 0 || typed > INT_MAX || !m_viewSize || !m_viewSize(vw, vh)) return;
        const bool made = fromWidth ? heightForWidth(static_cast<int>(typed), vw, vh, other)
                                    : widthForHeight(static_cast<int>(typed), vw, vh, other);
        // The result is written only when the view has area; otherwise the other field keeps its
        // text.
        if (made) (fromWidth ? m_heightText : m_widthText)->ChangeValue(wxString::Format("%i", other));
    });
}

void ResolutionDlg::OnWidthText(wxCommandEvent& event)
{
    // Skip lets the event go on to any further handlers as well.
    event.Skip();
    follow(event.GetString(), true);
}

void ResolutionDlg::OnHeightText(wxCommandEvent& event)
{
    event.Skip();
    follow(event.GetString(), false);
}

void ResolutionDlg::OnConstrainProportions(wxCommandEvent& event)
{
    event.Skip();
    // Unchecking changes nothing. Checking sets the height again from the current width, through
    // the same path as typing.
    if (!m_constrainCheckBox->GetValue()) return;
    wxCommandEvent follow(wxEVT_TEXT, m_widthText->GetId());
    follow.SetString(m_widthText->GetValue());
    OnWidthText(follow);
}

void ResolutionDlg::OnUseViewport(wxCommandEvent& event)
{
    event.Skip();
    guarded("ResolutionDlg viewport", [&] {
        // Turning the viewport off resets both fields to the view's size; turning it on leaves
        // them as they are.
        if (!m_useViewportCheckBox->GetValue()) setDefaultResolution();
    });
}

void ResolutionDlg::enableWhenNotViewport(wxUpdateUIEvent& event) { event.Enable(!m_useViewportCheckBox->GetValue()); }

// The same rule serves both fields and the constrain box. The viewport box has no update handler,
// so it stays enabled.
void ResolutionDlg::OnWidthUpdateUI(wxUpdateUIEvent& event) { enableWhenNotViewport(event); }
void ResolutionDlg::OnHeightUpdateUI(wxUpdateUIEvent& event) { enableWhenNotViewport(event); }
void ResolutionDlg::OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) { enableWhenNotViewport(event); }

}  // namespace inkwave
