// The parts of the parameter panel that matter only for nested and
// alternative parameters: the tree of nested maps, switching a bind to
// another alternative, the sub-panels notebook, addressing a parameter by a
// path of binds and descriptors generated from default templates.
#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/choice.h>
#include <wx/treectrl.h>
#include <wx/generic/treectlg.h>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"
#include "widgets/params/ParameterMapDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"
#include "widgets/params/VornParamsWindow.h"

namespace VornholtWidgets {

namespace {

// The bind a tree item stands for (empty for the root).
class StringTreeItemData : public wxTreeItemData {
public:
    explicit StringTreeItemData(const std::string& bind) : m_bind(bind) {}
    const std::string& bind() const { return m_bind; }

private:
    std::string m_bind;
};

// Starts from an empty string, so the result is empty unless get_param fills it.
std::string textOf(const ParameterMap& map, const char* key)
{
    std::string text;
    nk::get_param(key, map, text);
    return text;
}

// Returns a static empty map when the bind is missing or holds no map, so callers can always
// recurse with a valid reference.
const ParameterMap& nestedOrEmpty(const ParameterMap& values, const std::string& bind)
{
    static const ParameterMap empty;
    const auto it = values.find(bind);
    if (it == values.end()) return empty;
    const ParameterMap* nested = std::any_cast<ParameterMap>(&it->second);
    return nested ? *nested : empty;
}

}  // namespace

// Rebuilds the whole tree from the full descriptor list and the front map, forgetting the current
// item. The root carries an empty bind. The control is shown only when at least one map parameter
// added an item below the root, so a list of plain numbers hides it.
void VornParamsPanel::generateTree()
{
    if (!m_treeCtrl) return;
    m_treeCtrl->DeleteAllItems();
    m_currentTreeItem = wxTreeItemId();
    const wxTreeItemId root = m_treeCtrl->AddRoot(GetLabel(), -1, -1, new StringTreeItemData(std::string()));
    generateTree(root, nk::ParameterMapVector(m_descriptors), m_parameterMapStack.front());
    const bool show = m_treeCtrl->GetCount() > 1;
    if (m_treeCtrl->IsShown() != show) m_treeCtrl->Show(show);
}

// Only the active alternative of each bind group gets items, so the tree follows the alternatives
// the values chose.
void VornParamsPanel::generateTree(const wxTreeItemId& parent, const nk::ParameterMapVector& descriptors,
                                   const ParameterMap& values)
{
    std::vector<std::vector<int>> groups;
    std::vector<int> active;
    nk::groupDescriptorsByBind(descriptors, groups);
    nk::getActiveDescriptorIDs(descriptors, groups, values, active);
    for (int index : active) generateTree(parent, descriptors[index], values);
}

// Non-map parameters get no item. The label is the name, followed by " - " and the type name when
// the descriptor has one. Recursion continues with the nested values, or an empty map, so active
// alternatives below come from the stored data.
void VornParamsPanel::generateTree(const wxTreeItemId& parent, const ParameterMap& descriptor,
                                   const ParameterMap& values)
{
    if (!nk::parameterIsMapType(textOf(descriptor, "type"))) return;
    std::wstring name, typeName;
    nk::get_param("name", descriptor, name);
    wxString text(name);
    if (nk::get_param("type_name", descriptor, typeName)) text += " - " + wxString(typeName);
    const std::string bind = textOf(descriptor, "bind");
    const wxTreeItemId item = m_treeCtrl->AppendItem(parent, text, -1, -1, new StringTreeItemData(bind));
    generateTree(item, nk::getParameterSubDefinitions(descriptor, nullptr), nestedOrEmpty(values, bind));
}

// Matches the path bind by bind among each level's children, expanding as it goes. The first
// unmatched bind stops without selecting anything, so only a complete path selects its last item.
// Selecting is what reaches OnTreeSelChanged, which newTypeChoice holds off with
// m_bIgnoreTreeSelection.
void VornParamsPanel::selectTreePath(const std::vector<std::string>& path)
{
    if (!m_treeCtrl || path.empty()) return;
    wxTreeItemId current = m_treeCtrl->GetRootItem();
    for (size_t i = 0; i < path.size(); ++i) {
        wxTreeItemIdValue cookie;
        wxTreeItemId match;
        for (wxTreeItemId child = m_treeCtrl->GetFirstChild(current, cookie); child.IsOk();
             child = m_treeCtrl->GetNextChild(current, cookie)) {
            const auto* data = static_cast<StringTreeItemData*>(m_treeCtrl->GetItemData(child));
            if (data && data->bind() == path[i]) {
                match = child;
                break;
            }
        }
        if (!match.IsOk()) return;
        m_treeCtrl->Expand(current);
        current = match;
        if (i + 1 == path.size()) {
            m_treeCtrl->SelectItem(current);
            m_treeCtrl->Expand(current);
        }
    }
}

// Rebuilds m_treePath from the item up to the root, then descends the descriptors one level at a
// time. At each level the active descriptor for that bind is chosen and its nested map is pushed
// on the stack; when the map is absent, a new map holding only the descriptor name is pushed. Its
// sub-descriptors become the next list. Finally the editors are built for the last level and
// refilled from the front map.
void VornParamsPanel::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() || m_bIgnoreTreeSelection || item == m_currentTreeItem) return;
    m_currentTreeItem = item;
    resetStack();
    for (wxTreeItemId i = item; i.IsOk() && i != m_treeCtrl->GetRootItem(); i = m_treeCtrl->GetItemParent(i)) {
        const auto* data = static_cast<StringTreeItemData*>(m_treeCtrl->GetItemData(i));
        // Inserted at the front because the walk runs from the item upward.
        m_treePath.insert(m_treePath.begin(), data ? data->bind() : std::string());
    }
    std::vector<ParameterMap> list = m_descriptors;
    for (size_t level = 0; level < m_treePath.size(); ++level) {
        const std::string& bind = m_treePath[level];
        const ParameterMap& values = m_parameterMapStack.back();
        std::vector<std::vector<int>> groups;
        std::vector<int> active;
        const nk::ParameterMapVector view(list);
        nk::groupDescriptorsByBind(view, groups);
        nk::getActiveDescriptorIDs(view, groups, values, active);
        const ParameterMap* chosen = nullptr;
        for (int index : active)
            if (textOf(list[index], "bind") == bind) chosen = &list[index];
        if (!chosen) {
            // Truncating keeps the path exactly one entry shorter than the stack.
            m_treePath.resize(level);
            break;
        }
        ParameterMap next;
        const auto it = values.find(bind);
        if (it == values.end()) {
            next["__descriptor_name__"] = textOf(*chosen, "__descriptor_name__");
        } else if (const ParameterMap* nested = std::any_cast<ParameterMap>(&it->second)) {
            next = *nested;
        }
        // Copied because chosen points into list, which the assignment below replaces while the
        // descriptor is still being read.
        const ParameterMap descriptor = *chosen;
        m_parameterMapStack.push_back(next);
        std::vector<ParameterMap> storage;
        list = ParamDescriptorGUIUtil::getSubDescriptors(descriptor, storage);
    }
    m_currentDescriptors = list;
    buildEditors(m_currentDescriptors, m_parameterMapStack.back(), nullptr);
    m_bNeedsLayout = true;
    const ParameterMap first = m_parameterMapStack.front();
    // setParameters walks the new tree path through the front map, so the pushed levels take their
    // editors' values.
    setParameters(first);
}

// Handles a nested map's edit button by moving the tree one level down to its bind.
void VornParamsPanel::OnEditSubParam(wxCommandEvent& event)
{
    // A click carries no client object of its own: the button holds the bind.
    const wxClientData* object = event.GetClientObject();
    if (!object)
        if (wxWindow* button = dynamic_cast<wxWindow*>(event.GetEventObject())) object = button->GetClientObject();
    const auto* data = dynamic_cast<const wxStringClientData*>(object);
    if (!data) return;
    // The selection handler takes the path from the item; a path the tree
    // does not have (or no tree at all) changes nothing. It runs after this
    // handler has returned: showing the level rebuilds the grid, and with
    // it the button that was clicked.
    std::vector<std::string> path = m_treePath;
    path.push_back(std::string(data->GetData().utf8_str()));
    CallAfter([this, path] { selectTreePath(path); });
}

void VornParamsPanel::connectTypeChoices()
{
    // A native list reports wxEVT_CHOICE, the custom combo box wxEVT_COMBOBOX.
    for (const auto& entry : m_typeChoiceEditors) {
        entry.second.second->Bind(wxEVT_CHOICE, &VornParamsPanel::OnTypeChoice, this);
        entry.second.second->Bind(wxEVT_COMBOBOX, &VornParamsPanel::OnTypeChoice, this);
    }
}

// Unbinds before clearing, because this map is the only record of which controls carry the
// handlers.
void VornParamsPanel::disconnedTypeChoices()
{
    for (const auto& entry : m_typeChoiceEditors) {
        entry.second.second->Unbind(wxEVT_CHOICE, &VornParamsPanel::OnTypeChoice, this);
        entry.second.second->Unbind(wxEVT_COMBOBOX, &VornParamsPanel::OnTypeChoice, this);
    }
    m_typeChoiceEditors.clear();
}

void VornParamsPanel::OnTypeChoice(wxCommandEvent& event)
{
    // Skipped so the control's own handlers also see the event.
    event.Skip();
    const auto it = m_typeChoiceEditors.find(event.GetId());
    // Looked up by window id; a selection of -1 is ignored.
    if (it == m_typeChoiceEditors.end() || event.GetSelection() == -1) return;
    // The switch runs after this handler has returned: the value push that
    // follows it may rebuild the whole grid, type choices included, and no
    // handler may still be running on a control the rebuild destroys.
    wxWindow* control = it->second.second;
    std::shared_ptr<ParamDescriptorGUI> editor = it->second.first;
    // Proceeds only if the control is still registered when the call runs, since a rebuild in
    // between replaces the registered controls.
    CallAfter([this, control, editor] {
        bool alive = false;
        for (const auto& entry : m_typeChoiceEditors) alive = alive || entry.second.second == control;
        if (alive) newTypeChoice(control, editor);
    });
}

// Switches the bind to the alternative named by the control's selected key. Map alternatives are
// matched by descriptor name, and choosing the current name does nothing. Plain alternatives are
// matched by type name. A map alternative keeps the old nested keys unless reset-on-type-change is
// set and is stamped with the new name. A plain alternative takes its default.
void VornParamsPanel::newTypeChoice(wxWindow* control, std::shared_ptr<ParamDescriptorGUI> editor)
{
    if (!control || !editor) return;
    const ParameterMap& own = editor->getDescriptor();
    const std::string bind = textOf(own, "bind");
    const std::string ownName = textOf(own, "__descriptor_name__");
    const std::string key =
        std::string(ControlsCreator::choiceKey(control, ControlsCreator::choiceSelection(control)).utf8_str());

    const ParameterMap* chosen = nullptr;
    bool mapAlternative = false;
    for (const ParameterMap& d : m_currentDescriptors) {
        if (textOf(d, "bind") != bind) continue;
        const std::string type = textOf(d, "type");
        if (nk::parameterIsMapType(type)) {
            if (nk::has_param("__descriptor_name__", d) && textOf(d, "__descriptor_name__") == key &&
                key != ownName) {
                chosen = &d;
                mapAlternative = true;
                break;
            }
        } else if (type == key) {
            chosen = &d;
            break;
        }
    }
    if (!chosen) return;
    const ParameterMap descriptor = *chosen;

    ParameterMap& last = m_parameterMapStack.back();
    if (mapAlternative) {
        ParameterMap nested;
        if (!m_style.m_bResetMapOnTypeChange) {
            // When an external map is set, the old nested values are read from it instead of from
            // the shown level.
            const ParameterMap& source = m_externalParameters ? *m_externalParameters : last;
            const auto it = source.find(bind);
            if (it != source.end())
                if (const ParameterMap* old = std::any_cast<ParameterMap>(&it->second)) nested = *old;
        }
        nested["__descriptor_name__"] = textOf(descriptor, "__descriptor_name__");
        last[bind] = nested;
    } else {
        const auto def = descriptor.find("default");
        last[bind] = def == descriptor.end() ? std::any() : def->second;
    }
    // The new value goes into the external map, and then every external key is copied into the
    // shown level.
    if (m_externalParameters) {
        (*m_externalParameters)[bind] = last[bind];
        for (const auto& entry : *m_externalParameters) last[entry.first] = entry.second;
    }

    // m_bUpdating holds off layout requests from nested panels built below. m_bIgnoreTreeSelection
    // keeps the reselection from resetting the stack. m_bNoLayout stops any layoutStep of this
    // panel during the build.
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    relinkStack();
    generateTree();
    m_bIgnoreTreeSelection = true;
    selectTreePath(m_treePath);
    m_bIgnoreTreeSelection = false;
    m_bNoLayout = true;
    buildEditors(m_currentDescriptors, m_parameterMapStack.back(), control);
    m_bNeedsLayout = true;
    m_bNoLayout = false;
    ParameterMap shown;
    // The owner's callback may supply the values to show; when it is absent or returns false, the
    // front map is shown.
    if (!(m_typeChoiceCallback && m_typeChoiceCallback(bind, shown))) shown = m_parameterMapStack.front();
    setParameters(shown);
    m_bUpdating = wasUpdating;
    // Reported as an edit last, after m_bUpdating is restored, so the owner callback sees the
    // finished map.
    parameterChanged(bind);
}

void VornParamsPanel::OnSubPanelsNotebookPageChanging(wxAuiNotebookEvent& event)
{
    // While pages are being added, page changes are vetoed so the selection stays put.
    if (m_bAddingPages)
        event.Veto();
    else
        event.Skip();
}

void VornParamsPanel::OnSubPanelsNotebookPageChanged(wxAuiNotebookEvent& event)
{
    event.Skip();
    // Page events may also arrive from other notebooks; only this panel's notebook is handled.
    if (event.GetEventObject() != m_controlsCreator->getNotebook()) return;
    if (m_pageChangedCallback) m_pageChangedCallback(event.GetSelection());
    // A modeless popup of a nested map on the page left follows to the same
    // parameter on the page shown, when that one has it.
    const std::vector<std::string>& pages = m_controlsCreator->getPageBinds();
    const int selected = event.GetSelection();
    const std::string pageBind = selected >= 0 && selected < static_cast<int>(pages.size()) ? pages[selected] : "";
    // Copies of the child set and editor maps are iterated, so changes made during updateSubDlg or
    // showSubDlg cannot disturb the loops.
    for (VornParamsPanel* child : std::set<VornParamsPanel*>(m_childPanels)) {
        for (const auto& entry : EditorMap(child->m_editors)) {
            auto* map = dynamic_cast<ParameterMapDescriptorGUI*>(entry.second.get());
            if (!map || !map->getPopup()) continue;
            map->updateSubDlg();
            wxDialog* dialog = map->getPopupDialog();
            if (!dialog || !dialog->IsShown() || dialog->IsModal()) continue;
            // The popup is hidden even when no counterpart on the new page is found.
            dialog->Show(false);
            bool shown = false;
            for (const auto& own : m_editors) {
                auto* page = dynamic_cast<ParameterMapDescriptorGUI*>(own.second.get());
                if (shown || !page || own.first != pageBind || !page->getNestedPanel()) continue;
                std::shared_ptr<ParamDescriptorGUI> same = page->getNestedPanel()->getEditor(entry.first);
                if (auto* target = dynamic_cast<ParameterMapDescriptorGUI*>(same.get())) {
                    target->showSubDlg();
                    shown = true;
                }
            }
        }
    }
}

void VornParamsPanel::setSubpanelsNotebookSelection(int page)
{
    wxAuiNotebook* notebook = m_controlsCreator->getNotebook();
    // Out-of-range pages and the page already selected are ignored.
    if (notebook && notebook->GetSelection() != page && page >= 0 &&
        page < static_cast<int>(notebook->GetPageCount()))
        notebook->SetSelection(page);
}

int VornParamsPanel::getSubpanelsNotebookSelection() const
{
    wxAuiNotebook* notebook = m_controlsCreator ? m_controlsCreator->getNotebook() : nullptr;
    if (!notebook) return -1;
    const int selected = notebook->GetSelection();
    // -1 means there is no notebook; a notebook without a selection reports page 0.
    return selected < 0 ? 0 : selected;
}

// Resolves the first bind of the path. A plain editor leaves map null. A map editor takes its mode
// from its descriptor and the panel style, and in tabbed mode looks the bind up among the page
// binds. Page binds {"a","b"} with path {"b","x"} give page 1 and rest {"x"}.
VornParamsPanel::PathStep VornParamsPanel::pathStep(const std::vector<std::string>& path) const
{
    PathStep step;
    if (path.empty()) return step;
    step.editor = getEditor(path.front());
    if (!step.editor) return step;
    step.rest.assign(path.begin() + 1, path.end());
    step.map = dynamic_cast<ParameterMapDescriptorGUI*>(step.editor.get());
    if (!step.map) return step;
    step.mode = ControlsCreator::getSubPanelsModeStyle(step.editor->getDescriptor(), m_style.m_iSubPanelsMode);
    if (step.mode != 1) return step;
    // Tabbed: the nested map is on the notebook page of its bind.
    wxAuiNotebook* notebook = m_controlsCreator->getNotebook();
    const std::vector<std::string>& pages = m_controlsCreator->getPageBinds();
    const auto page = std::find(pages.begin(), pages.end(), path.front());
    if (!notebook || page == pages.end()) {
        step.mode = -1;
        return step;
    }
    step.notebook = notebook;
    step.page = static_cast<int>(page - pages.begin());
    return step;
}

// A plain parameter counts as shown at once. A tabbed map selects its page and recurses for the
// rest. A popup map opens only after its popup has shown the rest. In-place maps and tabbed maps
// without a page return false.
bool VornParamsPanel::showParameter(const std::vector<std::string>& path)
{
    const PathStep step = pathStep(path);
    if (!step.editor) return false;
    if (!step.map) return true;
    if (step.mode == 1) {
        step.notebook->SetSelection(step.page);
        VornParamsPanel* nested = step.map->getNestedPanel();
        return step.rest.empty() || (nested && nested->showParameter(step.rest));
    }
    if (step.mode == 2) {
        step.map->updateSubDlg();
        VornParamsWindow* popup = step.map->getPopup();
        if (!step.rest.empty() && !(popup && popup->showParameter(step.rest))) return false;
        step.map->showSubDlg();
        return true;
    }
    return false;
}

// Adds to point rather than setting it, so each level adds the notebook and nested panel positions
// to the caller's origin. The tabbed page is selected on the way.
bool VornParamsPanel::getParameterTopLeft(const std::vector<std::string>& path, wxPoint& point) const
{
    const PathStep step = pathStep(path);
    if (!step.editor) return false;
    if (!step.map) {
        wxPoint corner(0, 0);
        step.editor->getTopLeftCorner(corner);
        point += corner;
        return true;
    }
    if (step.mode == 1) {
        VornParamsPanel* nested = step.map->getNestedPanel();
        if (!nested) return false;
        point += step.notebook->GetPosition();
        step.notebook->SetSelection(step.page);
        point += nested->GetPosition();
        return step.rest.empty() || nested->getParameterTopLeft(step.rest, point);
    }
    if (step.mode == 2) {
        if (wxButton* button = step.map->getEditButton()) point += button->GetPosition();
        return true;
    }
    return false;
}

// With no rest left, returns the nested panel itself for a tabbed map and the popup dialog for a
// popup map; a popup map with no popup window also returns the dialog.
wxWindow* VornParamsPanel::getParameterMainWidget(const std::vector<std::string>& path) const
{
    const PathStep step = pathStep(path);
    if (!step.editor) return nullptr;
    if (!step.map) return step.editor->getMainWidget();
    if (step.mode == 1) {
        VornParamsPanel* nested = step.map->getNestedPanel();
        if (!nested || step.rest.empty()) return nested;
        return nested->getParameterMainWidget(step.rest);
    }
    if (step.mode == 2) {
        step.map->updateSubDlg();
        VornParamsWindow* popup = step.map->getPopup();
        if (!popup || step.rest.empty()) return step.map->getPopupDialog();
        return popup->getParameterMainWidget(step.rest);
    }
    return nullptr;
}

bool VornParamsPanel::selectInputContent(const std::vector<std::string>& path)
{
    const PathStep step = pathStep(path);
    if (!step.editor) return false;
    if (!step.map) {
        step.editor->selectInputContent(true);
        return true;
    }
    VornParamsPanel* nested = nullptr;
    if (step.mode == 1) {
        step.notebook->SetSelection(step.page);
        nested = step.map->getNestedPanel();
    } else if (step.mode == 2) {
        step.map->updateSubDlg();
        if (VornParamsWindow* popup = step.map->getPopup()) nested = popup->getParamsPanel();
    }
    // A map path with no rest reaches the nested panel with an empty path, which returns false, as
    // does an in-place map.
    return nested && nested->selectInputContent(step.rest);
}

// Templates are later matched by the C++ type of their default value.
void VornParamsPanel::addDefaultDescriptor(const ParameterMap& descriptor) { m_defaultDescriptors.push_back(descriptor); }

// Appends one descriptor for each undescribed key whose value type equals a template default's
// type, using the first such template and naming and binding it after the key. A key "gain"
// holding a double, with templates for int then double, gets the double template bound to "gain".
// A true result makes setParametersInternal rebuild.
bool VornParamsPanel::generateDescriptorsFromDefault(const ParameterMap& parameters)
{
    if (m_defaultDescriptors.empty()) return false;
    bool generated = false;
    for (const auto& entry : parameters) {
        // A key that already has a descriptor gets no second one.
        bool described = false;
        for (const ParameterMap& d : m_descriptors) described = described || textOf(d, "bind") == entry.first;
        if (described) continue;
        for (const ParameterMap& templ : m_defaultDescriptors) {
            const auto def = templ.find("default");
            if (def == templ.end() || def->second.type() != entry.second.type()) continue;
            ParameterMap d = templ;
            d["name"] = wxString::FromUTF8(entry.first).ToStdWstring();
            d["bind"] = entry.first;
            m_descriptors.push_back(d);
            generated = true;
            break;
        }
    }
    return generated;
}

}  // namespace VornholtWidgets
