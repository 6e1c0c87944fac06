#pragma once
// Turns a descriptor list into descriptor editors placed in one grid: the
// type dispatch, the placement row by row (or column by column), the type
// choice of binds that have alternatives, and the notebook whose pages hold
// tabbed nested maps. Each parameter panel owns one.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "widgets/params/ParamDescriptorGUI.h"

class wxAuiNotebook;

namespace VornholtWidgets {

typedef std::map<std::string, std::shared_ptr<ParamDescriptorGUI>> EditorMap;
// Type-choice control id -> (editor of its group, the control).
typedef std::map<int, std::pair<std::shared_ptr<ParamDescriptorGUI>, wxWindow*>> TypeChoiceMap;

class ControlsCreator {
public:
    ControlsCreator(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                    ChangedCallback changedCallback, ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                    const wxString& contextName);

    // The editor for a descriptor's "type"; empty for types that have none.
    static std::shared_ptr<ParamDescriptorGUI> createParamDescriptorGUI(const ParameterMap& descriptor,
                                                                        ChangedCallback changedCallback,
                                                                        ButtonCallback buttonCallback,
                                                                        UnitsManagerPtr unitsManager, int typeChoice,
                                                                        const wxString& contextName);
    std::shared_ptr<ParamDescriptorGUI> createParamDescriptorGUI(const ParameterMap& descriptor, int typeChoice);

    // Builds the editors of the active descriptor of every bind group. With
    // `window` a type choice kept from the last build (the user switched an
    // alternative) the type choices stay.
    const EditorMap& createGUI(const std::vector<ParameterMap>& descriptors,
                               const std::vector<std::vector<int>>& groups, const std::vector<int>& active,
                               TypeChoiceMap& typeChoices, wxWindow* window);

    static int getSubPanelsModeStyle(const ParameterMap& descriptor, int fallback);

    void getChoicesStrings(const std::vector<ParameterMap>& descriptors, const std::vector<int>& group,
                           wxArrayString& keys, wxArrayString& names, bool& needChoice, bool& allMaps) const;
    wxWindow* addDescriptorChoices(const wxArrayString& keys, const wxArrayString& names, int row, wxWindow* page,
                                   bool needChoice, bool allMaps);
    // A negative row leaves a choice in the grid unplaced (columns: see
    // placeChoiceAbove).
    void addDescriptorChoice(wxWindow* control, int row, wxWindow* page, bool allMaps);
    wxWindow* createSubPanelsNotebookPage(int row, int col, const ParameterMap& descriptor);
    void addSubPanelsNotebookPage(const ParameterMap& descriptor, wxWindow* page);

    wxWindow* getParentWindow() const { return m_parentWindow; }
    wxGridBagSizer* getSizer() const { return m_sizer; }
    wxAuiNotebook* getNotebook() const { return m_notebook; }
    const std::vector<std::string>& getPageBinds() const { return m_pageBinds; }
    const EditorMap& getEditors() const { return m_editors; }
    std::shared_ptr<VornGraphicLayout> getGraphicLayout() const { return m_graphicLayout; }
    void setGraphicLayout(std::shared_ptr<VornGraphicLayout> theme) { m_graphicLayout = std::move(theme); }
    void setButtonCallback(ButtonCallback callback) { m_buttonCallback = std::move(callback); }
    void setUnitsManager(UnitsManagerPtr units) { m_unitsManager = std::move(units); }
    const wxString& getContextName() const { return m_contextName; }
    void setContextName(const wxString& name) { m_contextName = name; }
    // The key of a type choice's item (its client data).
    static wxString choiceKey(wxWindow* control, int item);
    // The selected item of a type choice (a wxChoice, or a VornComboBox with custom controls).
    static int choiceSelection(wxWindow* control);
    static void setChoiceSelection(wxWindow* control, int item);
    bool isTypeChoice(wxWindow* window) const { return m_groupByTypeChoice.count(window) != 0; }

private:
    // Destroys the grid's windows (all, or all but the type choices).
    void clearGrid(bool keepTypeChoices);
    // Widens single-cell text fields over the free cells to their right.
    void stretchTextFields();
    // Columns: whether some group shows a type choice in the grid (the
    // editors then start one row lower).
    bool anyGridTypeChoice(const std::vector<ParameterMap>& descriptors, const std::vector<std::vector<int>>& groups,
                           const std::vector<int>& active, wxWindow* window) const;
    // Columns: puts a group's type choice in the row above its editor, which
    // starts at `col` and is `width` columns wide; answers the columns the
    // two take together.
    int placeChoiceAbove(wxWindow* control, int col, int width, bool allMaps);
    // Drops every registration of a type choice.
    void forgetTypeChoice(wxWindow* control);
    // Whether the group of a type choice on a page still shows a tabbed map
    // (else its page goes and the whole grid is built again).
    bool tabbedMapActive(const std::vector<ParameterMap>& descriptors, const std::vector<int>& active,
                         wxWindow* control) const;
    const EditorMap& rebuildPage(const std::vector<ParameterMap>& descriptors,
                                 const std::vector<std::vector<int>>& groups, const std::vector<int>& active,
                                 TypeChoiceMap& typeChoices, wxWindow* control);

    wxWindow* m_parentWindow;
    wxGridBagSizer* m_sizer;
    ParamDescriptorGUIStyle m_style;
    std::shared_ptr<VornGraphicLayout> m_graphicLayout;
    wxAuiNotebook* m_notebook;
    std::vector<std::string> m_pageBinds;
    ChangedCallback m_changedCallback;
    ButtonCallback m_buttonCallback;
    UnitsManagerPtr m_unitsManager;
    wxString m_contextName;
    EditorMap m_editors;
    std::map<int, wxWindow*> m_typeChoiceByGroup;
    std::map<wxWindow*, int> m_groupByTypeChoice;
    std::map<wxWindow*, wxWindow*> m_pageByTypeChoice;
    std::vector<std::shared_ptr<wxString>> m_choiceKeys;
};

}  // namespace VornholtWidgets
