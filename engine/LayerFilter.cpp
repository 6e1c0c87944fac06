/*
 * Extends the base layer's parameter descriptors with one boolean, "affect_previous_only" (default
 * false), and reads it back. The descriptor list is built lazily on the first
 * getParameterDescriptors call, and the constructor makes that call to fill m_parameters with
 * defaults. So the first LayerFilter constructed builds the list, and every instance shares it.
 */
#include "engine/LayerFilter.h"

#include <string>

#include <wx/string.h>
#include <wx/translation.h>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"

namespace inkwave {

// Shared by every LayerFilter; it stays empty until the first getParameterDescriptors call.
std::vector<ParameterMap> LayerFilter::m_parameterDescriptors;

LayerFilter::LayerFilter(int id) : Layer(id) {
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerFilter::getParameterDescriptors()), false,
                    true);
}

std::vector<ParameterMap>& LayerFilter::getParameterDescriptors() {
    // Built once: the base descriptors are copied and the name is translated at that moment, so a
    // later language change does not reach it.
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = Layer::getParameterDescriptors();
        ParameterMap affect;
        affect["name"] = std::string(wxGetTranslation(wxString::FromUTF8("Affect previous only")).utf8_str());
        affect["bind"] = std::string("affect_previous_only");
        affect["type"] = std::string("bool");
        affect["default"] = false;
        m_parameterDescriptors.push_back(affect);
    }
    return m_parameterDescriptors;
}

bool LayerFilter::affectPreviousOnly() const {
    // Starts false, so the result is false whenever get_param does not set it.
    bool affect = false;
    nk::get_param("affect_previous_only", m_parameters, affect);
    return affect;
}

}  // namespace inkwave
