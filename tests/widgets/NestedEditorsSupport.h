#pragma once
// Descriptors of nested maps for the tests of the nested editors, and a
// driver that acts inside a modal dialog's own event loop.

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "foundation/ParameterMap.h"
#include "support/WxTestSupport.h"

namespace widgets_test {

inline ParameterMap plainDescriptor(const char* bind, const char* type, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = wxString::FromUTF8(bind).ToStdWstring();
    if (def.has_value()) d["default"] = def;
    return d;
}

inline ParameterMap mapDescriptor(const char* bind, const std::wstring& name, const std::vector<ParameterMap>& subs,
                                  const char* style)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string("parameter_map");
    d["name"] = name;
    d["parameter_map"] = subs;
    if (style) d["parameter_map_style"] = std::string(style);
    return d;
}

// Commits a text as Enter in the field would.
inline void commit(wxTextCtrl* field, const wxString& text)
{
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
}

// True while the dialog runs modally and is on the screen: a step that
// closes it earlier races its own map notification (see isMapped).
inline bool modalOnScreen(wxDialog* dialog)
{
    return dialog && dialog->IsModal() && inkwave_test::isMapped(dialog);
}

// Runs the steps one after another from a timer while a modal loop runs:
// each step is called until it answers true, then the next one. The steps
// run inside the dialog's own loop, as a user's actions would.
class ModalSteps : public wxTimer {
public:
    explicit ModalSteps(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) { Start(40); }
    void Notify() override
    {
        if (m_busy) return;
        m_busy = true;
        while (m_next < m_steps.size() && m_steps[m_next]()) ++m_next;
        if (m_next == m_steps.size()) Stop();
        m_busy = false;
    }
    bool done() const { return m_next == m_steps.size(); }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
};

}  // namespace widgets_test
