#pragma once
// The plain dialog that hosts a parameter panel with OK and Cancel; the
// nested-map editor opens it for its popup mode.

#include "widgets/params/VornParamsDlgBase.h"
#include "widgets/params/VornParamsDlgCommon.h"

namespace VornholtWidgets {

class VornParamsDlg : public VornParamsDlgCommon<VornParamsDlgBase> {
public:
    VornParamsDlg(wxWindow* parent, const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters,
                  long windowStyle, const ParamDescriptorGUIStyle& style, const wxString& contextName,
                  UnitsManagerPtr units, std::shared_ptr<VornGraphicLayout> theme, ButtonCallback buttonCallback);

    bool selectInputContent(std::vector<std::string> path);
    void paramsPanelLayoutCallback();

protected:
    void paramsPanelLayout() override { paramsPanelLayoutCallback(); }
};

}  // namespace VornholtWidgets
