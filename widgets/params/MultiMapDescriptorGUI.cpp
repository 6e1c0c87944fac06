/*
 * Edits a map whose entries are numbered item maps. The constructor keeps the first sub-descriptor
 * as the template for every item. createGUI builds a list, four buttons and a nested
 * VornParamsPanel with one page per item, and set fills the list and the panel from a value. A
 * list row and a notebook page share an index: OnList moves the page, and the nested panel's page
 * callback moves the row. The add, remove and move handlers rewrite the nested panel's descriptors
 * or values and then call changed(), which posts ParametersChanged to this editor so that
 * OnParamsEvent stores the nested values and reports them later; until createGUI has built the
 * list and panel, set only stores the checked value.
 */
#include "widgets/params/MultiMapDescriptorGUI.h"

#include <algorithm>
#include <set>

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterTree.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

namespace {

// Appends " <number>" to a name, e.g. "Item" and 3 give "Item 3"; used for item descriptor names
// and for fallback list names.
std::wstring numbered(const std::wstring& name, int number)
{
    return name + wxString::Format(" %i", number).ToStdWstring();
}

// The notebook that holds the nested panel's item pages, reached through its controls creator;
// null when the weakly held panel is gone.
wxAuiNotebook* notebookOf(VornParamsPanel* panel)
{
    return panel ? panel->getControlsCreator()->getNotebook() : nullptr;
}

}  // namespace

// Every item is built from one template by itemDescriptor; with no sub-descriptors
// m_subDescriptors stays empty, and createGUI and OnAdd then do nothing.
MultiMapDescriptorGUI::MultiMapDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                             ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                             const wxString& contextName)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         -1),
      m_contextName(contextName)
{
    // Each item is one map described by the first sub-descriptor.
    std::vector<ParameterMap> storage;
    const std::vector<ParameterMap>& subs = ParamDescriptorGUIUtil::getSubDescriptors(m_descriptor, storage);
    if (!subs.empty()) m_subDescriptors.assign(1, subs.front());
    // Receives the ParametersChanged events that changed() posts to this editor.
    Bind(VORN_PARAMS_PANEL_EVT, &MultiMapDescriptorGUI::OnParamsEvent, this);
}

MultiMapDescriptorGUI::~MultiMapDescriptorGUI()
{
    // The nested panel may outlive this editor for a moment (its page goes
    // with the notebook): it must not call back into it.
    if (VornParamsPanel* nested = m_nestedPanel.get()) {
        // Both lambdas capture this, so they are cleared rather than left to run on a destroyed
        // editor.
        nested->m_paramsChangedCallback = nullptr;
        nested->m_pageChangedCallback = nullptr;
    }
}

// Looks up an owner callback of type F stored under key in the descriptor, so a caller can test
// and call it in one step.
template <class F>
const F* MultiMapDescriptorGUI::callback(const char* key) const
{
    const F* function = nullptr;
    nk::get_param(key, m_descriptor, function);
    // An empty function counts as none.
    return function && *function ? function : nullptr;
}

// Any value that is not a ParameterMap, including an empty std::any, is replaced by the
// descriptor's "default" map.
void MultiMapDescriptorGUI::checkValue(std::any& value) const
{
    if (std::any_cast<ParameterMap>(&value)) return;
    ParameterMap fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

// An item key is the editor's bind plus " <number>", e.g. bind "layer" and 2 give "layer 2"; OnAdd
// probes these keys for the lowest free number.
std::string MultiMapDescriptorGUI::itemKey(int number) const
{
    return getBind() + wxString::Format(" %i", number).ToStdString();
}

// Copies the template, numbers its name ("Layer" with 2 gives "Layer 2") and binds it to key, so
// the nested panel stores this item's values under that key.
ParameterMap MultiMapDescriptorGUI::itemDescriptor(const std::string& key, int number) const
{
    ParameterMap d = m_subDescriptors.front();
    std::wstring name;
    nk::get_param("name", d, name);
    d["name"] = numbered(name, number);
    d["bind"] = key;
    return d;
}

bool MultiMapDescriptorGUI::getListName(const std::string& key, int index, const ParameterMap& item,
                                        std::wstring& name) const
{
    // The callback decides only when it returns true; any name it leaves behind otherwise is
    // overwritten below.
    if (const ListNameCallback* f = callback<ListNameCallback>("__list_name_callback__"))
        if ((*f)(key, index, std::any(item), name)) return true;
    bool fromItem = false;
    nk::get_param("__list_name_from_par__", m_descriptor, fromItem);
    // With "__list_name_from_par__" set, the item's own "name" is used; an empty name falls
    // through to the numbered one.
    if (fromItem && nk::get_param("name", item, name) && !name.empty()) return true;
    std::wstring base;
    nk::get_param("name", m_descriptor, base);
    // Fallback is the editor's name with the one-based position, e.g. index 0 gives "<name> 1".
    // Returning false tells callers the name only reflects position.
    name = numbered(base, index + 1);
    return false;
}

void MultiMapDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer*, const ParamDescriptorGUIStyle& style, int,
                                      int)
{
    bool readOnly = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    wxSizer* pageSizer = parent ? parent->GetSizer() : nullptr;
    VornParamsPanel* owner = dynamic_cast<VornParamsPanel*>(getParentPanel());
    // The editor is built only in sub-panel mode 1, on a parent with a sizer, and with an item
    // template. Otherwise m_list and the nested panel stay null and set only stores values.
    if (style.m_iSubPanelsMode != 1 || !pageSizer || m_subDescriptors.empty()) return;

    if (style.m_bCenterVertical) pageSizer->AddStretchSpacer(1);
    wxSize listSize(200, 100);
    ParamDescriptorGUIUtil::getSize(m_descriptor, "__list_size__", listSize);
    // An unset or (-1, -1) "__list_size__" falls back to 200 by 100.
    if (listSize == wxSize(-1, -1)) listSize = wxSize(200, 100);
    wxListCtrl* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, listSize,
                                      wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SIMPLE,
                                      wxDefaultValidator, "listCtrl");
    // m_list is a weak reference, so later methods see null once the window is destroyed.
    m_list = list;
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &MultiMapDescriptorGUI::OnList, this);
    if (readOnly) list->Disable();
    wxBoxSizer* listColumn = new wxBoxSizer(wxVERTICAL);
    listColumn->Add(list, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxTOP | wxBOTTOM, style.m_iBorder);
    // Gives the list its single full-width column before any item is added.
    resetList();

    m_buttons.create(parent, m_contextName, wxSize(32, -1));
    // Handlers and sizer flags are indexed by ListEditorButtons::Kind, so their order must stay
    // Add, Remove, Up, Down.
    void (MultiMapDescriptorGUI::*handlers[ListEditorButtons::Count])(wxCommandEvent&) = {
        &MultiMapDescriptorGUI::OnAdd, &MultiMapDescriptorGUI::OnRemove, &MultiMapDescriptorGUI::OnMoveUp,
        &MultiMapDescriptorGUI::OnMoveDown};
    const int flags[ListEditorButtons::Count] = {wxEXPAND | wxTOP, wxEXPAND | wxBOTTOM, wxEXPAND, wxEXPAND};
    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    for (int k = 0; k < ListEditorButtons::Count; ++k) {
        m_buttons.buttons[k]->Bind(wxEVT_BUTTON, handlers[k], this);
        buttonRow->Add(m_buttons.buttons[k], 0, flags[k], style.m_iBorder);
    }
    if (readOnly) m_buttons.enable(false);
    // With a theme, the list is styled as a control and the buttons get themed icons.
    if (std::shared_ptr<VornGraphicLayout> layout = theme()) {
        layout->initControl(static_cast<wxWindow*>(list));
        m_buttons.applyTheme(*layout);
    }
    listColumn->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, style.m_iBorder);
    pageSizer->Add(listColumn, 0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT, style.m_iBorder);

    // A repeated createGUI replaces the earlier nested panel; because the member is weak,
    // destroying the old panel is enough.
    if (VornParamsPanel* old = m_nestedPanel.get()) old->Destroy();
    // The owning panel's flags, but not centred across: the item notebook
    // spans the editor's width.
    const long panelFlags =
        (style.m_bCenterVertical ? 2 : 0) | (style.m_bFixedWidthTabs ? 4 : 0) | (style.m_bResetMapOnTypeChange ? 8 : 0);
    // Sub-panel mode 1 is passed, so the nested panel uses the tabbed layout that OnList and the
    // move handlers drive through notebookOf.
    VornParamsPanel* nested =
        new VornParamsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, panelFlags,
                            style.m_iOrientation, 1, style.m_iBorder, style.m_iNotebookBorder, "VornParamsPanel",
                            style, m_buttonCallback);
    m_nestedPanel = nested;
    nested->SetBackgroundColour(parent->GetBackgroundColour());
    // At least as wide as the list, so the item tabs show even while the
    // items' pages are small.
    nested->SetMinSize(wxSize(listSize.x + 2 * style.m_iBorder, -1));
    nested->setParentParamsPanel(owner);
    nested->setContextName(m_contextName);
    // Item edits go through changed(), so they reach the outer panel on a later event-loop turn;
    // page switches move the list selection.
    nested->m_paramsChangedCallback = [this] { changed(); };
    nested->m_pageChangedCallback = [this](int page) { notebookSelChanged(page); };
    if (m_unitsManager) nested->setUnitsManager(m_unitsManager);
    // The panel starts empty; set() later supplies the item descriptors and values.
    nested->setDescriptors(std::vector<ParameterMap>(), ParameterMap());
    pageSizer->Add(nested, 0, wxEXPAND, style.m_iBorder);
    if (style.m_bCenterVertical) pageSizer->AddStretchSpacer(1);
    m_iRows = 1;
    m_iColumns = 4;
}

void MultiMapDescriptorGUI::resetList()
{
    wxListCtrl* list = m_list.get();
    // ClearAll also removes the column, so one is inserted again on every reset.
    list->ClearAll();
    // Before the page's first layout the list may not have its size yet:
    // its minimum (the size it was made with) less its frame stands in.
    const int width = std::max(list->GetClientSize().x, list->GetMinSize().x - 4);
    list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, width);
}

void MultiMapDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    VornParamsPanel* nested = m_nestedPanel.get();
    // Before createGUI has built the list and panel, the checked value is only stored.
    if (!nested || !m_list) {
        m_value = std::move(copy);
        return;
    }
    // checkValue has made copy hold a ParameterMap.
    const ParameterMap& map = std::any_cast<const ParameterMap&>(copy);
    resetList();
    std::vector<ParameterMap> items;
    std::vector<std::string> keys;
    // items and keys are parallel: keys[p] is the map key of items[p].
    nk::getParameterMapsVector(map, items, &keys, true);
    std::vector<ParameterMap> descriptors;
    // At most kMaxItems items get a descriptor and a row. With 150 items, rows and pages are built
    // for the first 100, while the full map still goes to the nested panel and to m_value.
    const int shown = std::min(static_cast<int>(items.size()), kMaxItems);
    for (int p = 0; p < shown; ++p) {
        descriptors.push_back(itemDescriptor(keys[p], p + 1));
        std::wstring name;
        // The index is the row about to be inserted, so fallback names run 1, 2, 3 in list order.
        getListName(keys[p], m_list->GetItemCount(), items[p], name);
        m_list->InsertItem(m_list->GetItemCount(), wxString(name));
    }
    if (m_list->GetItemCount() > 0) selectRow(0);
    nested->setDescriptors(descriptors, map);

    std::string selected;
    // A string "default" that names an item key selects that row instead. Map entries are counted
    // in iteration order, skipping "__descriptor_name__", so the count lines up with row
    // positions.
    if (nk::get_param("default", m_descriptor, selected) && !selected.empty()) {
        int count = 0;
        for (const auto& entry : map) {
            if (entry.first == "__descriptor_name__") continue;
            if (entry.first == selected) {
                if (count < m_list->GetItemCount()) selectRow(count);
                break;
            }
            ++count;
        }
    }
    // The value is stored last, after the list and the nested panel show it.
    m_value = std::move(copy);
}

// Renames the existing rows from m_value without adding or removing rows; changed() queues this
// call behind its ParametersChanged event.
void MultiMapDescriptorGUI::updateNameList()
{
    const ParameterMap* map = std::any_cast<ParameterMap>(&m_value);
    if (!m_list || !map) return;
    std::vector<ParameterMap> items;
    std::vector<std::string> keys;
    nk::getParameterMapsVector(*map, items, &keys, true);
    // Stops at the shorter of items and rows, so items beyond kMaxItems get no row.
    for (size_t i = 0; i < items.size() && static_cast<long>(i) < m_list->GetItemCount(); ++i) {
        std::wstring name;
        getListName(keys[i], static_cast<int>(i), items[i], name);
        m_list->SetItemText(static_cast<long>(i), wxString(name));
    }
}

// Overrides the immediate report: ParametersChanged is posted to this editor, so OnParamsEvent
// reads the nested values and reports on a later turn, and the names are refreshed after that.
void MultiMapDescriptorGUI::changed()
{
    AddPendingEvent(VornParamsPanelEvent(VornParamsPanelEvent::ParametersChanged, VORN_PARAMS_PANEL_EVT, 0));
    CallAfter(&MultiMapDescriptorGUI::updateNameList);
}

void MultiMapDescriptorGUI::OnParamsEvent(VornParamsPanelEvent& event)
{
    // Other commands of this event type are ignored.
    if (event.getCommand() != VornParamsPanelEvent::ParametersChanged) return;
    guarded("item change", [this] {
        VornParamsPanel* nested = m_nestedPanel.get();
        if (!nested) return;
        // The nested panel's whole map becomes this editor's value before the report.
        m_value = nested->getParameters(false);
        // The outer panel's owner may rebuild it, and this editor with it:
        // nothing of this editor is touched after the report.
        ParamDescriptorGUI::changed();
    });
}

// The first selected row, or -1 when nothing is selected or the list is gone; the list allows only
// a single selection.
long MultiMapDescriptorGUI::selectedRow() const
{
    return m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void MultiMapDescriptorGUI::selectRow(long row)
{
    // Callers pass a valid row; rows that are already selected are left as they are.
    if (m_list && !m_list->GetItemState(row, wxLIST_STATE_SELECTED))
        m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void MultiMapDescriptorGUI::notebookSelChanged(int page)
{
    // The page index equals the row index; out-of-range pages, such as -1, are ignored.
    if (m_list && page >= 0 && page < m_list->GetItemCount()) selectRow(page);
}

void MultiMapDescriptorGUI::OnList(wxListEvent& event)
{
    // Skip lets the list handle the selection as well.
    event.Skip();
    wxAuiNotebook* notebook = notebookOf(m_nestedPanel.get());
    const long row = event.GetIndex();
    // The page changes only when it differs from the row, so a page switch that selected this row
    // does not loop back.
    if (notebook && row >= 0 && row < static_cast<long>(notebook->GetPageCount()) && row != notebook->GetSelection())
        notebook->SetSelection(static_cast<size_t>(row));
}

void MultiMapDescriptorGUI::OnAdd(wxCommandEvent& event)
{
    event.Skip();
    guarded("add", [this] {
        VornParamsPanel* nested = m_nestedPanel.get();
        if (!nested || !m_list || m_subDescriptors.empty()) return;
        std::vector<ParameterMap> descriptors = nested->getDescriptors();
        // No item is added once the nested panel holds kMaxItems descriptors.
        if (static_cast<int>(descriptors.size()) >= kMaxItems) return;
        const ParameterMap& current = nested->getParameters(false);
        // The lowest number that no shown item and no kept item uses.
        std::set<std::string> used;
        for (const auto& entry : current) used.insert(entry.first);
        for (const ParameterMap& d : descriptors) {
            std::string bind;
            nk::get_param("bind", d, bind);
            used.insert(bind);
        }
        // With bind "layer" and keys "layer 1" and "layer 3" in use, n becomes 2, so gaps left by
        // removals are reused.
        int n = 1;
        while (used.count(itemKey(n))) ++n;
        const std::string key = itemKey(n);
        std::wstring name;
        // With an empty item only the owner's callback can decide the name, so decided says
        // whether it did.
        const bool decided = getListName(key, n - 1, ParameterMap(), name);

        descriptors.push_back(itemDescriptor(key, n));
        ParameterMap fresh;
        // fresh gets default values for every descriptor, including the new one.
        nk::makeDefault(fresh, nk::ParameterMapVector(descriptors), false, true);
        // The add callback runs after the defaults are made and before the row is named.
        if (const ItemCallback* f = callback<ItemCallback>("__add_callback__")) (*f)(key);
        // Only when the callback decided is it asked again, now with the default values.
        if (decided) getListName(key, n, fresh, name);
        m_list->InsertItem(m_list->GetItemCount(), wxString(name));
        // Current values overwrite the defaults, so existing items keep their edits and only the
        // new key keeps its default.
        for (const auto& entry : current) fresh[entry.first] = entry.second;
        nested->setDescriptors(descriptors, fresh);
        // The new row is appended last, matching the descriptor appended last.
        selectRow(m_list->GetItemCount() - 1);
        changed();
    });
}

void MultiMapDescriptorGUI::OnRemove(wxCommandEvent& event)
{
    event.Skip();
    guarded("remove", [this] {
        VornParamsPanel* nested = m_nestedPanel.get();
        const long row = selectedRow();
        if (!nested || row < 0) return;
        std::vector<ParameterMap> descriptors = nested->getDescriptors();
        // Rows beyond the nested panel's descriptors are left alone.
        if (row >= static_cast<long>(descriptors.size())) return;
        m_list->DeleteItem(row);
        std::string bind;
        // The bind at this row is the key that is dropped; the remove callback receives it before
        // the descriptor and the value are erased.
        nk::get_param("bind", descriptors[row], bind);
        if (const ItemCallback* f = callback<ItemCallback>("__remove_callback__")) (*f)(bind);
        descriptors.erase(descriptors.begin() + row);
        ParameterMap values = nested->getParameters(false);
        // Erasing the value frees the key, so a later Add can reuse it with fresh defaults.
        values.erase(bind);
        nested->setDescriptors(descriptors, values);
        changed();
    });
}

void MultiMapDescriptorGUI::swapItems(int i)
{
    VornParamsPanel* nested = m_nestedPanel.get();
    // i names the lower row of an adjacent pair: 1 <= i < row count.
    if (!nested || !m_list || i < 1 || i >= m_list->GetItemCount()) return;
    const std::vector<ParameterMap>& descriptors = nested->getDescriptors();
    if (i >= static_cast<int>(descriptors.size())) return;
    // The texts swap by deleting both rows and reinserting them in reverse order; deleting i first
    // keeps i - 1 valid.
    const wxString upper = m_list->GetItemText(i - 1), lower = m_list->GetItemText(i);
    m_list->DeleteItem(i);
    m_list->DeleteItem(i - 1);
    m_list->InsertItem(i - 1, lower);
    m_list->InsertItem(i, upper);
    std::string a, b;
    nk::get_param("bind", descriptors[i - 1], a);
    nk::get_param("bind", descriptors[i], b);
    ParameterMap values = nested->getParameters(false);
    // Only values move. With keys "layer 1" and "layer 2", "layer 1" afterwards holds what "layer
    // 2" held.
    std::swap(values[a], values[b]);
    nested->setParameters(values);
    // The swap callback gets both keys after the values have moved.
    if (const SwapCallback* f = callback<SwapCallback>("__swap_callback__")) (*f)(a, b);
}

void MultiMapDescriptorGUI::OnMoveUp(wxCommandEvent& event)
{
    event.Skip();
    guarded("move up", [this] {
        const long row = selectedRow();
        // Row 0, or no selection, cannot move up.
        if (row <= 0) return;
        // swapItems takes the lower row of the pair, which here is the selected row.
        swapItems(static_cast<int>(row));
        selectRow(row - 1);
        // ChangeSelection switches the page without page-change events; selectRow has already
        // moved the list.
        if (wxAuiNotebook* notebook = notebookOf(m_nestedPanel.get())) notebook->ChangeSelection(row - 1);
        changed();
    });
}

void MultiMapDescriptorGUI::OnMoveDown(wxCommandEvent& event)
{
    event.Skip();
    guarded("move down", [this] {
        const long row = selectedRow();
        // The last row, or no selection, cannot move down.
        if (row < 0 || row + 1 >= m_list->GetItemCount()) return;
        // The pair is the selected row and the one below it, so swapItems gets row + 1.
        swapItems(static_cast<int>(row + 1));
        selectRow(row + 1);
        if (wxAuiNotebook* notebook = notebookOf(m_nestedPanel.get())) notebook->ChangeSelection(row + 1);
        changed();
    });
}

void MultiMapDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    // point is left unchanged when the list is gone.
    if (m_list) point = m_list->GetPosition();
}

// Null before createGUI, or after the list is destroyed.
wxWindow* MultiMapDescriptorGUI::getMainWidget() const { return m_list.get(); }

void MultiMapDescriptorGUI::enableInputs(bool enable)
{
    // The nested panel, the list and the buttons all follow the same flag.
    if (VornParamsPanel* nested = m_nestedPanel.get()) nested->enableInputs(enable);
    if (m_list) m_list->Enable(enable);
    m_buttons.enable(enable);
}

}  // namespace VornholtWidgets
