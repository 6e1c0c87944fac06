#pragma once
// A themeable combo box: a VornTextCtrl in a thin frame, an arrow button and
// a borderless modal list that opens below. Read-only (a click on the text
// opens the list) or editable (Enter and focus loss are passed on). The
// combo box keeps its own items, each with a text, an untyped client pointer
// and an owned client object.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

class wxBitmapButton;
class wxListCtrl;

namespace VornholtWidgets {

class VornTextCtrl;

class VornComboPopup : public wxDialog {
public:
    explicit VornComboPopup(wxWindow* parent);
    ~VornComboPopup() override;

    void setStrings(const std::vector<wxString>& strings, int selected);
    void SetBorderColour(const wxColour& colour);
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    void setSelectionColor(const wxColour& colour) { m_selectionColour = colour; }
    const wxColour& getSelectionColor() const { return m_selectionColour; }
    std::chrono::system_clock::time_point getLastShowTime() const { return m_lastShowTime; }
    void setSelectCallback(std::function<void(int)> callback) { m_selectCallback = std::move(callback); }
    // The item at list-client height y, or -1.
    int getItemSelection(const wxPoint& p) const;
    bool Show(bool show = true) override;
    wxListCtrl* getList() const { return m_list; }
    // Picks the item as a click on it does (tests and keyboard use it too).
    void pick(int index);

    // Item index at y for items of `itemHeight` starting at `firstY`.
    static int itemAt(int y, int firstY, int itemHeight, int count);
    // Height the list gets on a screen of `screenHeight` (cut to half the
    // screen), whether it is widened, and the popup's top so that it stays
    // 50 pixels above the screen's bottom.
    static int listHeight(int itemsHeight, int screenHeight, bool* widen);
    static int popupTop(int top, int height, int screenHeight);

private:
    void OnActivate(wxActivateEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    int itemUnderPointer() const;

    wxListCtrl* m_list;
    wxColour m_selectionColour;
    std::chrono::system_clock::time_point m_lastShowTime;
    std::function<void(int)> m_selectCallback;
};

class VornComboBox : public wxPanel {
public:
    struct Item {
        wxString text;
        void* clientData = nullptr;
        std::shared_ptr<wxClientData> clientObject;
    };

    VornComboBox(wxWindow* parent, bool readOnly, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);
    VornComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 const wxArrayString& choices, long style = 0, const wxString& name = wxPanelNameStr);
    ~VornComboBox() override;

    void Append(const wxString& text);
    void Append(const wxString& text, void* clientData);
    void Delete(unsigned int index);
    void Clear();
    unsigned int GetCount() const { return static_cast<unsigned int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    wxString GetString(unsigned int index) const;
    void SetString(unsigned int index, const wxString& text);
    void SetSelection(int index);
    int GetSelection() const { return m_iSelection; }
    wxString GetStringSelection() const;
    void* GetClientData() const { return m_clientData; }
    void SetClientData(void* data) { m_clientData = data; }
    void* GetClientData(unsigned int index) const;
    void SetClientData(unsigned int index, void* data);
    wxClientData* GetClientObject(unsigned int index) const;
    void SetClientObject(unsigned int index, wxClientData* data);

    VornComboPopup* getPopup() const { return m_popup; }
    VornTextCtrl* getTextCtrl() const { return m_text; }
    wxBitmapButton* getArrowButton() const { return m_arrow; }
    wxPanel* getFramePanel() const { return m_frame; }
    void closePopup();
    void setGraphicLayout(const wxColour& frame, const wxColour& highlight);
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    void updateMinSize();
    // Opens the list (deferred calls land here).
    void showList();

    // Two parts background, one part highlight.
    static wxColour selectionColour(const wxColour& background, const wxColour& highlight);

private:
    void init(bool readOnly);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnShowList(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    VornTextCtrl* m_text;
    wxBitmapButton* m_arrow;
    int m_iSelection;
    void* m_clientData;
    std::vector<Item> m_items;
    VornComboPopup* m_popup;
    wxPanel* m_frame;
};

}  // namespace VornholtWidgets
