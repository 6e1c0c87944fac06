#pragma once
// The widget library's theming. The static half (bitmap-button styling, the
// framed text field, bitmap folders and HiDPI rescaling) needs no theme
// object and is used directly by the windows. A theme object holds 19 colour
// slots and a few sizes and applies them with one initControl per kind of
// control; nothing in the editor makes one, the parameter panel and its
// editors use it when given one.

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/string.h>

class wxAuiNotebook;
class wxAuiTabArt;
class wxAuiToolBar;
class wxAuiToolBarArt;
class wxAuiToolBarItem;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxClientData;
class wxGrid;
class wxListBox;
class wxPanel;
class wxStaticBox;
class wxStdDialogButtonSizer;
class wxWindow;

namespace VornholtWidgets {

class VornColorCtrl;
class VornComboBox;
class VornScrollBar;
class VornTextCtrl;

class VornGraphicLayout : public wxEvtHandler, public std::enable_shared_from_this<VornGraphicLayout> {
public:
    // Number of colour slots of a theme.
    static const int kColorCount = 19;

    // `flag` is kept for the owner; numerator / denominator is the content
    // scale of HiDPI bitmaps. Own a theme by std::shared_ptr: it hands
    // itself to parameter panels.
    explicit VornGraphicLayout(bool flag = false, int numerator = 1, int denominator = 1);
    ~VornGraphicLayout() override;

    // A theme's colour slot; an invalid colour for a slot out of range.
    const wxColour& getColor(int slot) const;
    void setColor(int slot, const wxColour& colour);

    virtual void initControl(wxWindow* window);
    virtual void initControl(wxButton* button);
    virtual void initControl(wxBitmapButton* button, bool useColorFactor);
    virtual void initControl(VornComboBox* combo);
    // Colours from slots 17 (thumb) and 18 (track); across the bar, m_iScrollBarThickness.
    virtual void initControl(VornScrollBar* bar);
    virtual void initControl(VornColorCtrl* popup);
    virtual void initControl(wxStdDialogButtonSizer* buttons);
    virtual void initControl(wxAuiNotebook* notebook);
    virtual void initControl(wxAuiToolBar* toolbar);
    virtual void initControl(wxGrid* grid);
    virtual void initControl(VornTextCtrl* text);
    virtual void initControl(wxCheckBox* box);
    virtual void initControl(wxListBox* list);
    virtual void initControl(wxStaticBox* box);
    virtual void highlightButton(bool highlight, wxBitmapButton* button) const;

    double contentRescale() const;
    // Themes every direct child of the window by its kind.
    void initWindowChildren(wxWindow* window);
    // A framed dark text field (see createVornTextCtrlStatic), themed.
    wxPanel* createVornTextCtrl(wxWindow* parent, VornTextCtrl** text, long style, const wxSize& size);
    // A flat button one text line high in the theme's button colours.
    wxButton* createButton(wxWindow* parent, const wxString& label);

    int m_iButtonCornerStyle;
    int m_iNormalStrokeWidth;
    int m_iTextFrameWidth;
    int m_iScrollBarThickness;
    std::shared_ptr<wxAuiTabArt> m_tabArt;
    std::shared_ptr<wxAuiToolBarArt> m_toolBarArt;
    float m_fColorFactor;
    int m_iGreyLevel;
    bool m_bFlag;
    int m_iContentScaleNumerator;
    int m_iContentScaleDenominator;

    // Bitmap-button styling: flat, on `background`, with hover, disabled and
    // normal images rebuilt from its bitmap (see nk::wx::filterBitmapButtonAlpha).
    static void initControl(wxBitmapButton* button, const wxColour& background, const wxColour& c2,
                            const wxColour& c3, const wxColour& c4, const wxColour& c5, const wxColour& c6,
                            const wxColour& c7, const wxColour& c8, int cornerStyle, int strokeWidth, float factor,
                            int grey, double scale);
    // A VornTextCtrl inside a one-pixel frame panel; the field goes to `text`.
    static wxPanel* createVornTextCtrlStatic(wxWindow* parent, VornTextCtrl** text, long style, const wxSize& size);

    static void addBitmapFolder(const wxString& folder);
    static wxString findBitmap(const wxString& name);
    static void enableFutureVersion();
    static bool futureVersion() { return m_bFutureVersion; }
    static bool rescaleBitmap(wxBitmap& bitmap, const wxString& fileName, double scale);
    static bool rescaleBitmap(wxBitmap& bitmap, const wxClientData* data, double scale);
    static bool rescaleBitmap(wxBitmap& bitmap, const wxAuiToolBarItem* tool, const wxClientData* data, double scale);

    static std::vector<wxString> m_bitmapFolders;
    static bool m_bFutureVersion;

protected:
    void OnButtonMouseEnter(wxMouseEvent& event);
    void OnButtonMouseLeave(wxMouseEvent& event);

    std::vector<wxColour> m_colors;
};

}  // namespace VornholtWidgets
