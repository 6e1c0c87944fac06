#pragma once
// Editor of "string" descriptors: a text field, an optional list of
// suggested texts ("choices") and an optional callback button. It is also
// the base of the numeric and file editors, which reuse its layout, its
// commit and its last committed text.

#include <string>
#include <vector>

#include "widgets/params/ParamDescriptorGUI.h"

class wxBoxSizer;
class wxButton;
class wxChoice;
class wxTextCtrl;

namespace VornholtWidgets {

class StringDescriptorGUI : public ParamDescriptorGUI {
public:
    StringDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                        ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice, bool labelRight);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    void selectInputContent(bool select) override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    void changed() override;

    void createCallbackButton(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                              int col);
    // Removes the field's bindings made by createGUI.
    void disconnectEvents();

    wxTextCtrl* getTextCtrl() const { return m_textCtrl; }
    const wxString& getLastText() const { return m_lastText; }

protected:
    void OnText(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnButtonCallback(wxCommandEvent& event);

    // The commit shared by Enter, focus loss and (optionally) every change.
    void commitText();
    bool updateOnText() const;

    wxTextCtrl* m_textCtrl;
    wxStaticText* m_label;
    wxBoxSizer* m_boxSizer;
    wxString m_lastText;
    bool m_bLabelRight;
    wxButton* m_callbackButton;
    wxWindow* m_choicesCtrl;
    std::vector<std::wstring> m_choices;
};

}  // namespace VornholtWidgets
