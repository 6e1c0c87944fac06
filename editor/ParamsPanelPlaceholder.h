// PLACEHOLDER for the widget library's parameter panel (VornParamsPanel),
// with the part of its interface the editor window uses: it keeps the
// descriptors and values it is given and lists the parameter names. It goes
// away when the real panel is built.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "foundation/ParameterMap.h"

class wxStaticText;

namespace inkwave {

class ParamsPanelPlaceholder : public wxPanel
{
public:
    ParamsPanelPlaceholder(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name);

    void setDescriptors(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters);
    void setParameters(const ParameterMap& parameters) { m_parameters = parameters; }
    ParameterMap getParameters(bool) const { return m_parameters; }
    void setButtonCallback(std::function<void(const std::string&, void*)> callback) { m_buttonCallback = callback; }

    // Called after each committed edit.
    std::function<void()> m_paramsChangedCallback;

    // Stands for an edit made in the panel.
    void edit(const std::string& bind, const std::any& value);

private:
    ParameterMap m_parameters;
    std::function<void(const std::string&, void*)> m_buttonCallback;
    wxStaticText* m_text;
};

}  // namespace inkwave
