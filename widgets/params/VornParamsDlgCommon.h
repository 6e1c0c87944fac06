/*
 * Shares between both dialog forms everything that depends on the hosted panel. A derived
 * constructor calls createPanel, places the panel in its own form, then calls finishButtons; every
 * VornParamsWindow call after that forwards to the panel, so none may run before createPanel.
 * Layout requests from the panel reach the derived dialog through the pure virtual
 * paramsPanelLayout, and OK first pulls the panel's values in through syncParameters.
 */
#pragma once
// What both parameter dialogs do alike on top of their form: create the
// hosted panel, hide OK/Cancel for lists that cannot be edited, forward the
// interface to the panel and sync the panel's values when OK is pressed.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/VornParamsPanel.h"
#include "widgets/params/VornParamsWindow.h"

namespace VornholtWidgets {

// Form must supply the six-argument dialog constructor, the OK/Cancel members and a virtual OnOK;
// its members are reached through this-> because Form is a dependent base.
template <class Form>
class VornParamsDlgCommon : public VornParamsWindow, public Form {
public:
    VornParamsDlgCommon(wxWindow* parent, long windowStyle)
        : Form(parent, wxID_ANY, wxGetTranslation("Parameters"), wxDefaultPosition, wxDefaultSize, windowStyle)
    {
    }

    const std::vector<ParameterMap>& getDescriptors() const override { return m_paramsPanel->getDescriptors(); }
    void setParamsChangedCallback(std::function<void()> callback) override
    {
        m_paramsPanel->m_paramsChangedCallback = std::move(callback);
    }
    void setUnitsManager(UnitsManagerPtr units) override { m_paramsPanel->setUnitsManager(std::move(units)); }
    void setParameters(const ParameterMap& parameters) override { m_paramsPanel->setParameters(parameters); }
    const ParameterMap& getParameters() const override { return m_paramsPanel->getParameters(false); }
    bool showParameter(std::vector<std::string> path) override { return m_paramsPanel->showParameter(path); }
    wxWindow* getParameterMainWidget(std::vector<std::string> path) override
    {
        return m_paramsPanel->getParameterMainWidget(path);
    }
    void setGraphicLayout(std::shared_ptr<VornGraphicLayout> theme) override
    {
        // A null theme leaves the dialog untouched but is still passed on to the panel.
        if (theme) theme->initControl(static_cast<wxWindow*>(this));
        m_paramsPanel->setGraphicLayout(std::move(theme));
    }
    void closeChildWindows() override { m_paramsPanel->closeChildWindows(); }

    wxButton* getOKButton() const { return this->m_sdbSizerOK; }
    wxButton* getCancelButton() const { return this->m_sdbSizerCancel; }

protected:
    // The hosted panel on `parent`, with the dialog's hookup done and the
    // list shown (steps shared by both dialogs).
    void createPanel(wxWindow* parent, const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters,
                     const ParamDescriptorGUIStyle& style, const wxString& contextName, UnitsManagerPtr units,
                     std::shared_ptr<VornGraphicLayout> theme, ButtonCallback buttonCallback)
    {
        // Style flags packed as bits: centre horizontally 1, centre vertically 2, fixed-width tabs
        // 4, reset map on type change 8; horizontal centring with fixed-width tabs gives 5.
        const long flags = (style.m_bCenterHorizontal ? 1 : 0) | (style.m_bCenterVertical ? 2 : 0) |
                           (style.m_bFixedWidthTabs ? 4 : 0) | (style.m_bResetMapOnTypeChange ? 8 : 0);
        m_paramsPanel = new VornParamsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                            flags, style.m_iOrientation, style.m_iSubPanelsMode, style.m_iBorder,
                                            style.m_iNotebookBorder, "VornParamsPanel", style,
                                            std::move(buttonCallback));
        setGraphicLayout(theme);
        m_paramsPanel->setUnitsManager(std::move(units));
        // The lambda captures the dialog, so each layout request from the panel runs the derived
        // dialog's paramsPanelLayout.
        m_paramsPanel->m_layoutCallback = [this] { paramsPanelLayout(); };
        m_paramsPanel->setContextName(contextName);
        // Descriptors and values go in last, after the theme, units, layout callback and context
        // name are set on the panel.
        m_paramsPanel->setDescriptors(descriptors, parameters);
    }

    // OK and Cancel only when something can be edited; themed with a theme.
    void finishButtons(const std::vector<ParameterMap>& descriptors, const std::shared_ptr<VornGraphicLayout>& theme)
    {
        // Starts true, so an empty descriptor list also hides the buttons; a single descriptor
        // without "read_only" set to true keeps them.
        bool allReadOnly = true;
        for (const ParameterMap& d : descriptors) {
            bool readOnly = false;
            nk::get_param("read_only", d, readOnly);
            allReadOnly = allReadOnly && readOnly;
        }
        if (allReadOnly) this->m_sdbSizer->ShowItems(false);
        if (theme) theme->initControl(this->m_sdbSizer);
    }

    void OnOK(wxCommandEvent& event) override
    {
        try {
            // A failing sync is logged rather than thrown out of the event handler, and Skip still
            // runs, so the OK press goes on either way.
            m_paramsPanel->syncParameters();
        } catch (const std::exception& e) {
            wxLogError("Parameters: OK failed: %s", e.what());
        } catch (...) {
            wxLogError("Parameters: OK failed");
        }
        event.Skip();
    }

    virtual void paramsPanelLayout() = 0;
};

}  // namespace VornholtWidgets
