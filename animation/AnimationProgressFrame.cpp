#include "animation/AnimationProgressFrame.h"

#include <algorithm>

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "widgets/controls/VornGauge.h"
#include "widgets/dialogs/HandlerGuard.h"

namespace {

// "12.3%" with the decimal separator of the catalogue's language ("12,3%" in
// German): the process's own number locale is the C one in the host.
wxString percentText(float percent)
{
    wxString text = wxString::Format("%.1f", percent);
    text.Replace(".", wxGETTEXT_IN_CONTEXT("decimal separator", "."));
    return text + "%";
}

}  // namespace

AnimationProgressFrame::AnimationProgressFrame(wxWindow* parent, std::function<void()> stop)
    : AnimationProgressFrameGUI(parent, wxID_ANY, "Animation Progress"), m_stop(std::move(stop))
{
    {
        wxLogNull quiet;  // the icon is a nicety; a missing file is no error
        wxIcon icon;
        if (icon.LoadFile("Icons/toolEx.png", wxBITMAP_TYPE_PNG)) SetIcon(icon);
    }
    m_gauge->SetBackgroundColour(GetBackgroundColour().ChangeLightness(50));
    m_gauge->setGaugeColor(wxColour(60, 170, 60));
    m_gauge->showPercentage(true);
    Bind(wxEVT_CHAR_HOOK, &AnimationProgressFrame::onCharHook, this);
    Hide();
}

AnimationProgressFrame::~AnimationProgressFrame()
{
    Unbind(wxEVT_CHAR_HOOK, &AnimationProgressFrame::onCharHook, this);
    m_stop = nullptr;
}

void AnimationProgressFrame::updateProgress(float percent, const wxString& text)
{
    const int value = static_cast<int>(std::min(std::max(percent, 0.0f), 100.0f) * 10.0f);
    m_gauge->setValue(value);
    const wxString shown = percentText(percent);
    m_status->SetLabel(text.empty() ? shown : text + ": " + shown);
}

void AnimationProgressFrame::updatePreview(int width, int height)
{
    m_preview->SetBitmap(wxNullBitmap);
    const wxSize size(width, height);
    m_preview->SetSize(size);
    m_preview->SetMinSize(size);
    m_preview->SetMaxSize(size);
    Layout();
    GetSizer()->Fit(this);
}

void AnimationProgressFrame::updatePreview(const wxBitmap& bitmap)
{
    const wxSize size = bitmap.GetSize();
    m_preview->SetSize(size);
    m_preview->SetMinSize(size);
    m_preview->SetMaxSize(size);
    m_preview->SetBitmap(bitmap);
}

int AnimationProgressFrame::gaugeValue() const { return m_gauge->getValue(); }

wxString AnimationProgressFrame::statusText() const { return m_status->GetLabel(); }

wxSize AnimationProgressFrame::previewSize() const { return m_preview->GetSize(); }

void AnimationProgressFrame::OnClose(wxCloseEvent&)
{
    // The close box is Cancel: a hidden export could be neither seen nor
    // stopped. The window is kept for the next run.
    Hide();
    cancel();
}

void AnimationProgressFrame::OnStop(wxCommandEvent& event)
{
    cancel();
    event.Skip();
}

void AnimationProgressFrame::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    cancel();
}

void AnimationProgressFrame::cancel()
{
    inkwave::guarded("animation progress: cancel", [this] {
        if (m_stop) m_stop();
    });
}
