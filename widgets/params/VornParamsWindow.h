#pragma once
// The interface of the dialogs that host a parameter panel: their owner (the
// nested-map editor) drives the hosted panel through it without knowing
// which dialog it has. The dialog itself is reached with a cast to wxDialog.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"
#include "widgets/params/ParamDescriptorGUI.h"

class wxWindow;

namespace VornholtWidgets {

class VornGraphicLayout;
class VornParamsPanel;

class VornParamsWindow {
public:
    virtual const std::vector<ParameterMap>& getDescriptors() const = 0;
    virtual void setParamsChangedCallback(std::function<void()> callback) = 0;
    virtual void setUnitsManager(UnitsManagerPtr units) = 0;
    virtual void setParameters(const ParameterMap& parameters) = 0;
    virtual const ParameterMap& getParameters() const = 0;
    virtual bool showParameter(std::vector<std::string> path) = 0;
    virtual wxWindow* getParameterMainWidget(std::vector<std::string> path) = 0;
    virtual VornParamsPanel* getParamsPanel() { return m_paramsPanel; }
    virtual void setGraphicLayout(std::shared_ptr<VornGraphicLayout> theme) = 0;
    virtual void closeChildWindows() = 0;

protected:
    // The window system owns the dialog: never deleted through this.
    ~VornParamsWindow() = default;

    // A child of the dialog.
    VornParamsPanel* m_paramsPanel = nullptr;
};

}  // namespace VornholtWidgets
