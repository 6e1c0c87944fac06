#pragma once
// A text field for dark backgrounds that paints its own background and a
// white caret (the native caret does not show on dark colours). Unlike
// VornTextCtrl it draws the caret in read-only fields too.

#include <wx/textctrl.h>

class CustomCaretTextCtrl : public wxTextCtrl {
public:
    CustomCaretTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                        const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
    ~CustomCaretTextCtrl() override;

    // Stored with alpha 0 so that the native control paints no background.
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    void OnPaint(wxPaintEvent& event);
};
