/*
 * A combo box built from a text field inside a one-pixel frame panel and an arrow button, with its
 * items kept in its own vector instead of a native control. Pressing the arrow, or clicking a
 * read-only field, defers showList through CallAfter. showList places and sizes a borderless
 * VornComboPopup dialog under the control, fills its report-style list with setStrings and runs it
 * modally. The popup ends its modal loop when it loses activation, on Escape, or after pick() has
 * set the combo's selection, queued a wxEVT_COMBOBOX event and called the optional callback. The
 * popup records each Show call so that a field click too soon after it is ignored.
 */
#include "widgets/controls/VornComboBox.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "foundation/BitmapFilters.h"
#include "foundation/ClientData.h"
#include "widgets/controls/VornTextCtrl.h"

namespace VornholtWidgets {

namespace {

// 100000 microseconds is a tenth of a second. OnLeftDown ignores a field click that comes this
// soon after the popup's last Show call, so a click that closed the popup by deactivating it does
// not open it again.
const long kReopenGuardMicroseconds = 100000;

}  // namespace

// ---- popup -----------------------------------------------------------------

VornComboPopup::VornComboPopup(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "VornComboPopup", wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS,
               "dialog")
{
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxLC_REPORT, wxDefaultValidator,
                            "listCtrl");
    // One pixel of the popup's own colour (the frame colour) shows around it.
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
    Layout();
    // Fit sizes the dialog to the list plus its one-pixel margin; setStrings later overrides both
    // sizes.
    Fit();
    // Deactivation ends the modal loop, so clicking anywhere outside the popup closes it without a
    // pick.
    Bind(wxEVT_ACTIVATE, &VornComboPopup::OnActivate, this);
    // The generic list draws its items in a child window: mouse and keys go there.
    for (wxWindow* area : m_list->GetChildren()) {
        area->Bind(wxEVT_LEFT_DOWN, &VornComboPopup::OnLeftDown, this);
        area->Bind(wxEVT_KEY_DOWN, &VornComboPopup::OnKeyDown, this);
    }
    // UPDATE_UI events drive the hover highlight: the row under the pointer becomes selected while
    // the mouse moves over the list.
    m_list->Bind(wxEVT_UPDATE_UI, &VornComboPopup::OnUpdateUI, this);
    m_list->Bind(wxEVT_KEY_DOWN, &VornComboPopup::OnKeyDown, this);
}

VornComboPopup::~VornComboPopup()
{
    // Closing a top-level window deactivates it after this body has run.
    Unbind(wxEVT_ACTIVATE, &VornComboPopup::OnActivate, this);
}

// The dialog's own background shows only through the one-pixel margin around the list, so it acts
// as the border. The wxWindow base call is needed because SetBackgroundColour below is redirected
// to the list.
void VornComboPopup::SetBorderColour(const wxColour& colour) { wxWindow::SetBackgroundColour(colour); }

// Only the list changes colour; the dialog's own colour stays the border colour.
bool VornComboPopup::SetBackgroundColour(const wxColour& colour)
{
    m_list->SetBackgroundColour(colour);
    return true;
}

bool VornComboPopup::SetForegroundColour(const wxColour& colour)
{
    m_list->SetForegroundColour(colour);
    return true;
}

// All rows are taken to be as tall as the first. With firstY 5, itemHeight 20 and count 3: y 44
// gives (44-5)/20 = 1, and y 65 gives 3, which is past the end, so -1.
int VornComboPopup::itemAt(int y, int firstY, int itemHeight, int count)
{
    if (count <= 0 || itemHeight <= 0 || y < firstY) return -1;
    const int index = (y - firstY) / itemHeight;
    return index < count ? index : -1;
}

int VornComboPopup::getItemSelection(const wxPoint& p) const
{
    const int count = m_list->GetItemCount();
    if (count <= 0) return -1;
    wxRect r;
    // The first item's rectangle supplies the origin and the row height for itemAt; p must be in
    // list coordinates.
    if (!m_list->GetItemRect(0, r)) return -1;
    return itemAt(p.y, r.y, r.height, count);
}

int VornComboPopup::itemUnderPointer() const
{
    // Converts the screen pointer position into list coordinates, so the result matches what a
    // click there would pick.
    const wxPoint p = wxGetMousePosition() - m_list->GetScreenPosition();
    return getItemSelection(p);
}

// On a 1080-pixel screen, items 700 high give 540 and set widen; items 400 high stay 400 and leave
// widen false.
int VornComboPopup::listHeight(int itemsHeight, int screenHeight, bool* widen)
{
    if (widen) *widen = false;
    if (itemsHeight > screenHeight / 2) {
        if (widen) *widen = true;
        return screenHeight / 2;
    }
    return itemsHeight;
}

// Keeps the popup's bottom at least 50 pixels above the screen's bottom. With top 900, height 200
// and screen 1080, 1100 > 1030, so the popup moves up to 830.
int VornComboPopup::popupTop(int top, int height, int screenHeight)
{
    if (top + height > screenHeight - 50) return screenHeight - 50 - height;
    return top;
}

void VornComboPopup::setStrings(const std::vector<wxString>& strings, int selected)
{
    m_list->ClearAll();
    m_list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, m_list->GetSize().x);
    int h = 0;
    for (size_t i = 0; i < strings.size(); ++i) {
        // The item's background is tinted only when a selection colour has been set; an index of
        // -1 tints nothing.
        const long item = m_list->InsertItem(static_cast<long>(i), strings[i]);
        if (static_cast<int>(i) == selected && m_selectionColour.IsOk())
            m_list->SetItemBackgroundColour(item, m_selectionColour);
        wxRect r;
        // Heights are summed from the rows as inserted, so they follow the list's font.
        if (m_list->GetItemRect(item, r)) h += r.height;
    }
    const int screen = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    bool widen = false;
    h = listHeight(h, screen, &widen);
    // Adds 20 pixels of width when the height was cut to half the screen.
    if (widen) SetSize(GetSize().x + 20, -1);
    const wxPoint pos = GetPosition();
    const int top = popupTop(pos.y, h, screen);
    if (top != pos.y) Move(pos.x, top);
    m_list->SetSize(-1, -1, -1, h);
    // The column is widened to the popup's width before the two border pixels are added below.
    m_list->SetColumnWidth(0, GetSize().x);
    // Two extra pixels on each axis make room for the one-pixel border on every side.
    SetSize(GetSize().x + 2, h + 2);
    // The list sits inside a one-pixel border of the popup's own colour.
    m_list->SetSize(1, 1, GetSize().x - 2, h);
}

bool VornComboPopup::Show(bool show)
{
    // OnLeftDown reads this time, through getLastShowTime, for its reopen guard.
    m_lastShowTime = std::chrono::system_clock::now();
    return wxDialog::Show(show);
}

void VornComboPopup::OnActivate(wxActivateEvent& event)
{
    if (!event.GetActive() && IsModal()) EndModal(wxID_OK);
    event.Skip();
}

void VornComboPopup::OnKeyDown(wxKeyEvent& event)
{
    // Escape closes the popup without picking; the key is still passed on.
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) EndModal(wxID_OK);
    event.Skip();
}

void VornComboPopup::OnUpdateUI(wxUpdateUIEvent& event)
{
    const int index = itemUnderPointer();
    // The state is set only when it changes, so repeated UI updates on one row do no extra work.
    if (index >= 0 && !(m_list->GetItemState(index, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
        m_list->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    event.Skip();
}

void VornComboPopup::OnLeftDown(wxMouseEvent& event)
{
    const int index = getItemSelection(event.GetPosition());
    if (index >= 0) pick(index);
    event.Skip();
}

void VornComboPopup::pick(int index)
{
    try {
        // The parent is the combo box that created this popup with itself as parent.
        if (VornComboBox* combo = dynamic_cast<VornComboBox*>(GetParent())) {
            combo->SetSelection(index);
            // The event is queued rather than processed, so combo handlers run after the popup has
            // closed.
            wxCommandEvent* picked = new wxCommandEvent(wxEVT_COMBOBOX, combo->GetId());
            picked->SetInt(index);
            picked->SetEventObject(combo);
            combo->GetEventHandler()->QueueEvent(picked);
        }
        if (m_selectCallback) m_selectCallback(index);
    } catch (const std::exception& e) {
        wxLogError("Picking from the list failed: %s", e.what());
    } catch (...) {
        wxLogError("Picking from the list failed");
    }
    if (IsModal()) EndModal(wxID_OK);
}

// ---- combo box ---------------------------------------------------------------

VornComboBox::VornComboBox(wxWindow* parent, bool readOnly, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_iSelection(-1), m_clientData(nullptr)
{
    init(readOnly);
}

VornComboBox::VornComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           const wxArrayString& choices, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_iSelection(-1), m_clientData(nullptr)
{
    // A combo built from a choices array is always read-only.
    init(true);
    for (const wxString& choice : choices) m_items.push_back(Item{choice, nullptr, nullptr});
    updateMinSize();
}

VornComboBox::~VornComboBox()
{
    // The field goes after this body; losing the focus then must not reach
    // this control.
    m_text->Unbind(wxEVT_SET_FOCUS, &VornComboBox::OnSetFocus, this);
    m_text->Unbind(wxEVT_KILL_FOCUS, &VornComboBox::OnKillFocus, this);
}

void VornComboBox::init(bool readOnly)
{
    wxBoxSizer* outer = new wxBoxSizer(wxHORIZONTAL);
    // The field sits one pixel inside m_frame, so the frame's background, set in setGraphicLayout,
    // draws the outline.
    m_frame = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");
    wxBoxSizer* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    m_text = new VornTextCtrl(m_frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxTE_PROCESS_ENTER | (readOnly ? wxTE_READONLY : 0), wxDefaultValidator,
                              "text");
    frameSizer->Add(m_text, 1, wxEXPAND | wxALL, 1);
    m_frame->SetSizer(frameSizer);
    outer->Add(m_frame, 1, wxEXPAND, 0);

    wxBitmap arrow;
    {
        wxLogNull quiet;  // a missing picture leaves an empty button, not a message box
        arrow.LoadFile("Icons/ComboBoxArrow.png", wxBITMAP_TYPE_PNG);
    }
    m_arrow = new wxBitmapButton(this, wxID_ANY, arrow, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                 wxDefaultValidator, "button");
    m_arrow->SetClientObject(new nk::wx::ClientData("original_bitmap_filename", "ComboBoxArrow_32x32.png"));
    outer->Add(m_arrow, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    SetSizer(outer);
    Layout();
    // One popup is made per combo and reused for every showing.
    m_popup = new VornComboPopup(this);

    // A read-only box opens the list on a field click; an editable one forwards Enter and loss of
    // focus as its own events.
    if (readOnly) {
        m_text->Bind(wxEVT_SET_FOCUS, &VornComboBox::OnSetFocus, this);
        m_text->Bind(wxEVT_LEFT_DOWN, &VornComboBox::OnLeftDown, this);
    } else {
        m_text->Bind(wxEVT_TEXT_ENTER, &VornComboBox::OnTextEnter, this);
        m_text->Bind(wxEVT_KILL_FOCUS, &VornComboBox::OnKillFocus, this);
    }
    m_arrow->Bind(wxEVT_BUTTON, &VornComboBox::OnShowList, this);
}

void VornComboBox::Append(const wxString& text) { Append(text, nullptr); }

void VornComboBox::Append(const wxString& text, void* clientData)
{
    m_items.push_back(Item{text, clientData, nullptr});
    updateMinSize();
}

void VornComboBox::Delete(unsigned int index)
{
    if (index >= m_items.size()) return;
    m_items.erase(m_items.begin() + index);
    updateMinSize();
}

void VornComboBox::Clear()
{
    m_items.clear();
    updateMinSize();
    m_text->Clear();
}

wxString VornComboBox::GetString(unsigned int index) const
{
    return index < m_items.size() ? m_items[index].text : wxString();
}

void VornComboBox::SetString(unsigned int index, const wxString& text)
{
    if (index >= m_items.size()) return;
    m_items[index].text = text;
    updateMinSize();
}

void VornComboBox::SetSelection(int index)
{
    // The index is stored even when out of range; the field is then emptied and GetStringSelection
    // returns an empty string.
    m_iSelection = index;
    const bool inRange = index >= 0 && index < static_cast<int>(m_items.size());
    m_text->SetValue(inRange ? m_items[index].text : wxString());
}

wxString VornComboBox::GetStringSelection() const
{
    const bool inRange = m_iSelection >= 0 && m_iSelection < static_cast<int>(m_items.size());
    // Returns the field's text rather than the item's text.
    return inRange ? m_text->GetValue() : wxString();
}

void* VornComboBox::GetClientData(unsigned int index) const
{
    return index < m_items.size() ? m_items[index].clientData : nullptr;
}

void VornComboBox::SetClientData(unsigned int index, void* data)
{
    if (index < m_items.size()) m_items[index].clientData = data;
}

wxClientData* VornComboBox::GetClientObject(unsigned int index) const
{
    return index < m_items.size() ? m_items[index].clientObject.get() : nullptr;
}

void VornComboBox::SetClientObject(unsigned int index, wxClientData* data)
{
    // The control takes ownership of data in every case: a replaced object is freed by the
    // unique_ptr.
    if (index < m_items.size())
        m_items[index].clientObject.reset(data);
    else
        delete data;  // taken over even when the index is out of range
}

void VornComboBox::closePopup()
{
    if (m_popup && m_popup->IsModal()) m_popup->EndModal(wxID_OK);
}

wxColour VornComboBox::selectionColour(const wxColour& background, const wxColour& highlight)
{
    // Blends one third highlight with two thirds background. Background (30,30,30) with highlight
    // (0,120,215) gives (20,60,91), opaque.
    return wxColour((highlight.Red() + 2 * background.Red()) / 3, (highlight.Green() + 2 * background.Green()) / 3,
                    (highlight.Blue() + 2 * background.Blue()) / 3, 255);
}

void VornComboBox::setGraphicLayout(const wxColour& frame, const wxColour& highlight)
{
    m_frame->SetBackgroundColour(frame);
    const wxColour arrowBackground = m_arrow->GetBackgroundColour();
    nk::wx::filterBitmapButtonAlpha(m_arrow, wxNullColour, arrowBackground, wxNullColour, highlight, wxNullColour,
                                    arrowBackground, wxNullColour, 1, 0, 1.0f, 127, 0);
    m_popup->SetBorderColour(frame);
    m_popup->setSelectionColor(selectionColour(GetBackgroundColour(), highlight));
}

bool VornComboBox::SetForegroundColour(const wxColour& colour)
{
    m_text->SetForegroundColour(colour);
    m_arrow->SetForegroundColour(colour);
    m_popup->SetForegroundColour(colour);
    return wxPanel::SetForegroundColour(colour);
}

bool VornComboBox::SetBackgroundColour(const wxColour& colour)
{
    m_text->SetBackgroundColour(colour);
    m_arrow->SetBackgroundColour(colour);
    // The popup list is drawn 10% lighter than the control.
    m_popup->SetBackgroundColour(colour.ChangeLightness(110));
    // The alpha is forced to 255.
    return wxWindow::SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue(), 255));
}

void VornComboBox::updateMinSize()
{
    // The height of "X" in the field's font serves as padding added to each item's text width.
    const int h = m_text->GetTextExtent("X").y;
    int w = -1;
    // With no items w stays -1, which leaves the minimum width at its default.
    for (const Item& item : m_items) w = std::max(w, GetTextExtent(item.text).x + h);
    if (GetMaxWidth() != -1) w = std::min(w, GetMaxWidth());
    m_text->SetMinSize(wxSize(w, -1));
}

void VornComboBox::showList()
{
    if (m_items.empty()) return;
    const int width = m_text->GetSize().x + 4 + m_arrow->GetSize().x;
    const wxPoint pos = GetScreenPosition() + wxPoint(0, GetSize().y);
    // Position and width are set before setStrings, which reads them to clamp the height and the
    // top edge.
    m_popup->SetSize(pos.x, pos.y, width, m_popup->GetSize().y);
    std::vector<wxString> texts;
    for (const Item& item : m_items) texts.push_back(item.text);
    m_popup->setStrings(texts, m_iSelection);
    // ShowModal blocks until the popup ends its modal loop.
    m_popup->ShowModal();
}

void VornComboBox::OnTextEnter(wxCommandEvent& event)
{
    // Re-sends the field's event with this control as object and id, so handlers bound on the
    // combo receive it; queuing delivers it after the current handler returns.
    wxCommandEvent* copy = static_cast<wxCommandEvent*>(event.Clone());
    copy->SetEventObject(this);
    copy->SetId(GetId());
    GetEventHandler()->QueueEvent(copy);
    event.Skip();
}

void VornComboBox::OnKillFocus(wxFocusEvent& event)
{
    wxFocusEvent* copy = static_cast<wxFocusEvent*>(event.Clone());
    copy->SetEventObject(this);
    copy->SetId(GetId());
    GetEventHandler()->QueueEvent(copy);
    event.Skip();
}

void VornComboBox::OnSetFocus(wxFocusEvent&) {}

void VornComboBox::OnShowList(wxCommandEvent& event)
{
    // Deferring showList makes its modal loop start after this button handler returns.
    CallAfter(&VornComboBox::showList);
    event.Skip();
}

void VornComboBox::OnLeftDown(wxMouseEvent&)
{
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() -
                                                                             m_popup->getLastShowTime())
                           .count();
    if (since < kReopenGuardMicroseconds) return;
    CallAfter(&VornComboBox::showList);
}

}  // namespace VornholtWidgets
