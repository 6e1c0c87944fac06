#pragma once
// A native text field for dark themes: the native control draws no
// background (alpha 0), the field paints it opaque itself and draws its own
// white caret, which the native one would hide on dark colours. Enable only
// switches editability, so a "disabled" field keeps its colours.

#include <functional>

#include <wx/textctrl.h>

namespace VornholtWidgets {

class VornTextCtrl : public wxTextCtrl {
public:
    VornTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                 const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
    ~VornTextCtrl() override;

    bool Enable(bool enable = true) override;
    // Also hides the native caret while the field is not editable (GTK shows
    // one in a focused read-only field).
    void SetEditable(bool editable) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    void setCustomPaint(bool on);
    bool customPaint() const { return m_bCustomPaint; }

    // Where the caret line goes, from the text, the insertion point and the
    // width of a text prefix (plain so that tests need no display).
    static int caretX(long style, int clientX, int clientWidth, const wxString& text, long insertion,
                      const std::function<int(const wxString&)>& textWidth);

    // Paints a field's background opaque and, while it has the focus and no
    // selection (and, when asked, is editable), a white caret line.
    static void paintField(wxTextCtrl* field, bool caretOnlyWhenEditable);
    // GTK sends a native entry no paint event, so paintField never runs
    // there: with `own` the native widget itself is given the opaque
    // background colour and a white caret; without, its own look returns.
    // Elsewhere nothing.
    static void showOwnLook(wxTextCtrl* field, bool own);

private:
    void OnPaint(wxPaintEvent& event);

    bool m_bCustomPaint;
    bool m_bReadOnly;
};

}  // namespace VornholtWidgets
