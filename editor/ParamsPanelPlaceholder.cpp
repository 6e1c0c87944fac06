/*
 * Keeps a copy of the parameter values it is given and shows the names of the given descriptors as
 * one label, one name per line; edit() changes a stored value and then calls the change callback,
 * as a committed edit in a real panel would.
 */
#include "editor/ParamsPanelPlaceholder.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace inkwave {

ParamsPanelPlaceholder::ParamsPanelPlaceholder(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                               const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    sizer->Add(m_text, 0, wxALL, 4);
    SetSizer(sizer);
}

void ParamsPanelPlaceholder::setDescriptors(const std::vector<ParameterMap>& descriptors,
                                            const ParameterMap& parameters)
{
    m_parameters = parameters;
    wxString names;
    for (const ParameterMap& d : descriptors) {
        std::string name;
        // A descriptor without a "name" entry adds no line.
        if (nk::get_param("name", d, name)) names += wxString::FromUTF8(name.c_str()) + "\n";
    }
    m_text->SetLabel(names);
    GetSizer()->Fit(this);
    // The panel's minimum becomes its fitted size, so a sizer cannot shrink it below the list of
    // names.
    SetMinSize(GetSize());
}

void ParamsPanelPlaceholder::edit(const std::string& bind, const std::any& value)
{
    m_parameters[bind] = value;
    if (m_paramsChangedCallback) m_paramsChangedCallback();
}

}  // namespace inkwave
