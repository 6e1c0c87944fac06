/*
 * Edits a list of strings in a one-column wxListCtrl inside a titled box, with add, remove, up and
 * down buttons below it. Values are held as UTF-8 std::string vectors: checkValue converts wide
 * vectors to that form, while changed reports the list's texts as std::wstring. Each button edits
 * the list and then calls changed. A finished label edit posts an event to this editor, because
 * the list takes the new text only after the edit handler returns.
 */
#include "widgets/params/StringListDescriptorGUI.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "foundation/TextConversion.h"
#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

StringListDescriptorGUI::StringListDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                                 ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                                 const wxString& contextName)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         -1),
      m_contextName(contextName)
{
    // The editor handles its own posted event, which carries a finished label edit.
    Bind(VORN_PARAMS_PANEL_EVT, &StringListDescriptorGUI::OnVornParamsPanelEvent, this);
}

void StringListDescriptorGUI::checkValue(std::any& value) const
{
    if (const auto* wide = std::any_cast<std::vector<std::wstring>>(&value)) {
        std::vector<std::string> texts(wide->size());
        // A wide vector is converted item by item to UTF-8 and stored in place of the original.
        for (size_t i = 0; i < wide->size(); ++i) nk::stdStringToUTF8((*wide)[i], texts[i]);
        value = std::move(texts);
        return;
    }
    if (std::any_cast<std::vector<std::string>>(&value)) return;
    std::vector<std::string> fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void StringListDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                        int row, int col)
{
    wxSize size = wxDefaultSize;
    nk::get_param("size", m_descriptor, size);
    std::wstring name;
    nk::get_param("name", m_descriptor, name);

    wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
    wxStaticBox* frame = box->GetStaticBox();
    // The list is a child of the static box, so it is laid out inside the frame.
    wxListCtrl* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, size,
                                      wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_NO_HEADER | wxLC_SINGLE_SEL,
                                      wxDefaultValidator, "listCtrl");
    m_list = list;
    list->Bind(wxEVT_LIST_END_LABEL_EDIT, &StringListDescriptorGUI::OnEndLabelEditStringList, this);
    // The column width comes from the descriptor's width, or the default when there is no "size".
    list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, size.x);
    box->Add(list, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, style.m_iBorder);

    m_buttons.create(frame, m_contextName, wxDefaultSize);
    // The order must match the order of the buttons in ListEditorButtons: add, remove, up, down.
    void (StringListDescriptorGUI::*handlers[ListEditorButtons::Count])(wxCommandEvent&) = {
        &StringListDescriptorGUI::OnAddStringListItem, &StringListDescriptorGUI::OnRemoveStringListItem,
        &StringListDescriptorGUI::OnUpStringListItem, &StringListDescriptorGUI::OnDownStringListItem};
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (int k = 0; k < ListEditorButtons::Count; ++k) {
        m_buttons.buttons[k]->Bind(wxEVT_BUTTON, handlers[k], this);
        buttons->Add(m_buttons.buttons[k], 0, wxEXPAND, style.m_iBorder);
    }
    box->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, style.m_iBorder);

    if (std::shared_ptr<VornGraphicLayout> layout = theme()) {
        layout->initControl(frame);
        layout->initControl(static_cast<wxWindow*>(list));
        m_buttons.applyTheme(*layout);
    }
    sizer->Add(box, wxGBPosition(row, col), wxGBSpan(1, 3), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
               style.m_iBorder);
    m_iRows = 1;
    m_iColumns = 3;
}

void StringListDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    checkValue(copy);
    if (wxListCtrl* list = m_list.get()) {
        // ClearAll also removes the column, so its width is saved first and the column is
        // recreated; -1 is used when there is no column.
        const int width = list->GetColumnCount() > 0 ? list->GetColumnWidth(0) : -1;
        list->ClearAll();
        list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, width);
        // checkValue has left a std::string vector in copy, so this cast cannot fail.
        const auto& texts = std::any_cast<const std::vector<std::string>&>(copy);
        for (size_t i = 0; i < texts.size(); ++i)
            list->InsertItem(static_cast<long>(i), wxString::FromUTF8(texts[i].data(), texts[i].size()));
    }
    m_value = std::move(copy);
}

std::vector<std::wstring> StringListDescriptorGUI::getItems() const
{
    std::vector<std::wstring> items;
    if (wxListCtrl* list = m_list.get())
        for (long i = 0; i < list->GetItemCount(); ++i) items.push_back(list->GetItemText(i).ToStdWstring());
    return items;
}

void StringListDescriptorGUI::changed()
{
    // Before createGUI, nothing is reported.
    if (!m_list) return;
    // Stored as wide strings; checkValue turns them back into UTF-8 when the value is set again.
    m_value = getItems();
    ParamDescriptorGUI::changed();
}

void StringListDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_list) point = m_list->GetPosition();
}

wxWindow* StringListDescriptorGUI::getMainWidget() const { return m_list.get(); }

void StringListDescriptorGUI::enableInputs(bool enable)
{
    if (m_list) m_list->Enable(enable);
    m_buttons.enable(enable);
}

// The first selected row, or -1 when nothing is selected or the list does not exist.
long StringListDescriptorGUI::selectedItem() const
{
    return m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void StringListDescriptorGUI::OnAddStringListItem(wxCommandEvent&)
{
    guarded("add", [this] {
        if (!m_list) return;
        // New items go to the top of the list with a translated placeholder text.
        m_list->InsertItem(0, wxGetTranslation("New item"));
        changed();
    });
}

void StringListDescriptorGUI::OnRemoveStringListItem(wxCommandEvent&)
{
    guarded("remove", [this] {
        const long item = selectedItem();
        if (item < 0) return;
        m_list->DeleteItem(item);
        changed();
    });
}

void StringListDescriptorGUI::moveSelected(int step)
{
    const long item = selectedItem();
    if (item < 0) return;
    // A move past either end does nothing. For example, the top row with step -1 gives target -1.
    const long target = item + step;
    if (target < 0 || target >= m_list->GetItemCount()) return;
    const wxString text = m_list->GetItemText(item);
    // The list has no move operation, so the text is deleted and reinserted, and the row is
    // selected again so repeated presses keep moving it.
    m_list->DeleteItem(item);
    m_list->InsertItem(target, text);
    m_list->SetItemState(target, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    changed();
}

void StringListDescriptorGUI::OnUpStringListItem(wxCommandEvent&)
{
    guarded("move up", [this] { moveSelected(-1); });
}

void StringListDescriptorGUI::OnDownStringListItem(wxCommandEvent&)
{
    guarded("move down", [this] { moveSelected(1); });
}

void StringListDescriptorGUI::OnEndLabelEditStringList(wxListEvent& event)
{
    // The list takes the new text only after this handler returns.
    event.Skip();
    if (event.IsEditCancelled()) return;
    // The event is posted rather than handled now, so changed reads the list after it has taken
    // the new text.
    AddPendingEvent(VornParamsPanelEvent(VornParamsPanelEvent::ParametersChanged, VORN_PARAMS_PANEL_EVT, 0));
}

void StringListDescriptorGUI::OnVornParamsPanelEvent(VornParamsPanelEvent& event)
{
    // Other commands on this event type are ignored.
    if (event.getCommand() != VornParamsPanelEvent::ParametersChanged) return;
    guarded("rename", [this] { changed(); });
}

}  // namespace VornholtWidgets
