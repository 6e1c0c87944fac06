/*
 * Wraps one VornColorPanel in a dialog and keeps a colour history for the whole process in the
 * static m_history. Showing the dialog hands the history to the panel; hiding a shown dialog
 * records the panel's colour there. While the dialog is modal, losing activation ends it with
 * wxID_OK. A repeating 500 ms timer runs for the dialog's life, and its handler only skips the
 * event.
 */
#include "widgets/controls/VornColorCtrl.h"

#include <wx/sizer.h>

namespace VornholtWidgets {

ColorList VornColorCtrl::m_history;

ColorList VornColorCtrl::commonColors()
{
    return {ColorRGB(1, 1, 1), ColorRGB(0, 0, 0), ColorRGB(1, 0, 0), ColorRGB(0, 1, 0),
            ColorRGB(0, 0, 1), ColorRGB(1, 1, 0), ColorRGB(0, 1, 1), ColorRGB(1, 0, 1)};
}

void VornColorCtrl::recordColor(ColorList& history, const ColorRGB& rgb)
{
    // A colour equal to the newest entry is not added again. Reaching ten entries drops the
    // oldest, so nine remain.
    if (history.empty() || history.back() != rgb) history.push_back(rgb);
    if (history.size() >= 10) history.pop_front();
}

VornColorCtrl::VornColorCtrl(wxWindow* parent, std::shared_ptr<VornGraphicLayout> layout, bool continuous)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxWANTS_CHARS, "dialog"),
      m_timer(nullptr)
{
    m_panel = new VornColorPanel(this, layout, commonColors(), m_history, continuous);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_panel, 0, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
    Bind(wxEVT_ACTIVATE, &VornColorCtrl::OnActivate, this);
    m_timer = new wxTimer(this, wxID_ANY);
    m_timer->Start(500, wxTIMER_CONTINUOUS);
    Bind(wxEVT_TIMER, &VornColorCtrl::OnTimer, this, m_timer->GetId());
}

VornColorCtrl::~VornColorCtrl()
{
    // Closing a top-level window deactivates it after this body has run.
    Unbind(wxEVT_ACTIVATE, &VornColorCtrl::OnActivate, this);
    // The timer is owned by this dialog and is stopped before deletion so that no tick arrives for
    // a half-destroyed window.
    m_timer->Stop();
    delete m_timer;
}

void VornColorCtrl::setRGB(const ColorRGB& rgb) { m_panel->setRGB(rgb); }

const ColorRGB& VornColorCtrl::getRGB() const { return m_panel->getRGB(); }

void VornColorCtrl::setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& fieldBackground,
                                     const wxColour& fourth, const wxColour& fifth)
{
    m_panel->setGraphicLayout(text, label, fieldBackground, fourth, fifth);
}

bool VornColorCtrl::SetBackgroundColour(const wxColour& colour)
{
    m_panel->SetBackgroundColour(colour);
    return wxWindow::SetBackgroundColour(colour);
}

bool VornColorCtrl::Show(bool show)
{
    // Only a dialog that is actually shown records on hide, so repeated hides add nothing.
    if (show)
        m_panel->setHistory(m_history);
    else if (IsShown())
        recordColor(m_history, m_panel->getRGB());
    return wxDialog::Show(show);
}

void VornColorCtrl::OnActivate(wxActivateEvent& event)
{
    // Skip lets wx's own activation handling run too.
    if (!event.GetActive() && IsModal()) EndModal(wxID_OK);
    event.Skip();
}

void VornColorCtrl::OnTimer(wxTimerEvent& event) { event.Skip(); }

// Returns the window itself when it is null or top-level. Otherwise it returns the nearest
// top-level ancestor, or, when there is none, the outermost ancestor.
wxWindow* VornColorCtrl::getTopLevelParent(wxWindow* window)
{
    if (!window || window->IsTopLevel()) return window;
    wxWindow* outermost = window;
    for (wxWindow* w = window->GetParent(); w; w = w->GetParent()) {
        if (w->IsTopLevel()) return w;
        outermost = w;
    }
    return outermost;
}

}  // namespace VornholtWidgets
