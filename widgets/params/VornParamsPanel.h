#pragma once
// The descriptor-driven parameter editor: given a descriptor list and a
// parameter map it builds one descriptor editor per bind (through its
// ControlsCreator), shows the map's values, keeps its own copy of the edited
// map and tells its owner after every committed edit.
//
// Owner protocol: construct; assign m_paramsChangedCallback; setDescriptors
// when another layer is selected; getParameters(false) in the callback for
// the whole edited map (getParameters(true): only the binds the user
// changed); setParameters when the owner changed the values itself.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/treebase.h>

#include "foundation/ParameterMapVector.h"
#include "widgets/params/ControlsCreator.h"
#include "widgets/params/ParamDescriptorGUI.h"

class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxBoxSizer;
class wxGenericTreeCtrl;
class wxTreeEvent;

namespace VornholtWidgets {

class ParameterMapDescriptorGUI;

class VornParamsPanel : public wxPanel {
public:
    // Flag word: bit 0 centre horizontally, bit 1 centre vertically, bit 2
    // fixed-width tabs, bit 3 reset a nested map on a type change. Of
    // `treeStyle` only m_iTreeMode is taken.
    VornParamsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, long flags = 15,
                    int orientation = 0, int subPanelsMode = 0, int border = 2, int notebookBorder = 5,
                    const wxString& name = "VornParamsPanel",
                    const ParamDescriptorGUIStyle& treeStyle = ParamDescriptorGUIStyle(),
                    ButtonCallback buttonCallback = ButtonCallback());
    ~VornParamsPanel() override;

    // Rebuilds the editors for the list and shows the map.
    void setDescriptors(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters);
    // Shows new values, rebuilding only when a value needs another editor.
    void setParameters(const ParameterMap& parameters);
    // Keeps `external` equal to the whole map after every edit.
    void setParameters(std::shared_ptr<ParameterMap> external);
    // false: the whole map; true: the binds changed since construction.
    const ParameterMap& getParameters(bool changedOnly) const;

    void parameterChanged(const std::string& bind);
    void setButtonCallback(ButtonCallback callback);
    void setUnitsManager(UnitsManagerPtr units);
    void setGraphicLayout(std::shared_ptr<VornGraphicLayout> theme);
    std::shared_ptr<VornGraphicLayout> getGraphicLayout() const;
    void setParentParamsPanel(VornParamsPanel* outer);
    VornParamsPanel* getParentParamsPanel() const { return m_parentPanel; }
    void setContextName(const wxString& name);

    void enableInputs(bool enable);
    void closeChildWindows();
    bool hasChildWindowsOpen() const;
    const ParameterMap& syncParameters();
    void synchronizeParameterMapStack();
    // Lays this panel (and its nested panels) out, unless an outer panel is
    // updating and will do it.
    void parentLayout();
    static bool parentLayout(VornParamsPanel* panel);

    // Alternatives, tree, notebook, paths, templates.
    void addDefaultDescriptor(const ParameterMap& descriptor);
    bool generateDescriptorsFromDefault(const ParameterMap& parameters);
    void generateTree();
    void selectTreePath(const std::vector<std::string>& path);
    void connectTypeChoices();
    void disconnedTypeChoices();
    void newTypeChoice(wxWindow* control, std::shared_ptr<ParamDescriptorGUI> editor);
    void setSubpanelsNotebookSelection(int page);
    int getSubpanelsNotebookSelection() const;
    bool showParameter(const std::vector<std::string>& path);
    bool getParameterTopLeft(const std::vector<std::string>& path, wxPoint& point) const;
    wxWindow* getParameterMainWidget(const std::vector<std::string>& path) const;
    bool selectInputContent(const std::vector<std::string>& path);

    void OnSubPanelsNotebookPageChanging(wxAuiNotebookEvent& event);
    void OnSubPanelsNotebookPageChanged(wxAuiNotebookEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnEditSubParam(wxCommandEvent& event);
    void OnTypeChoice(wxCommandEvent& event);
    void OnVornParamsPanelEvent(wxCommandEvent& event);

    // Read access for owners and tests.
    const EditorMap& getEditors() const { return m_editors; }
    std::shared_ptr<ParamDescriptorGUI> getEditor(const std::string& bind) const;
    const std::vector<ParameterMap>& getDescriptors() const { return m_descriptors; }
    const std::vector<std::string>& getTreePath() const { return m_treePath; }
    size_t getStackDepth() const { return m_parameterMapStack.size(); }
    wxGridBagSizer* getGrid() const { return m_grid; }
    ControlsCreator* getControlsCreator() const { return m_controlsCreator.get(); }
    wxGenericTreeCtrl* getTreeCtrl() const { return m_treeCtrl; }
    const ParamDescriptorGUIStyle& getStyle() const { return m_style; }
    void setAddingPages(bool adding) { m_bAddingPages = adding; }
    bool isUpdating() const { return m_bUpdating; }
    long getFlags() const { return m_flags; }
    bool getNoLayout() const { return m_bNoLayout; }
    void setNoLayout(bool noLayout) { m_bNoLayout = noLayout; }

    // For nested editors: shows values without a layout pass of its own
    // (the second argument has no effect), and rebuilds for a list without
    // one (the owning panel lays out when it finishes).
    void setParametersInternal(const ParameterMap& parameters, bool);
    void setDescriptorsInternal(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters);

    std::function<void()> m_paramsChangedCallback;
    bool m_bParamsChangedCallbackEnabled;
    std::function<void()> m_layoutCallback;
    std::function<bool(const std::string& bind, ParameterMap& map)> m_typeChoiceCallback;
    std::function<void(int page)> m_pageChangedCallback;
    wxString m_contextName;

private:
    void rebuild(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters);
    void resetStack();
    void buildEditors(const std::vector<ParameterMap>& descriptors, const ParameterMap& values, wxWindow* window);
    void setParametersInternal(const ParameterMap& parameters);
    bool needRegeneration(const ParameterMap& parameters, const ParameterMap*& shown) const;
    void relinkStack();
    void layoutStep();
    void generateTree(const wxTreeItemId& parent, const nk::ParameterMapVector& descriptors, const ParameterMap& values);
    void generateTree(const wxTreeItemId& parent, const ParameterMap& descriptor, const ParameterMap& values);
    // The first step of a path: its editor, the rest of the path and, for a
    // nested map, how it is shown (1 tabbed on `page` of `notebook`, 2 popup,
    // 0 in place, -1 a tabbed map without its page).
    struct PathStep {
        std::shared_ptr<ParamDescriptorGUI> editor;
        ParameterMapDescriptorGUI* map = nullptr;
        std::vector<std::string> rest;
        int mode = 0;
        wxAuiNotebook* notebook = nullptr;
        int page = -1;
    };
    PathStep pathStep(const std::vector<std::string>& path) const;

    std::vector<ParameterMap> m_descriptors;
    std::vector<ParameterMap> m_currentDescriptors;
    std::vector<ParameterMap> m_parameterMapStack;
    std::vector<std::string> m_treePath;
    std::shared_ptr<ParameterMap> m_externalParameters;
    std::vector<ParameterMap> m_defaultDescriptors;
    std::set<std::string> m_changedBinds;
    mutable ParameterMap m_changedParameters;
    wxBoxSizer* m_mainSizer;
    wxBoxSizer* m_rowSizer;
    wxGridBagSizer* m_grid;
    VornParamsPanel* m_parentPanel;
    std::set<VornParamsPanel*> m_childPanels;
    wxGenericTreeCtrl* m_treeCtrl;
    wxTreeItemId m_currentTreeItem;
    bool m_bIgnoreTreeSelection;
    ButtonCallback m_buttonCallback;
    UnitsManagerPtr m_unitsManager;
    std::shared_ptr<ControlsCreator> m_controlsCreator;
    EditorMap m_editors;
    TypeChoiceMap m_typeChoiceEditors;
    ParamDescriptorGUIStyle m_style;
    long m_flags;
    bool m_bNeedsLayout;
    bool m_bNoLayout;
    bool m_bUpdating;
    bool m_bAddingPages;
    // The custom-controls switch when this panel, as the outermost one, was
    // last given descriptors; every build of it and of its nested panels
    // uses it.
    bool m_bCustomControls;
};

}  // namespace VornholtWidgets
