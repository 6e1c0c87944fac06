/*
 * Builds and drives the descriptor-driven parameter panel. Incoming values go into a stack of
 * parameter maps: the front holds the whole edited map and the back holds the level the tree
 * currently shows. When needed, the panel rebuilds its editors through the ControlsCreator. Every
 * editor edit arrives in parameterChanged, which writes the back level, copies each level into its
 * parent and calls the owner's callback. Nested panels link to their outer panel through
 * m_parentPanel and m_childPanels. Layout requests climb to the outermost panel and are skipped
 * while any outer panel has m_bUpdating set; parentLayout then lays out children before their
 * parents.
 */
#include "widgets/params/VornParamsPanel.h"

#include <wx/aui/auibook.h>
#include <wx/treectrl.h>
#include <wx/generic/treectlg.h>
#include <wx/sizer.h>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/VornParamsPanelEvent.h"

namespace VornholtWidgets {

namespace {

// Declared ahead because copyEntry and selectiveCopy recurse into each other for nested map
// parameters.
void selectiveCopy(const ParameterMap& source, ParameterMap& destination, const std::vector<ParameterMap>& descriptors,
                   bool multiMap);

// Starts from an empty string, so the result is empty unless get_param fills it, for example when
// the key is absent.
std::string textOf(const ParameterMap& map, const char* key)
{
    std::string text;
    nk::get_param(key, map, text);
    return text;
}

// Copies one key as the descriptor describes it: plain values go over whole, and map values are
// copied recursively so only described keys survive. For two alternatives A and B on one bind,
// with a source map named B, A copies first and B then overwrites. In the reverse order A finds a
// name mismatch and an existing key and stops. So the alternative matching the source's name wins,
// and if none matches, the first descriptor's copy stays.
void copyEntry(const ParameterMap& source, ParameterMap& destination, const ParameterMap& descriptor,
               const std::string& key)
{
    const auto it = source.find(key);
    if (it == source.end()) return;
    const std::string type = textOf(descriptor, "type");
    if (!nk::parameterIsMapType(type)) {
        destination[key] = it->second;
        return;
    }
    // A map-typed key that holds anything other than a ParameterMap is dropped.
    const ParameterMap* nested = std::any_cast<ParameterMap>(&it->second);
    if (!nested) return;
    const std::string name = textOf(descriptor, "__descriptor_name__");
    if (textOf(*nested, "__descriptor_name__") != name && destination.count(key)) return;
    // Replaces a missing or non-map value with an empty map, so the pointer taken on the next line
    // is never null.
    if (!std::any_cast<ParameterMap>(&destination[key])) destination[key] = ParameterMap();
    ParameterMap& target = *std::any_cast<ParameterMap>(&destination[key]);
    std::vector<ParameterMap> storage;
    // A multi_map passes true, so the nested copy matches keys by the prefix of each bind instead
    // of exactly.
    selectiveCopy(*nested, target, ParamDescriptorGUIUtil::getSubDescriptors(descriptor, storage),
                  type == "multi_map");
    // Stamped after selectiveCopy, which cleared target, so the copy records which alternative it
    // follows.
    if (nk::has_param("__descriptor_name__", descriptor)) target["__descriptor_name__"] = name;
}

// Rebuilds destination from scratch with only what the descriptors describe. With multiMap false,
// each descriptor copies its own bind. With multiMap true, every source key starting with the bind
// is copied, so bind "pt" takes "pt1" and "pt2". An empty bind then matches every key.
void selectiveCopy(const ParameterMap& source, ParameterMap& destination, const std::vector<ParameterMap>& descriptors,
                   bool multiMap)
{
    // Clearing first drops keys that no descriptor names; rebuild adds top-level ones back itself.
    destination.clear();
    for (const ParameterMap& d : descriptors) {
        const std::string bind = textOf(d, "bind");
        if (!multiMap) {
            copyEntry(source, destination, d, bind);
            continue;
        }
        for (const auto& entry : source)
            if (entry.first.compare(0, bind.size(), bind) == 0) copyEntry(source, destination, d, entry.first);
    }
}

// Probes the value through a throwaway double; an empty any is never arithmetic.
bool isArithmetic(const std::any& value)
{
    double ignored = 0;
    return value.has_value() && nk::get_param(value, ignored, std::integral_constant<bool, true>());
}

// Sets the custom-controls switch for its lifetime and restores it after.
class CustomControlsSwitch {
public:
    // Saves the global switch before overwriting it, so switches nested in one scope restore in
    // reverse order.
    explicit CustomControlsSwitch(bool on) : m_bBefore(ParamDescriptorGUI::m_bUseCustomControls)
    {
        ParamDescriptorGUI::m_bUseCustomControls = on;
    }
    ~CustomControlsSwitch() { ParamDescriptorGUI::m_bUseCustomControls = m_bBefore; }
    // Copying is deleted so that only one object ever restores the saved value.
    CustomControlsSwitch(const CustomControlsSwitch&) = delete;
    CustomControlsSwitch& operator=(const CustomControlsSwitch&) = delete;

private:
    bool m_bBefore;
};

// Compares binds exactly, so a key that merely starts with a multi_map's bind does not count as
// described.
bool describedBind(const std::vector<ParameterMap>& descriptors, const std::string& key)
{
    for (const ParameterMap& d : descriptors)
        if (textOf(d, "bind") == key) return true;
    return false;
}

}  // namespace

// Builds the sizer tree: a vertical main sizer holds a horizontal row, and the row holds the
// optional tree, the optional stretch spacers and the grid bag sizer that receives the editors.
// The default flags 15 set all four style bits, so the grid is added with proportion 0 between two
// spacers and sits centred.
VornParamsPanel::VornParamsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 long flags, int orientation, int subPanelsMode, int border, int notebookBorder,
                                 const wxString& name, const ParamDescriptorGUIStyle& treeStyle,
                                 ButtonCallback buttonCallback)
    : wxPanel(parent, id, pos, size, style, name),
      m_bParamsChangedCallbackEnabled(true),
      m_parameterMapStack(1),
      m_mainSizer(nullptr),
      m_rowSizer(nullptr),
      m_grid(nullptr),
      m_parentPanel(nullptr),
      m_treeCtrl(nullptr),
      m_bIgnoreTreeSelection(false),
      m_buttonCallback(std::move(buttonCallback)),
      m_flags(flags),
      m_bNeedsLayout(false),
      m_bNoLayout(false),
      m_bUpdating(false),
      m_bAddingPages(false),
      m_bCustomControls(ParamDescriptorGUI::m_bUseCustomControls)
{
    m_style.m_iOrientation = orientation;
    m_style.m_iSubPanelsMode = subPanelsMode;
    m_style.m_iBorder = border;
    m_style.m_iNotebookBorder = notebookBorder;
    m_style.m_iTreeMode = treeStyle.m_iTreeMode;
    m_style.m_bCenterHorizontal = (flags & 1) != 0;
    m_style.m_bCenterVertical = (flags & 2) != 0;
    m_style.m_bFixedWidthTabs = (flags & 4) != 0;
    m_style.m_bResetMapOnTypeChange = (flags & 8) != 0;

    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_rowSizer = new wxBoxSizer(wxHORIZONTAL);
    // Only tree mode 1 adds the navigation tree; other modes leave m_treeCtrl null, which
    // generateTree and selectTreePath check.
    if (m_style.m_iTreeMode == 1) {
        m_treeCtrl = new wxGenericTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT,
                                           wxDefaultValidator, "treeCtrl");
        m_treeCtrl->SetMinSize(wxSize(180, 200));
        m_treeCtrl->Bind(wxEVT_TREE_SEL_CHANGED, &VornParamsPanel::OnTreeSelChanged, this);
        m_rowSizer->Add(m_treeCtrl, 0, wxALL | wxEXPAND, m_style.m_iBorder);
    }
    if (m_style.m_bCenterHorizontal) m_rowSizer->AddStretchSpacer(1);
    m_grid = new wxGridBagSizer(0, 0);
    m_grid->AddGrowableCol(0);
    m_grid->SetFlexibleDirection(wxBOTH);
    m_grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_NONE);
    m_rowSizer->Add(m_grid, m_style.m_bCenterHorizontal ? 0 : 1, wxEXPAND);
    if (m_style.m_bCenterHorizontal) m_rowSizer->AddStretchSpacer(1);
    m_mainSizer->Add(m_rowSizer, 0, wxEXPAND);
    SetSizer(m_mainSizer);
    Layout();
    Fit();

    // Created after the sizers because it is handed m_grid; editor edits come back into
    // parameterChanged through the lambda.
    m_controlsCreator = std::make_shared<ControlsCreator>(
        this, m_grid, m_style, [this](const std::string& bind) { parameterChanged(bind); }, m_buttonCallback,
        m_unitsManager, m_contextName);
    Bind(VORN_PARAMS_PANEL_EVT, &VornParamsPanel::OnVornParamsPanelEvent, this);
}

// Unbinds the handlers first, then clears both sides of the nesting links so that neither the
// outer panel nor the nested ones keep a pointer to this panel.
VornParamsPanel::~VornParamsPanel()
{
    if (m_treeCtrl) m_treeCtrl->Unbind(wxEVT_TREE_SEL_CHANGED, &VornParamsPanel::OnTreeSelChanged, this);
    disconnedTypeChoices();
    if (m_parentPanel) m_parentPanel->m_childPanels.erase(this);
    for (VornParamsPanel* child : m_childPanels) child->m_parentPanel = nullptr;
}

// Returns an empty pointer for an unknown bind instead of inserting an entry.
std::shared_ptr<ParamDescriptorGUI> VornParamsPanel::getEditor(const std::string& bind) const
{
    const auto it = m_editors.find(bind);
    return it == m_editors.end() ? std::shared_ptr<ParamDescriptorGUI>() : it->second;
}

// m_bUpdating stays true during the rebuild so that layout requests from nested panels return
// early. It is restored to its previous value rather than to false, so calls can nest. The single
// layoutStep afterwards lays everything out.
void VornParamsPanel::setDescriptors(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters)
{
    if (!m_parentPanel) m_bCustomControls = ParamDescriptorGUI::m_bUseCustomControls;
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    setDescriptorsInternal(descriptors, parameters);
    layoutStep();
    m_bUpdating = wasUpdating;
}

void VornParamsPanel::setDescriptorsInternal(const std::vector<ParameterMap>& descriptors,
                                             const ParameterMap& parameters)
{
    rebuild(descriptors, parameters);
    // Copied because setParametersInternal may rebuild, and the rebuild clears the front map
    // before it reads the values.
    const ParameterMap shown = m_parameterMapStack.back();
    setParametersInternal(shown);
}

void VornParamsPanel::setParametersInternal(const ParameterMap& parameters, bool) { setParametersInternal(parameters); }

// Returns to the top level. The full list becomes the shown descriptors and only the front map is
// kept. The tree path is cleared with it because relinkStack needs the path to be exactly one
// entry shorter than the stack.
void VornParamsPanel::resetStack()
{
    m_currentDescriptors = m_descriptors;
    m_parameterMapStack.resize(1);
    m_treePath.clear();
}

// Without templates, the incoming map is filtered through the descriptors, nested maps included.
// With templates, it is taken whole. The editors are always built for the top level, because
// resetStack dropped any tree level.
void VornParamsPanel::rebuild(const std::vector<ParameterMap>& descriptors, const ParameterMap& parameters)
{
    m_descriptors = descriptors;
    resetStack();
    ParameterMap& first = m_parameterMapStack.front();
    if (m_defaultDescriptors.empty()) {
        selectiveCopy(parameters, first, m_descriptors, false);
        // Keys no descriptor describes (a newer project, another version's
        // parameter) travel on untouched: the panel must not lose data.
        for (const auto& entry : parameters)
            if (!describedBind(m_descriptors, entry.first)) first[entry.first] = entry.second;
    } else {
        first = parameters;
    }
    // Runs after the front map is filled, because the tree's active alternatives are chosen from
    // its values.
    generateTree();
    buildEditors(m_currentDescriptors, m_parameterMapStack.back(), nullptr);
    m_bNeedsLayout = true;
}

// Groups descriptors that share a bind and computes the active ids from values, so the creator
// builds editors only for those. Nested panels of the previous build are unlinked and forgotten
// first, so m_childPanels then holds only panels that register afterwards.
void VornParamsPanel::buildEditors(const std::vector<ParameterMap>& descriptors, const ParameterMap& values,
                                   wxWindow* window)
{
    std::vector<std::vector<int>> groups;
    std::vector<int> active;
    const nk::ParameterMapVector view(descriptors);
    nk::groupDescriptorsByBind(view, groups);
    nk::getActiveDescriptorIDs(view, groups, values, active);
    for (VornParamsPanel* child : m_childPanels) child->m_parentPanel = nullptr;
    m_childPanels.clear();
    // No handler of an old type choice may reach a control the build destroys.
    disconnedTypeChoices();
    {
        // A rebuild (an alternative switched, a tree level shown, a nested
        // list grown) takes the controls that the outermost panel was last
        // given its descriptors with: an owner may turn the switch on only
        // while it sets them.
        const VornParamsPanel* outermost = this;
        while (outermost->m_parentPanel) outermost = outermost->m_parentPanel;
        // Holds the outermost panel's switch only while createGUI runs; leaving the scope restores
        // the global value.
        const CustomControlsSwitch controls(outermost->m_bCustomControls);
        m_editors = m_controlsCreator->createGUI(descriptors, groups, active, m_typeChoiceEditors, window);
    }
    connectTypeChoices();
}

void VornParamsPanel::setParameters(const ParameterMap& parameters)
{
    const bool wasUpdating = m_bUpdating;
    m_bUpdating = true;
    // The map may be this panel's own (getParameters): keep it from the clear.
    const ParameterMap shown = parameters;
    // Emptying the shown level means keys from earlier values vanish unless the new map has them
    // again.
    m_parameterMapStack.back().clear();
    setParametersInternal(shown);
    layoutStep();
    m_bUpdating = wasUpdating;
}

void VornParamsPanel::setParameters(std::shared_ptr<ParameterMap> external)
{
    // A null pointer only detaches the external map; the values shown stay as they are.
    m_externalParameters = external;
    if (external) setParameters(*external);
}

// Finds the level of parameters the tree path points at and rebuilds when a value no longer fits
// its editor or a template produced a descriptor. It then pushes each value into its editor and
// stores what the editor reports back. Hidden editors are not set, but their raw value is carried
// over.
void VornParamsPanel::setParametersInternal(const ParameterMap& parameters)
{
    const ParameterMap* shownLevel = nullptr;
    const bool regenerate = needRegeneration(parameters, shownLevel);
    // shownLevel is null when the tree path is missing in parameters, and an empty map is shown
    // then.
    ParameterMap shown = shownLevel ? *shownLevel : ParameterMap();
    // May append to m_descriptors, which is why the rebuild below passes m_descriptors again.
    const bool generated = generateDescriptorsFromDefault(shown);
    if (regenerate || generated) {
        rebuild(m_descriptors, parameters);
        Layout();
        // The rebuild returned to the top level.
        shown = parameters;
    }
    ParameterMap& target = m_parameterMapStack.back();
    for (const auto& entry : m_editors) {
        const ParameterMap& d = entry.second->getDescriptor();
        bool visible = true;
        nk::get_param("visible", d, visible);
        const auto it = shown.find(entry.first);
        if (visible) {
            // A key absent from the map gives the editor an empty any.
            entry.second->set(it == shown.end() ? std::any() : it->second);
            // Any grid value marks the panel as needing layout, whether or not it changed.
            if (textOf(d, "type") == "grid") m_bNeedsLayout = true;
            target[entry.first] = entry.second->get();
        } else if (it != shown.end()) {
            target[entry.first] = it->second;
        }
    }
    std::string name;
    if (nk::get_param("__descriptor_name__", shown, name)) target["__descriptor_name__"] = name;
    // Keys that no editor shows are kept as they came.
    for (const auto& entry : shown)
        if (!m_editors.count(entry.first) && !target.count(entry.first)) target[entry.first] = entry.second;
}

// Walks m_treePath into parameters, and a step holding a non-map value returns true at once with
// shown set to the level above. Each named-alternative editor then needs a map carrying its name,
// and each stored key with a visible editor needs a value of a fitting type. An int-default editor
// on a bind with one descriptor accepts a double because both are arithmetic. With two descriptors
// on that bind, the same double forces a rebuild.
bool VornParamsPanel::needRegeneration(const ParameterMap& parameters, const ParameterMap*& shown) const
{
    static const ParameterMap empty;
    const ParameterMap* level = &parameters;
    bool missing = false;
    for (const std::string& key : m_treePath) {
        const auto it = level->find(key);
        if (it == level->end()) {
            missing = true;
            break;
        }
        const ParameterMap* nested = std::any_cast<ParameterMap>(&it->second);
        if (!nested) {
            shown = level;
            return true;
        }
        level = nested;
    }
    // A missing path compares against an empty map, and neither loop below can ask for a rebuild
    // then.
    shown = missing ? nullptr : level;
    const ParameterMap& values = missing ? empty : *level;

    for (const auto& entry : m_editors) {
        const ParameterMap& d = entry.second->getDescriptor();
        if (!nk::has_param("__descriptor_name__", d)) continue;
        const auto it = values.find(entry.first);
        if (it == values.end() || !it->second.has_value()) continue;
        const ParameterMap* nested = std::any_cast<ParameterMap>(&it->second);
        // A named alternative bound to a non-map value needs another editor.
        if (!nested) return true;
        // A nested map without a name is accepted here.
        if (nk::has_param("__descriptor_name__", *nested) &&
            textOf(*nested, "__descriptor_name__") != textOf(d, "__descriptor_name__"))
            return true;
    }

    for (const auto& entry : values) {
        if (entry.first == "__descriptor_name__" || !entry.second.has_value()) continue;
        bool skip = false;
        // Counts the top-level descriptors sharing the bind, so alternatives can be told from a
        // single descriptor below.
        int described = 0;
        for (const ParameterMap& d : m_descriptors) {
            if (textOf(d, "bind") != entry.first) continue;
            ++described;
            bool visible = true;
            nk::get_param("visible", d, visible);
            // One hidden or type-none descriptor of the bind is enough to skip its check.
            if (textOf(d, "type") == "none" || !visible) skip = true;
        }
        if (skip) continue;
        const auto editor = m_editors.find(entry.first);
        if (editor == m_editors.end()) continue;
        const ParameterMap& d = editor->second->getDescriptor();
        const std::string type = textOf(d, "type");
        const std::any& v = entry.second;
        bool fits = false;
        if (type == "none") {
            fits = true;
        } else if (type == "multi_map") {
            fits = std::any_cast<ParameterMap>(&v) != nullptr;
        } else if (type == "parameter_map") {
            // Two missing names fit, as in the selective copy.
            const ParameterMap* nested = std::any_cast<ParameterMap>(&v);
            fits = nested && textOf(*nested, "__descriptor_name__") == textOf(d, "__descriptor_name__");
        } else if (type == "grid") {
            fits = std::any_cast<std::vector<ParameterMap>>(&v) || std::any_cast<std::vector<std::any>>(&v);
        } else if (type == "parameter_vector") {
            fits = std::any_cast<std::vector<std::any>>(&v) != nullptr;
        } else if (type == "string") {
            fits = std::any_cast<std::string>(&v) || std::any_cast<std::wstring>(&v);
        } else {
            const auto def = d.find("default");
            // Other types need the value's exact C++ type to equal the default's; a descriptor
            // without a default never fits.
            fits = def != d.end() && def->second.type() == v.type();
            // A bind without alternatives keeps its editor for a number of
            // another arithmetic type: the editor converts it.
            if (!fits && described == 1 && def != d.end() && isArithmetic(def->second) && isArithmetic(v))
                fits = true;
        }
        if (!fits) return true;
    }
    return false;
}

// changedOnly rebuilds a mutable member map on each call, so the returned reference reflects only
// the latest call. Binds recorded by parameterChanged but absent from the whole map are left out.
const ParameterMap& VornParamsPanel::getParameters(bool changedOnly) const
{
    if (!changedOnly) return m_parameterMapStack.front();
    m_changedParameters.clear();
    const ParameterMap& whole = m_parameterMapStack.front();
    for (const std::string& bind : m_changedBinds) {
        const auto it = whole.find(bind);
        if (it != whole.end()) m_changedParameters[bind] = it->second;
    }
    return m_changedParameters;
}

// Unknown binds are ignored. The value is written into the shown level, and relinkStack copies it
// up to the front map before the owner callback runs. The external map is updated last, and is
// skipped when it is the front map itself.
void VornParamsPanel::parameterChanged(const std::string& bind)
{
    const auto it = m_editors.find(bind);
    if (it == m_editors.end()) return;
    m_parameterMapStack.back()[bind] = it->second->get();
    m_changedBinds.insert(bind);
    relinkStack();
    if (m_paramsChangedCallback && m_bParamsChangedCallbackEnabled) m_paramsChangedCallback();
    if (m_externalParameters && m_externalParameters.get() != &m_parameterMapStack.front())
        *m_externalParameters = m_parameterMapStack.front();
}

void VornParamsPanel::relinkStack()
{
    // Copies bottom-up: with three levels, level 2 goes into level 1 under m_treePath[1], then
    // level 1 into level 0 under m_treePath[0]. The stack never has fewer than one level, so with
    // one level the loop does nothing.
    for (size_t level = m_parameterMapStack.size() - 1; level > 0; --level)
        m_parameterMapStack[level - 1][m_treePath[level - 1]] = m_parameterMapStack[level];
}

void VornParamsPanel::synchronizeParameterMapStack() { relinkStack(); }

const ParameterMap& VornParamsPanel::syncParameters()
{
    // Copy first: an editor's report may rebuild nothing, but keep the
    // iteration independent of the map it reports into.
    const EditorMap editors = m_editors;
    // Every editor reports first; then all values are read into the shown level, as
    // parameterChanged does for one bind.
    for (const auto& entry : editors) entry.second->changed();
    for (const auto& entry : editors) m_parameterMapStack.back()[entry.first] = entry.second->get();
    relinkStack();
    return m_parameterMapStack.front();
}

void VornParamsPanel::setButtonCallback(ButtonCallback callback)
{
    m_buttonCallback = callback;
    m_controlsCreator->setButtonCallback(std::move(callback));
}

void VornParamsPanel::setUnitsManager(UnitsManagerPtr units)
{
    // Only a replacement rebuilds, and the first manager is just passed to the creator. The copies
    // are needed because setDescriptors overwrites both m_descriptors and the front map.
    const bool had = static_cast<bool>(m_unitsManager);
    m_unitsManager = units;
    m_controlsCreator->setUnitsManager(units);
    if (had) {
        const std::vector<ParameterMap> descriptors = m_descriptors;
        const ParameterMap values = m_parameterMapStack.front();
        setDescriptors(descriptors, values);
    }
}

void VornParamsPanel::setGraphicLayout(std::shared_ptr<VornGraphicLayout> theme)
{
    m_controlsCreator->setGraphicLayout(theme);
    // The theme is applied to this panel as well as handed to the creator for the controls it
    // builds.
    if (theme) theme->initControl(this);
}

std::shared_ptr<VornGraphicLayout> VornParamsPanel::getGraphicLayout() const
{
    return m_controlsCreator->getGraphicLayout();
}

// Links both directions and takes the outer panel's graphic layout; passing null only clears
// m_parentPanel.
void VornParamsPanel::setParentParamsPanel(VornParamsPanel* outer)
{
    m_parentPanel = outer;
    if (!outer) return;
    outer->m_childPanels.insert(this);
    setGraphicLayout(outer->getGraphicLayout());
}

void VornParamsPanel::setContextName(const wxString& name)
{
    m_contextName = name;
    m_controlsCreator->setContextName(name);
}

void VornParamsPanel::enableInputs(bool enable)
{
    for (const auto& entry : m_editors) entry.second->enableInputs(enable);
}

void VornParamsPanel::closeChildWindows()
{
    for (const auto& entry : m_editors) entry.second->closeChildWindows();
    // Recurses into registered nested panels after this panel's own editors.
    for (VornParamsPanel* child : m_childPanels) child->closeChildWindows();
}

// Checks this panel's editors only, not the registered nested panels.
bool VornParamsPanel::hasChildWindowsOpen() const
{
    for (const auto& entry : m_editors)
        if (entry.second->hasSubDlgOpen()) return true;
    return false;
}

// Returns early if any outer panel is updating, because that panel's setDescriptors or
// setParameters ends with its own layoutStep. The layout callback fires only when the pass
// actually laid something out.
void VornParamsPanel::layoutStep()
{
    VornParamsPanel* outermost = this;
    for (VornParamsPanel* p = m_parentPanel; p; p = p->m_parentPanel) {
        if (p->m_bUpdating) return;
        outermost = p;
    }
    // Checked on this panel, not on the outermost one.
    if (m_bNoLayout) return;
    outermost->Freeze();
    const bool laidOut = parentLayout(outermost);
    outermost->Thaw();
    if (laidOut && outermost->m_layoutCallback) outermost->m_layoutCallback();
}

void VornParamsPanel::parentLayout() { layoutStep(); }

// Works depth-first. A nested panel that was laid out has its windows up to panel re-laid and
// fitted, which marks panel as needing layout. Every nested panel's size and every notebook page's
// best size feed the notebook minimum. Pages of 300x200 and 250x260 with a 24-pixel tab bar give
// 300x286. Returns false when nothing needed layout.
bool VornParamsPanel::parentLayout(VornParamsPanel* panel)
{
    if (!panel) return false;
    int widest = 0, tallest = 0;
    for (VornParamsPanel* child : panel->m_childPanels) {
        if (parentLayout(child)) {
            panel->m_bNeedsLayout = true;
            for (wxWindow* w = child; w && w != panel; w = w->GetParent()) {
                w->Layout();
                if (w->GetSizer()) w->GetSizer()->Fit(w);
            }
        }
        widest = std::max(widest, child->GetSize().x);
        tallest = std::max(tallest, child->GetSize().y);
    }
    if (!panel->m_bNeedsLayout) return false;
    if (wxAuiNotebook* notebook = panel->m_controlsCreator->getNotebook()) {
        for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
            const wxSize size = notebook->GetPage(i)->GetBestSize();
            widest = std::max(widest, size.x);
            tallest = std::max(tallest, size.y);
        }
        notebook->SetMinSize(wxSize(widest, tallest + notebook->GetTabCtrlHeight() + 2));
        notebook->InvalidateBestSize();
        notebook->Layout();
    }
    panel->InvalidateBestSize();
    panel->Layout();
    panel->m_bNeedsLayout = false;
    return true;
}

// Skipped so the event keeps propagating past this panel.
void VornParamsPanel::OnVornParamsPanelEvent(wxCommandEvent& event) { event.Skip(); }

}  // namespace VornholtWidgets
