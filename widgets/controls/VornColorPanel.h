#pragma once
// The widget library's colour picker: a hue ring around a saturation/value
// square, six channel rows (R, G, B, H, S, V: label, field, slider), a hex
// field and four swatch areas (current, previous, history, common). The one
// colour state is RGB in 0..1; HSV is always derived from it. Changes are
// reported with wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED (queued).

#include <list>
#include <memory>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "foundation/Vec.h"

class wxBoxSizer;
class wxButton;
class wxStaticText;

namespace VornholtWidgets {

class VornGraphicLayout;
class VornSlider;
class VornTextCtrl;

typedef nk::math::vec3<float> ColorRGB;
typedef std::list<ColorRGB> ColorList;

wxDECLARE_EVENT(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, wxCommandEvent);

// Paints the hue ring, the square and their markers of its VornColorPanel parent.
class ColorWheelPanel : public wxPanel {
public:
    ColorWheelPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    void OnPaint(wxPaintEvent& event);
};

// A row of colour cells over a list it does not own.
class ColorListPanel : public wxPanel {
public:
    ColorListPanel(const ColorList* colors, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style);
    void OnPaint(wxPaintEvent& event);

private:
    const ColorList* m_colors;
};

class VornColorPanel : public wxPanel {
public:
    // The fields and sliders, in the order of the rows (and the hex field).
    enum Channel { R = 0, G, B, H, S, V, HEX };

    VornColorPanel(wxWindow* parent, std::shared_ptr<VornGraphicLayout> layout, const ColorList& common,
                   const ColorList& history, bool continuous);
    ~VornColorPanel() override;

    void setRGB(const ColorRGB& rgb);
    const ColorRGB& getRGB() const { return m_rgb; }
    void setHistory(const ColorList& history);
    const ColorList& getHistory() const { return m_history; }
    const ColorList& getCommon() const { return m_common; }
    void updateControls();
    void updateSVBitmap();
    void postColorChanged();
    void setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& fieldBackground,
                          const wxColour& fourth, const wxColour& fifth);
    bool SetBackgroundColour(const wxColour& colour) override;

    // Parts, for the owner and for tests.
    VornTextCtrl* getField(Channel c) const { return m_fields[c]; }
    VornSlider* getSlider(Channel c) const { return c < HEX ? m_sliders[c] : nullptr; }
    wxStaticText* getLabel(Channel c) const { return c < HEX ? m_labels[c] : nullptr; }
    ColorWheelPanel* getWheel() const { return m_wheel; }
    wxPanel* getCurrentSwatch() const { return m_current; }
    wxPanel* getPreviousSwatch() const { return m_previous; }
    ColorListPanel* getCommonCells() const { return m_commonCells; }
    ColorListPanel* getHistoryCells() const { return m_historyCells; }
    wxButton* getOkButton() const { return m_ok; }
    const wxBitmap& getSquareImage() const { return m_squareImage; }
    int getDragMode() const { return m_iDragMode; }
    bool isContinuous() const { return m_bContinuous; }

    // ---- the colour maths, usable without a display ----
    struct HSV {
        float h, s, v;
    };
    static HSV rgbToHsv(const ColorRGB& rgb);
    static ColorRGB hsvToRgb(float h, float s, float v);
    // floor(x) + 1 when the fraction is at least one half; NaN gives 0 and
    // values beyond an int's range stop at its ends.
    static int rounded(double x);
    // The colour after a field's text is committed, or false when the text
    // is not accepted or gives the same colour (the field is then rewritten).
    static bool applyFieldText(Channel field, const wxString& text, ColorRGB& rgb);
    // The colour after a slider moved to `value` of `maximum`.
    static ColorRGB applySlider(Channel slider, int value, int maximum, const ColorRGB& rgb);
    // The cell a click at x picks in a row of `count` cells `width` wide.
    static int cellIndex(int x, int width, int count);
    // The grey of the square's marker: light on dark values, dark on bright.
    static int markerGrey(float v);
    // Hue (degrees) and saturation/value picked at an offset from the centre.
    static float hueAt(double dx, double dy);
    static void svAt(double dx, double dy, int squareWidth, int squareHeight, float& s, float& v);
    // 0 nothing, 1 on the ring, 2 in the square, for an offset from the
    // centre of a ring `ringWidth` wide around a square `squareWidth` wide.
    static int wheelHit(double dx, double dy, int ringWidth, int squareWidth);
    // The square's pixels (RGB, rows top down) for a hue.
    static wxImage squareImage(float hue, int width, int height);

    // The shared hue-ring picture, loaded on first use.
    static wxBitmap& hueBitmap();
    static const wxFont& heavyFont();
    static const wxFont& normalFont();

private:
    wxBoxSizer* makeChannelRow(Channel c, std::shared_ptr<VornGraphicLayout> layout, const wxSize& fieldSize);
    wxPanel* makeField(std::shared_ptr<VornGraphicLayout> layout, const wxSize& size, VornTextCtrl** field);
    void commitField(Channel c);
    void OnFieldKillFocus(wxFocusEvent& event, Channel c);
    // Bound to every field (so that the destructor can unbind it).
    void OnAnyFieldKillFocus(wxFocusEvent& event);
    void OnFieldTextEnter(wxCommandEvent& event, Channel c);
    void OnScroll(wxScrollEvent& event, Channel c);
    void OnPickColour(wxMouseEvent& event);
    void OnColourWheelLeftDown(wxMouseEvent& event);
    void OnColourWheelLeftUp(wxMouseEvent& event);
    void OnColourWheelMotion(wxMouseEvent& event);
    void OnColourWheelCaptureLost(wxMouseCaptureLostEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void pickHue(const wxPoint& p);
    void pickSV(const wxPoint& p);
    void wheelOffset(const wxPoint& p, double& dx, double& dy) const;
    void changedByUser();

    ColorRGB m_rgb;
    ColorList m_history;
    ColorList m_common;
    int m_iDragMode;
    wxBitmap m_squareImage;
    bool m_bContinuous;
    ColorWheelPanel* m_wheel;
    VornTextCtrl* m_fields[7];
    wxPanel* m_fieldFrames[7];
    wxStaticText* m_labels[6];
    VornSlider* m_sliders[6];
    wxStaticText* m_currentTitle;
    wxPanel* m_current;
    wxStaticText* m_commonTitle;
    ColorListPanel* m_commonCells;
    wxStaticText* m_previousTitle;
    wxPanel* m_previous;
    wxStaticText* m_historyTitle;
    ColorListPanel* m_historyCells;
    wxButton* m_ok;
};

}  // namespace VornholtWidgets
