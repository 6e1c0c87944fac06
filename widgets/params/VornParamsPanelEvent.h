#pragma once
// The command event between nested panels and list editors: a list editor
// posts it to itself to report a change inside its list on a later turn of
// the event loop.

#include <wx/event.h>

namespace VornholtWidgets {

class VornParamsPanelEvent : public wxCommandEvent {
public:
    enum Command { ParametersChanged = 1 };

    VornParamsPanelEvent(int command = ParametersChanged, wxEventType type = wxEVT_NULL, int id = 0);

    wxEvent* Clone() const override { return new VornParamsPanelEvent(*this); }

    int getCommand() const { return m_command; }
    const wxString& getText() const { return m_text; }
    void setText(const wxString& text) { m_text = text; }

private:
    int m_command;
    wxString m_text;
};

wxDECLARE_EVENT(VORN_PARAMS_PANEL_EVT, VornParamsPanelEvent);

}  // namespace VornholtWidgets
