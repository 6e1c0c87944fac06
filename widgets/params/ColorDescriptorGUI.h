#pragma once
// Editor of "color" descriptors: a colour swatch button whose click opens
// the colour dialog, placed so that it stays on screen; with custom controls
// and a theme, a flat swatch whose click opens the library's colour pop-up.
// The value is an RGBA vec4<float> in 0..1; an edit always stores alpha 1.

#include "foundation/Vec.h"
#include "widgets/params/ParamDescriptorGUI.h"

class wxButton;
class wxPanel;

namespace VornholtWidgets {

class VornColorCtrl;

class ColorDescriptorGUI : public ParamDescriptorGUI {
public:
    ColorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                       ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice);

    void checkValue(std::any& value) const override;
    void set(const std::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    wxWindow* getMainWidget() const override;
    void enableInputs(bool enable) override;
    bool hasSubDlgOpen() const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;

    // The colour the swatch shows.
    const wxColour& getShownColour() const { return m_shown; }
    wxButton* getColourButton() const { return m_button; }
    // The custom form's swatch and pop-up (null in the native form).
    wxPanel* getSwatch() const { return m_swatch; }
    VornColorCtrl* getPopup() const { return m_popup; }
    // Where the pop-up opens: right of the swatch, kept on the screen.
    static wxPoint popupPosition(const wxRect& swatch, const wxSize& popup, const wxSize& screen);

    // 8-bit form of a 0..1 channel: rounded half up, low 8 bits kept (values
    // outside 0..1 are not clamped); a channel that is no finite number is 0.
    static unsigned char channelByte(float channel);
    // Where a dialog of `size` opened at `origin` goes so that it stays on a
    // screen of `screen` size.
    static wxPoint dialogPosition(const wxPoint& origin, const wxSize& size, const wxSize& screen);

    // Continuous updates of the custom colour popup.
    static bool m_bContinuousUpdate;

protected:
    // Shows a colour in the swatch (custom form: without a repaint).
    void showColour(const wxColour& colour);

private:
    void OnButtonClicked(wxCommandEvent& event);
    void OnColourLeftDown(wxMouseEvent& event);
    void OnColourChanged(wxCommandEvent& event);

    wxButton* m_button;
    wxPanel* m_swatch;
    VornColorCtrl* m_popup;
    wxStaticText* m_label;
    bool m_bDialogOpen;
    wxColour m_shown;
};

}  // namespace VornholtWidgets
