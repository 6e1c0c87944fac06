/*
 * Edits a list of items that share one item descriptor by giving the first kMaxNestedEditors items
 * each an editor in a nested parameter panel, bound "0", "1", and so on. set builds one descriptor
 * per shown item and passes the panel their values. A change in the panel calls changed, which
 * maps each bind back to its position and writes the edited value into a copy of the stored list.
 * Items past the limit are kept in m_value untouched, and a note under the panel counts them.
 * createGUI must run before set for anything to be shown, because set only stores the value while
 * the panel does not exist.
 */
#include "widgets/params/ParameterVectorDescriptorGUI.h"

#include <cstdlib>
#include <vector>

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "foundation/ParameterCompare.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/NestedParamsPanel.h"

namespace VornholtWidgets {

namespace {

// The value type this editor accepts; any other type is replaced by the descriptor's default.
typedef std::vector<std::any> ItemList;

// The position a nested bind names ("0", "1", ...), or -1.
long positionOf(const std::string& key)
{
    // The round trip through std::to_string rejects any text that is not the plain form of a
    // number. For example, "07" parses to 7, but "7" differs from "07", so the result is -1. The
    // same goes for "+1", " 1" and "-0". An overflowing number comes back from strtol as its
    // limit, whose text differs from the key, so it also yields -1.
    if (key.empty() || key.size() > 18) return -1;
    char* end = nullptr;
    const long position = std::strtol(key.c_str(), &end, 10);
    return *end == '\0' && position >= 0 && std::to_string(position) == key ? position : -1;
}

// Compares one stored item with one incoming item. Items that are not maps count as empty maps.
// The items differ if only one has a "name" or the names differ. Values are compared with the item
// descriptor only when both sides have a "value", so a missing value on either side never makes
// the items differ.
bool itemsDiffer(const std::any& a, const std::any& b, const ParameterMap& itemDescriptor)
{
    static const ParameterMap none;
    const ParameterMap* ma = std::any_cast<ParameterMap>(&a);
    const ParameterMap* mb = std::any_cast<ParameterMap>(&b);
    const ParameterMap& ia = ma ? *ma : none;
    const ParameterMap& ib = mb ? *mb : none;
    std::wstring nameA, nameB;
    const bool hasA = nk::has_param("name", ia), hasB = nk::has_param("name", ib);
    if (hasA != hasB) return true;
    if (hasA) {
        nk::get_param("name", ia, nameA);
        nk::get_param("name", ib, nameB);
        if (nameA != nameB) return true;
    }
    const auto va = ia.find("value"), vb = ib.find("value");
    return va != ia.end() && vb != ib.end() && !nk::equal(va->second, vb->second, itemDescriptor);
}

}  // namespace

ParameterVectorDescriptorGUI::ParameterVectorDescriptorGUI(const ParameterMap& descriptor,
                                                           ChangedCallback changedCallback,
                                                           ButtonCallback buttonCallback,
                                                           UnitsManagerPtr unitsManager, const wxString& contextName)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         -1),
      m_contextName(contextName)
{
}

// The panel is held by a weak reference and may outlive this editor, while its callback calls
// changed on this object; clearing the callback stops a change from reaching a destroyed editor.
ParameterVectorDescriptorGUI::~ParameterVectorDescriptorGUI()
{
    if (m_nestedPanel) m_nestedPanel->m_paramsChangedCallback = nullptr;
}

// The descriptor's "parameter_map" entry, which serves as the template every item editor is built
// from.
ParameterMap ParameterVectorDescriptorGUI::itemDescriptor() const
{
    ParameterMap item;
    nk::get_param("parameter_map", m_descriptor, item);
    return item;
}

void ParameterVectorDescriptorGUI::checkValue(std::any& value) const
{
    // A value that is already a list is kept as it is, even if it is empty.
    if (std::any_cast<ItemList>(&value)) return;
    ItemList fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void ParameterVectorDescriptorGUI::set(const std::any& value)
{
    // The check may replace the value, so it works on a copy and leaves the caller's value
    // untouched.
    std::any copy = value;
    checkValue(copy);
    const ItemList& items = *std::any_cast<ItemList>(&copy);
    const ParameterMap item = itemDescriptor();
    // A list with the same length and no differing item returns before the panel is rebuilt. For
    // example, the list that changed reports back comes in here without resetting the editors.
    if (const ItemList* current = std::any_cast<ItemList>(&m_value)) {
        if (current->size() == items.size()) {
            bool differ = false;
            for (size_t i = 0; i < items.size() && !differ; ++i) differ = itemsDiffer((*current)[i], items[i], item);
            if (!differ) return;
        }
    }
    std::wstring itemName;
    nk::get_param("name", item, itemName);
    std::vector<ParameterMap> descriptors;
    ParameterMap values;
    // Only the first items get editors; the others stay in the value as
    // they are.
    const size_t shown = std::min(items.size(), kMaxNestedEditors);
    for (size_t i = 0; i < shown; ++i) {
        ParameterMap d = item;
        const std::string bind = std::to_string(i);
        // The bind is the item's position, which changed reads back with positionOf.
        d["bind"] = bind;
        if (const ParameterMap* entry = std::any_cast<ParameterMap>(&items[i])) {
            std::wstring name;
            nk::get_param("name", *entry, name);
            // Shown names join the item descriptor's name and the entry's own. For example,
            // "Point" and "A" give "Point - A"; with no descriptor name, the label is just "A".
            if (!name.empty()) d["name"] = itemName.empty() ? name : itemName + L" - " + name;
            const auto v = entry->find("value");
            if (v != entry->end()) values[bind] = v->second;
        }
        descriptors.push_back(d);
    }
    if (m_nestedPanel) m_nestedPanel->setDescriptors(descriptors, values);
    showHiddenItemsNote(items.size());
    // The whole list is stored, including the items that have no editor, so changed can start from
    // it.
    m_value = copy;
}

void ParameterVectorDescriptorGUI::showHiddenItemsNote(size_t items)
{
    if (!m_hiddenNote) return;
    // For example, with 3 items more than kMaxNestedEditors, the note reads "3 more items are not
    // shown"; otherwise it is hidden.
    const bool hidden = items > kMaxNestedEditors;
    if (hidden)
        m_hiddenNote->SetLabel(
            wxString::Format(wxGetTranslation("%zu more items are not shown"), items - kMaxNestedEditors));
    m_hiddenNote->Show(hidden);
}

void ParameterVectorDescriptorGUI::changed()
{
    ItemList list;
    // Starts from the stored list, so hidden items and the item names carry through unchanged.
    if (const ItemList* current = std::any_cast<ItemList>(&m_value)) list = *current;
    if (m_nestedPanel) {
        for (const auto& entry : m_nestedPanel->getParameters(false)) {
            const long position = positionOf(entry.first);
            // Binds that are not plain positions, or that point past the end of the list, are
            // skipped rather than growing the list.
            if (position < 0 || position >= static_cast<long>(list.size())) continue;
            ParameterMap item;
            // A map item keeps its other keys; an item that is not a map becomes a map holding
            // only "value".
            if (const ParameterMap* old = std::any_cast<ParameterMap>(&list[position])) item = *old;
            item["value"] = entry.second;
            list[position] = item;
        }
    }
    m_value = list;
    ParamDescriptorGUI::changed();
}

void ParameterVectorDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_nestedPanel) point = m_nestedPanel->GetPosition();
}

void ParameterVectorDescriptorGUI::enableInputs(bool enable)
{
    if (m_nestedPanel) m_nestedPanel->enableInputs(enable);
}

void ParameterVectorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                             const ParamDescriptorGUIStyle& style, int row, int col)
{
    wxSize size;
    ParamDescriptorGUIUtil::getSize(m_descriptor, "size", size);
    NestedPanelOptions options(style, size);
    nk::get_param("center_horizontal", m_descriptor, options.style.m_bCenterHorizontal);
    nk::get_param("center_vertical", m_descriptor, options.style.m_bCenterVertical);
    // The parent is passed a second time as a VornParamsPanel when it is one; otherwise that
    // argument is null. The lambda runs changed for every edit inside the nested panel.
    VornParamsPanel* nested =
        createNestedParamsPanel(parent, dynamic_cast<VornParamsPanel*>(parent), options, m_buttonCallback,
                                m_contextName, m_unitsManager, [this] { changed(); });
    m_nestedPanel = nested;
    nested->SetBackgroundColour(parent->GetBackgroundColour());
    // The panel starts empty; set fills it with one editor per shown item.
    nested->setDescriptors(std::vector<ParameterMap>(), ParameterMap());

    std::string frame = "static_box";
    nk::get_param("parameter_map_style", m_descriptor, frame);
    wxBoxSizer* container = nullptr;
    // "static_box" is the default and frames the panel with the descriptor's name as its title.
    // Any other value gives a plain vertical box with no frame.
    if (frame == "static_box") {
        std::wstring name;
        nk::get_param("name", m_descriptor, name);
        wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
        if (theme()) theme()->initControl(box->GetStaticBox());
        container = box;
    } else {
        container = new wxBoxSizer(wxVERTICAL);
    }
    const int flags = options.style.m_bCenterHorizontal ? (wxALIGN_CENTER | wxALL) : (wxEXPAND | wxALL);
    sizer->Add(container, wxGBPosition(row, col), wxGBSpan(1, 4), flags, style.m_iBorder);
    container->Add(nested, 0, wxALIGN_CENTER | wxALL, style.m_iBorder);
    // The note is created off-screen and hidden; showHiddenItemsNote gives it its text and shows
    // it only when some items lack an editor.
    wxStaticText* note = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100));
    if (theme()) note->SetForegroundColour(theme()->getColor(2));
    note->Hide();
    m_hiddenNote = note;
    container->Add(note, 0, wxALIGN_CENTER | wxALL, style.m_iBorder);
    m_iRows = 1;
    m_iColumns = 4;
}

}  // namespace VornholtWidgets
