#pragma once
// Editor of "color" descriptors: a colour swatch button whose click opens
// the colour dialog, placed so that it stays on screen. The value is an RGBA
// vec4<float> in 0..1; an edit always stores alpha 1.

#include "foundation/Vec.h"
#include "widgets/params/ParamDescriptorGUI.h"

class wxButton;

namespace VornholtWidgets {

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

    // 8-bit form of a 0..1 channel: rounded half up, low 8 bits kept (values
    // outside 0..1 are not clamped); a channel that is no finite number is 0.
    static unsigned char channelByte(float channel);
    // Where a dialog of `size` opened at `origin` goes so that it stays on a
    // screen of `screen` size.
    static wxPoint dialogPosition(const wxPoint& origin, const wxSize& size, const wxSize& screen);

    // Continuous updates of the custom colour popup.
    static bool m_bContinuousUpdate;

private:
    void OnButtonClicked(wxCommandEvent& event);
    void showColour(const wxColour& colour);

    wxButton* m_button;
    wxStaticText* m_label;
    bool m_bDialogOpen;
    wxColour m_shown;
};

}  // namespace VornholtWidgets
