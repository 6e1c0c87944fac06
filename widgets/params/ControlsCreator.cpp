/*
 * Builds the editors of a parameter panel. Descriptors come in groups of alternatives, and
 * `active` picks one per group. createGUI makes an editor for each active descriptor through the
 * type factory and places it in the grid sizer, in rows or in columns. A map in tabbed mode goes
 * onto a page of one shared notebook instead. A group with several alternatives gets a type choice
 * whose items point at key strings owned by m_choiceKeys. When a rebuild comes from one of these
 * choices, the three choice maps let the choices survive it, and rebuildPage can redo a single
 * notebook page. Editors are kept in m_editors by their "bind" name.
 */
#include "widgets/params/ControlsCreator.h"

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "foundation/ParameterDescriptors.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/BlackbodyDescriptorGUI.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/FloatVecDescriptorGUI.h"
#include "widgets/params/GainedColorDescriptorGUI.h"
#include "widgets/params/GridDescriptorGUI.h"
#include "widgets/params/MultiMapDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/ParameterMapDescriptorGUI.h"
#include "widgets/params/ParameterVectorDescriptorGUI.h"
#include "widgets/params/PlotDescriptorGUI.h"
#include "widgets/params/SeparatorDescriptorGUI.h"
#include "widgets/params/StringDescriptorGUI.h"
#include "widgets/params/StringListDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

// m_notebook stays null until a build meets its first tabbed map.
ControlsCreator::ControlsCreator(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                 ChangedCallback changedCallback, ButtonCallback buttonCallback,
                                 UnitsManagerPtr unitsManager, const wxString& contextName)
    : m_parentWindow(parent),
      m_sizer(sizer),
      m_style(style),
      m_notebook(nullptr),
      m_changedCallback(std::move(changedCallback)),
      m_buttonCallback(std::move(buttonCallback)),
      m_unitsManager(std::move(unitsManager)),
      m_contextName(contextName)
{
}

// Picks the editor class from the descriptor's "type" word. An empty pointer means no editor, and
// createGUI skips such descriptors.
std::shared_ptr<ParamDescriptorGUI> ControlsCreator::createParamDescriptorGUI(const ParameterMap& descriptor,
                                                                              ChangedCallback changed,
                                                                              ButtonCallback button,
                                                                              UnitsManagerPtr units, int typeChoice,
                                                                              const wxString& contextName)
{
    std::string type;
    nk::get_param("type", descriptor, type);
    typedef std::shared_ptr<ParamDescriptorGUI> Editor;
    if (type == "string") return Editor(new StringDescriptorGUI(descriptor, changed, button, units, typeChoice, false));
    if (type == "file") return Editor(new FileDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "irregular_spectrum") return Editor();
    if (type == "float") return Editor(new FloatDescriptorGUI(descriptor, changed, button, units, typeChoice, false));
    if (type == "double") return Editor(new DoubleDescriptorGUI(descriptor, changed, button, units, typeChoice, false));
    if (type == "int") return Editor(new IntDescriptorGUI(descriptor, changed, button, units, typeChoice, false));
    // "point2" and "vec2" share the two-float editor.
    if (type == "point2" || type == "vec2")
        return Editor(new FloatVec2DescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "vec3") return Editor(new FloatVec3DescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "bool") return Editor(new BoolDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "color") return Editor(new ColorDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "gained_color")
        return Editor(new GainedColorDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "blackbody") return Editor(new BlackbodyDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "choice") return Editor(new ChoiceDescriptorGUI(descriptor, changed, button, units, typeChoice));
    // The map-like editors take the context name in place of typeChoice.
    if (type == "parameter_map")
        return Editor(new ParameterMapDescriptorGUI(descriptor, changed, button, units, contextName));
    if (type == "parameter_vector")
        return Editor(new ParameterVectorDescriptorGUI(descriptor, changed, button, units, contextName));
    if (type == "separator") return Editor(new SeparatorDescriptorGUI(descriptor, changed, button, units));
    if (type == "grid") return Editor(new GridDescriptorGUI(descriptor, changed, button, units, typeChoice));
    if (type == "plot") return Editor(new PlotDescriptorGUI(descriptor, changed, button, units, typeChoice, false));
    if (type == "multi_map")
        return Editor(new MultiMapDescriptorGUI(descriptor, changed, button, units, contextName));
    if (type == "string_list")
        return Editor(new StringListDescriptorGUI(descriptor, changed, button, units, contextName));
    // Types of other products have no editor.
    if (type == "image_texture" || type == "spectrum_data") return Editor();
    // Any other type word: a plain editor keeps the value unchanged (no
    // control).
    return Editor(new ParamDescriptorGUI(descriptor, changed, button, units, typeChoice));
}

// Only editors made through this overload are given this creator through init().
std::shared_ptr<ParamDescriptorGUI> ControlsCreator::createParamDescriptorGUI(const ParameterMap& descriptor,
                                                                              int typeChoice)
{
    std::shared_ptr<ParamDescriptorGUI> editor = createParamDescriptorGUI(
        descriptor, m_changedCallback, m_buttonCallback, m_unitsManager, typeChoice, m_contextName);
    if (editor) editor->init(this);
    return editor;
}

// Maps the style word to a sub-panel mode: "in_place" 0, "tabbed" 1, "popup" and "popup_rt" 2. A
// missing or unknown word gives `fallback`. createGUI builds a notebook page for mode 1.
int ControlsCreator::getSubPanelsModeStyle(const ParameterMap& descriptor, int fallback)
{
    std::string style;
    if (!nk::get_param("parameter_map_style", descriptor, style)) return fallback;
    if (style == "in_place") return 0;
    if (style == "tabbed") return 1;
    if (style == "popup" || style == "popup_rt") return 2;
    return fallback;
}

namespace {

// Every window a sizer holds, also through the sizers inside it (the boxes
// of box layouts, the titled boxes of nested maps), except the keys of
// `kept`. A titled box's own static box is not listed: its sizer deletes it.
void windowsOf(wxSizer* sizer, const std::map<wxWindow*, int>& kept, std::vector<wxWindow*>& found)
{
    // Recurses into nested sizers so that windows inside box layouts are found too.
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxWindow* w = item->GetWindow()) {
            if (!kept.count(w)) found.push_back(w);
        } else if (wxSizer* inner = item->GetSizer()) {
            windowsOf(inner, kept, found);
        }
    }
}

// Destroys every window of the sizer but the kept ones and empties it.
void clearKeeping(wxSizer* sizer, const std::map<wxWindow*, int>& kept)
{
    std::vector<wxWindow*> doomed;
    windowsOf(sizer, kept, doomed);
    // Detaches every item without deleting windows: the kept choices stay alive but leave the
    // sizer, so they must be added again.
    sizer->Clear(false);
    for (wxWindow* w : doomed) w->Destroy();
}

}  // namespace

void ControlsCreator::clearGrid(bool keepTypeChoices)
{
    if (!keepTypeChoices) {
        // Deletes every window, the type choices among them, so the maps that name them and the
        // keys their items point at are dropped too.
        m_sizer->Clear(true);
        m_typeChoiceByGroup.clear();
        m_groupByTypeChoice.clear();
        m_pageByTypeChoice.clear();
        m_choiceKeys.clear();
        return;
    }
    // A type choice on a page of the notebook goes with the notebook: forget
    // it first (a new window could take its address).
    for (const auto& onPage : std::map<wxWindow*, wxWindow*>(m_pageByTypeChoice)) forgetTypeChoice(onPage.first);
    // The grid's type choices survive. m_choiceKeys is not cleared, so their item data still
    // points at live strings.
    clearKeeping(m_sizer, m_groupByTypeChoice);
}

void ControlsCreator::forgetTypeChoice(wxWindow* control)
{
    // Removes the control from all three maps; a control that is in none of them changes nothing.
    const auto group = m_groupByTypeChoice.find(control);
    if (group != m_groupByTypeChoice.end()) {
        m_typeChoiceByGroup.erase(group->second);
        m_groupByTypeChoice.erase(group);
    }
    m_pageByTypeChoice.erase(control);
}

const EditorMap& ControlsCreator::createGUI(const std::vector<ParameterMap>& descriptors,
                                            const std::vector<std::vector<int>>& groups,
                                            const std::vector<int>& active, TypeChoiceMap& typeChoices,
                                            wxWindow* window)
{
    // A type choice on a notebook page, whose group still shows a tabbed map, only redoes its own
    // page and leaves the rest of the grid as it is.
    if (window && m_pageByTypeChoice.count(window) && tabbedMapActive(descriptors, active, window))
        return rebuildPage(descriptors, groups, active, typeChoices, window);

    // The open tab is remembered so that it can be selected again in the new notebook.
    const int selectedPage = m_notebook ? m_notebook->GetSelection() : -1;
    // The old notebook is in the sizer and is not kept, so clearGrid destroys it.
    m_notebook = nullptr;
    m_pageBinds.clear();
    // A non-null window means the rebuild came from a type choice, so the choices are kept.
    clearGrid(window != nullptr);
    m_editors.clear();
    int row = 0, col = 0;
    // In columns every editor starts in the same row, and a type choice sits
    // above its own editor's columns: the editors start one row lower when
    // any group shows one. (In rows a choice takes the row above its editor.)
    const bool columns = m_style.m_iOrientation == 1;
    if (columns && anyGridTypeChoice(descriptors, groups, active, window)) row = 1;

    // groups and active are read in parallel; entries beyond the shorter one are ignored, and an
    // out-of-range index gives that group no editor and no choice.
    for (size_t g = 0; g < groups.size() && g < active.size(); ++g) {
        const int index = active[g];
        if (index < 0 || index >= static_cast<int>(descriptors.size())) continue;
        const ParameterMap& descriptor = descriptors[index];
        std::string bind, type;
        nk::get_param("bind", descriptor, bind);
        nk::get_param("type", descriptor, type);
        const bool mapType = nk::parameterIsMapType(type);
        const bool alternatives = groups[g].size() >= 2;
        // typeChoice is 1 when the group has alternatives and -1 otherwise.
        std::shared_ptr<ParamDescriptorGUI> editor = createParamDescriptorGUI(descriptor, alternatives ? 1 : -1);
        if (!editor) continue;
        // A later group with the same bind replaces the earlier editor in the map.
        m_editors[bind] = editor;

        wxWindow* parent = m_parentWindow;
        wxWindow* page = nullptr;
        ParamDescriptorGUIStyle style = m_style;
        // An editor lays out its own widgets in rows even when the grid runs in columns.
        style.m_iOrientation = 0;
        bool shown = true;
        nk::get_param("visible", descriptor, shown);
        if (mapType) {
            bool found = false;
            nk::getParameterSubDefinitions(descriptor, &found);
            // A map with no sub-definitions is hidden, but its editor still goes into m_editors.
            if (!found) {
                shown = false;
            } else if (shown) {
                style.m_iSubPanelsMode = getSubPanelsModeStyle(descriptor, style.m_iSubPanelsMode);
                std::string controlType;
                nk::get_param("control_type", descriptor, controlType);
                if (controlType == "tree") style.m_iTreeMode = 1;
                if (style.m_iSubPanelsMode == 1) {
                    page = createSubPanelsNotebookPage(row, col, descriptor);
                    parent = page;
                }
            }
        }

        wxArrayString keys, names;
        bool needChoice = false, allMaps = false;
        getChoicesStrings(descriptors, groups[g], keys, names, needChoice, allMaps);
        wxWindow* choice = nullptr;
        if (window) {
            // Kept choices are found by group position, so reuse assumes the groups come in the
            // same order as in the last build.
            const auto kept = m_typeChoiceByGroup.find(static_cast<int>(g));
            if (kept != m_typeChoiceByGroup.end()) choice = kept->second;
        }
        // Kept choices are found by group position, so reuse assumes the groups come in the same
        // order as in the last build.
        if (choice && choice->GetParent() != (page ? page : m_parentWindow)) {
            // The bind moved between the grid and a page of its own: a window
            // cannot follow, a new choice takes its place.
            forgetTypeChoice(choice);
            choice->Destroy();
            choice = nullptr;
        }
        // In columns a choice in the grid is placed once its editor's
        // columns are known.
        const int choiceRow = columns && !page ? -1 : row;
        if (choice) {
            addDescriptorChoice(choice, choiceRow, page, allMaps);
        } else {
            // A new build, or a group whose choice sat on a page of the old
            // notebook and went with it: a new type choice.
            choice = addDescriptorChoices(keys, names, choiceRow, page, needChoice, allMaps);
            if (choice) {
                m_typeChoiceByGroup[static_cast<int>(g)] = choice;
                m_groupByTypeChoice[choice] = static_cast<int>(g);
                if (page) m_pageByTypeChoice[choice] = page;
                // Only a new choice is set to the active descriptor's position in the group; a
                // kept choice keeps the selection it already shows.
                int position = -1;
                for (size_t i = 0; i < groups[g].size(); ++i)
                    if (groups[g][i] == index) position = static_cast<int>(i);
                if (position >= 0) setChoiceSelection(choice, position);
            }
        }
        if (choice) {
            // Entries are keyed by the choice's window id; entries left from earlier builds are
            // not removed here.
            typeChoices[choice->GetId()] = std::make_pair(editor, choice);
            // In rows the choice took a row of its own above the editor.
            if (!page && !columns) ++row;
        }
        // A hidden editor builds no widgets, but it stays in m_editors and in typeChoices.
        if (shown) editor->createGUI(parent, m_sizer, style, page ? 1 : row, page ? 0 : col);
        if (page) addSubPanelsNotebookPage(descriptor, page);
        if (m_style.m_iOrientation == 0) {
            row += editor->getRows();
        } else if (columns) {
            int width = shown ? editor->getColumns() : 0;
            // E.g. an editor 3 columns wide at col 0 puts its choice at column 1, spanning 2, and
            // the next editor starts at column 3.
            if (choice && !page) width = placeChoiceAbove(choice, col, width, allMaps);
            col += width;
        }
    }
    // The tab is selected again only if the new notebook has that many pages.
    if (m_notebook && selectedPage >= 0 && static_cast<int>(m_notebook->GetPageCount()) > selectedPage)
        m_notebook->SetSelection(selectedPage);
    stretchTextFields();
    return m_editors;
}

void ControlsCreator::stretchTextFields()
{
    // Only the rows layout is widened.
    if (m_style.m_iOrientation != 0) return;
    int last = -1;
    // last becomes the rightmost column any item covers; e.g. an item at column 3 spanning 2 gives
    // 4.
    for (wxSizerItem* item : m_sizer->GetChildren()) {
        const wxGBSizerItem* cell = static_cast<const wxGBSizerItem*>(item);
        last = std::max(last, cell->GetPos().GetCol() + cell->GetSpan().GetColspan() - 1);
    }
    // A text field alone in its column kept its narrow default width there
    // ("Soft blur" showed as "oft blur"): it reaches as far as the fields of
    // the grid do, over the cells free to its right.
    for (const auto& entry : m_editors) {
        std::string type;
        nk::get_param("type", entry.second->getDescriptor(), type);
        const StringDescriptorGUI* editor = dynamic_cast<const StringDescriptorGUI*>(entry.second.get());
        wxTextCtrl* text = editor && type == "string" ? editor->getTextCtrl() : nullptr;
        // Multi-line fields are left alone. FindItem gives null for a field that is not directly
        // in this sizer, such as one on a notebook page.
        wxGBSizerItem* cell = text && !text->IsMultiLine() ? m_sizer->FindItem(text) : nullptr;
        if (!cell || cell->GetSpan() != wxGBSpan(1, 1)) continue;
        // E.g. a field at column 2 with last 4 gets span 1x3.
        const wxGBSpan wider(1, last - cell->GetPos().GetCol() + 1);
        // The span is widened only when no other item covers any of the added cells.
        if (wider.GetColspan() > 1 && !m_sizer->CheckForIntersection(cell->GetPos(), wider, cell)) cell->SetSpan(wider);
    }
}

// True only when `control` is a known type choice whose group's active descriptor is a visible map
// with sub-definitions in tabbed mode, the same conditions under which createGUI builds a page.
bool ControlsCreator::tabbedMapActive(const std::vector<ParameterMap>& descriptors, const std::vector<int>& active,
                                      wxWindow* control) const
{
    const auto group = m_groupByTypeChoice.find(control);
    if (group == m_groupByTypeChoice.end() || group->second < 0 || group->second >= static_cast<int>(active.size()))
        return false;
    const int index = active[group->second];
    if (index < 0 || index >= static_cast<int>(descriptors.size())) return false;
    const ParameterMap& descriptor = descriptors[index];
    std::string type;
    nk::get_param("type", descriptor, type);
    bool found = false, shown = true;
    nk::get_param("visible", descriptor, shown);
    if (!nk::parameterIsMapType(type) || !shown) return false;
    nk::getParameterSubDefinitions(descriptor, &found);
    return found && getSubPanelsModeStyle(descriptor, m_style.m_iSubPanelsMode) == 1;
}

const EditorMap& ControlsCreator::rebuildPage(const std::vector<ParameterMap>& descriptors,
                                              const std::vector<std::vector<int>>& groups,
                                              const std::vector<int>& active, TypeChoiceMap& typeChoices,
                                              wxWindow* control)
{
    // createGUI calls this only after finding `control` in m_pageByTypeChoice, which the lookup
    // relies on.
    wxWindow* page = m_pageByTypeChoice[control];
    // Empties the page except for the type choices, then puts this choice back at the top.
    if (wxSizer* pageSizer = page->GetSizer()) clearKeeping(pageSizer, m_groupByTypeChoice);
    addDescriptorChoice(control, 0, page, false);
    const int g = m_groupByTypeChoice[control];
    // A stale group index leaves the page holding only the choice.
    if (g < 0 || g >= static_cast<int>(groups.size()) || g >= static_cast<int>(active.size())) return m_editors;
    // active[g] has already been range-checked by tabbedMapActive.
    const ParameterMap& descriptor = descriptors[active[g]];
    std::string bind;
    nk::get_param("bind", descriptor, bind);
    ParamDescriptorGUIStyle style = m_style;
    style.m_iOrientation = 0;
    style.m_iSubPanelsMode = getSubPanelsModeStyle(descriptor, style.m_iSubPanelsMode);
    // Only this bind's editor is replaced; the others in m_editors stay as they were.
    std::shared_ptr<ParamDescriptorGUI> editor = createParamDescriptorGUI(descriptor, groups[g].size() >= 2 ? 1 : -1);
    if (editor) {
        editor->createGUI(page, m_sizer, style, 1, 0);
        m_editors[bind] = editor;
        typeChoices[control->GetId()] = std::make_pair(editor, control);
    }
    return m_editors;
}

void ControlsCreator::getChoicesStrings(const std::vector<ParameterMap>& descriptors, const std::vector<int>& group,
                                        wxArrayString& keys, wxArrayString& names, bool& needChoice,
                                        bool& allMaps) const
{
    // keys and names grow in step, one item per alternative. A "parameter_map" without a
    // descriptor name adds neither, and neither does an out-of-range index.
    needChoice = false;
    allMaps = !group.empty();
    for (int index : group) {
        if (index < 0 || index >= static_cast<int>(descriptors.size())) continue;
        const ParameterMap& d = descriptors[index];
        std::string type;
        nk::get_param("type", d, type);
        std::wstring name;
        // Without "type_name", the name shown is the type word passed through
        // getParametersDisplayTypeName.
        if (!nk::get_param("type_name", d, name)) {
            std::string display = type;
            nk::getParametersDisplayTypeName(display);
            name = wxString::FromUTF8(display).ToStdWstring();
        }
        bool need = false;
        // One member asking for a choice is enough to force it, even with a single key.
        if (nk::get_param("__need_type_choice__", d, need) && need) needChoice = true;
        if (type == "parameter_map") {
            std::string descriptorName;
            if (nk::get_param("__descriptor_name__", d, descriptorName)) {
                names.Add(wxString(name));
                keys.Add(wxString::FromUTF8(descriptorName));
            }
        } else {
            keys.Add(wxString::FromUTF8(type));
            names.Add(wxString(name));
            // allMaps stays true only while every valid member is a "parameter_map".
            allMaps = false;
        }
    }
}

wxWindow* ControlsCreator::addDescriptorChoices(const wxArrayString& keys, const wxArrayString& names, int row,
                                                wxWindow* page, bool needChoice, bool allMaps)
{
    // E.g. two keys, or one key with a forced choice, make a control; with one key and no forced
    // choice the group gets none.
    if (keys.size() <= 1 && !needChoice) return nullptr;
    wxWindow* parent = page ? page : m_parentWindow;
    if (ParamDescriptorGUI::m_bUseCustomControls) {
        // wxNewId gives each choice its own id, which createGUI uses as the typeChoices key.
        VornComboBox* combo = new VornComboBox(parent, wxNewId(), wxPoint(0, -100), wxDefaultSize, names,
                                               wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
        if (m_graphicLayout) m_graphicLayout->initControl(combo);
        for (size_t i = 0; i < keys.size() && i < combo->GetCount(); ++i) {
            m_choiceKeys.push_back(std::make_shared<wxString>(keys[i]));
            // Each item points at a string owned by m_choiceKeys, which stays alive until
            // clearGrid(false).
            combo->SetClientData(static_cast<unsigned>(i), m_choiceKeys.back().get());
        }
        addDescriptorChoice(combo, row, page, allMaps);
        return combo;
    }
    wxChoice* choice = new wxChoice(parent, wxNewId(), wxPoint(0, -100), wxDefaultSize, names, 0, wxDefaultValidator,
                                    "choice");
    for (size_t i = 0; i < keys.size() && i < choice->GetCount(); ++i) {
        m_choiceKeys.push_back(std::make_shared<wxString>(keys[i]));
        choice->SetClientData(static_cast<unsigned>(i), m_choiceKeys.back().get());
    }
    addDescriptorChoice(choice, row, page, allMaps);
    return choice;
}

void ControlsCreator::addDescriptorChoice(wxWindow* control, int row, wxWindow* page, bool allMaps)
{
    if (page) {
        if (wxSizer* pageSizer = page->GetSizer()) {
            // Inserted first, so that the choice sits above the page's editor.
            pageSizer->Insert(0, control, 0, wxALL | wxEXPAND, m_style.m_iBorder);
            page->Layout();
        }
        return;
    }
    if (row < 0) return;  // placed by placeChoiceAbove
    const int flags = wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND;
    // A choice over maps spans four columns from column 0; any other choice takes column 1 alone.
    if (allMaps)
        m_sizer->Add(control, wxGBPosition(row, 0), wxGBSpan(1, 4), flags, m_style.m_iBorder);
    else
        m_sizer->Add(control, wxGBPosition(row, 1), wxGBSpan(1, 1), flags, m_style.m_iBorder);
}

bool ControlsCreator::anyGridTypeChoice(const std::vector<ParameterMap>& descriptors,
                                        const std::vector<std::vector<int>>& groups, const std::vector<int>& active,
                                        wxWindow* window) const
{
    // Follows createGUI's own decision, so that the editors move down a row exactly when some
    // group will put a choice in the grid.
    for (size_t g = 0; g < groups.size() && g < active.size(); ++g) {
        const int index = active[g];
        if (index < 0 || index >= static_cast<int>(descriptors.size())) continue;
        // A tabbed map's choice sits on its page.
        std::string type;
        nk::get_param("type", descriptors[index], type);
        if (nk::parameterIsMapType(type) &&
            getSubPanelsModeStyle(descriptors[index], m_style.m_iSubPanelsMode) == 1)
            continue;
        if (window) {
            const auto kept = m_typeChoiceByGroup.find(static_cast<int>(g));
            // On a rebuild, a choice kept in the grid counts, because createGUI places it again.
            if (kept != m_typeChoiceByGroup.end() && kept->second->GetParent() == m_parentWindow) return true;
        }
        wxArrayString keys, names;
        bool needChoice = false, allMaps = false;
        getChoicesStrings(descriptors, groups[g], keys, names, needChoice, allMaps);
        if (keys.size() > 1 || needChoice) return true;
    }
    return false;
}

int ControlsCreator::placeChoiceAbove(wxWindow* control, int col, int width, bool allMaps)
{
    // Over the editor's inputs, right of its label (a map's choice spans the
    // whole editor), in the row above the editors; never narrower than one
    // column, so that the next editor starts after it.
    const int first = allMaps || width < 2 ? col : col + 1;
    // E.g. col 3, width 3 gives first 4 and span 2, returning 3. Width 1 or 0 gives first 3 and
    // span 1, returning 1.
    const int span = std::max(1, col + width - first);
    m_sizer->Add(control, wxGBPosition(0, first), wxGBSpan(1, span), wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND,
                 m_style.m_iBorder);
    return first + span - col;
}

wxString ControlsCreator::choiceKey(wxWindow* control, int item)
{
    const wxString* key = nullptr;
    if (wxChoice* choice = dynamic_cast<wxChoice*>(control)) {
        // An out-of-range item, a control of another type or an item with no data gives an empty
        // string.
        if (item < 0 || item >= static_cast<int>(choice->GetCount())) return wxString();
        key = static_cast<const wxString*>(choice->GetClientData(static_cast<unsigned>(item)));
    } else if (VornComboBox* combo = dynamic_cast<VornComboBox*>(control)) {
        if (item < 0 || item >= static_cast<int>(combo->GetCount())) return wxString();
        key = static_cast<const wxString*>(combo->GetClientData(static_cast<unsigned>(item)));
    }
    return key ? *key : wxString();
}

int ControlsCreator::choiceSelection(wxWindow* control)
{
    if (wxChoice* choice = dynamic_cast<wxChoice*>(control)) return choice->GetSelection();
    if (VornComboBox* combo = dynamic_cast<VornComboBox*>(control)) return combo->GetSelection();
    // -1 for a control that is neither kind of choice.
    return -1;
}

void ControlsCreator::setChoiceSelection(wxWindow* control, int item)
{
    if (wxChoice* choice = dynamic_cast<wxChoice*>(control)) choice->SetSelection(item);
    if (VornComboBox* combo = dynamic_cast<VornComboBox*>(control)) combo->SetSelection(item);
}

wxWindow* ControlsCreator::createSubPanelsNotebookPage(int row, int col, const ParameterMap& descriptor)
{
    // Page events reach the panel only when the parent window is a VornParamsPanel.
    VornParamsPanel* panel = dynamic_cast<VornParamsPanel*>(m_parentWindow);
    // One notebook per build: the first tabbed map places it at its own row and column, spanning
    // four columns, and later tabbed maps only add pages.
    if (!m_notebook) {
        long style = wxCLIP_CHILDREN | wxAUI_NB_SCROLL_BUTTONS;
        if (m_style.m_bFixedWidthTabs) style |= wxAUI_NB_TAB_FIXED_WIDTH;
        m_notebook = new wxAuiNotebook(m_parentWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        if (panel) {
            m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &VornParamsPanel::OnSubPanelsNotebookPageChanging,
                             panel);
            m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &VornParamsPanel::OnSubPanelsNotebookPageChanged, panel);
        }
        if (m_graphicLayout) m_graphicLayout->initControl(m_notebook);
        m_sizer->Add(m_notebook, wxGBPosition(row, col), wxGBSpan(1, 4), wxALL | wxEXPAND, m_style.m_iNotebookBorder);
    }
    bool scrolled = false;
    nk::get_param("scrolled", descriptor, scrolled);
    wxWindow* page = nullptr;
    if (scrolled) {
        wxScrolledWindow* s = new wxScrolledWindow(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxHSCROLL | wxVSCROLL | wxCLIP_CHILDREN | wxTAB_TRAVERSAL, "panel");
        // Scrolls in 10-pixel steps in both directions.
        s->SetScrollRate(10, 10);
        page = s;
    } else {
        page = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                           "panel");
    }
    if (m_graphicLayout) m_graphicLayout->initControl(page);
    // addDescriptorChoice and rebuildPage reach the page's content through this sizer.
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

void ControlsCreator::addSubPanelsNotebookPage(const ParameterMap& descriptor, wxWindow* page)
{
    VornParamsPanel* panel = dynamic_cast<VornParamsPanel*>(m_parentWindow);
    // The flag is set on this panel and on every ancestor panel only for the duration of AddPage.
    for (VornParamsPanel* p = panel; p; p = p->getParentParamsPanel()) p->setAddingPages(true);
    std::wstring name;
    nk::get_param("name", descriptor, name);
    // Added without selecting it, so the open tab does not change.
    m_notebook->AddPage(page, wxString(name), false);
    std::string bind;
    nk::get_param("bind", descriptor, bind);
    // m_pageBinds grows with the pages, so an index into it matches a page index.
    m_pageBinds.push_back(bind);
    for (VornParamsPanel* p = panel; p; p = p->getParentParamsPanel()) p->setAddingPages(false);
}

}  // namespace VornholtWidgets
