#pragma once
// The widget library's theming. The static half (bitmap-button styling, the
// framed text field, bitmap folders and HiDPI rescaling) needs no theme
// object and is used directly by the windows. A theme object (colour slots
// and one initControl per kind of control) is made by nobody in this system;
// editors only ask for one through their controls creator and style nothing
// when there is none.

#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

class wxAuiToolBarItem;
class wxBitmapButton;
class wxClientData;
class wxPanel;
class wxWindow;

namespace VornholtWidgets {

class VornTextCtrl;

class VornGraphicLayout {
public:
    // Number of colour slots of a theme.
    static const int kColorCount = 19;

    VornGraphicLayout();
    virtual ~VornGraphicLayout();

    // A theme's colour slot; an invalid colour for a slot out of range.
    const wxColour& getColor(int slot) const;
    void setColor(int slot, const wxColour& colour);

    // Themes a control of any kind. The theme's own styling of each kind of
    // control belongs to the custom-controls build; this one only applies the
    // background and text colours (slots 0 and 1) when they are set.
    virtual void initControl(wxWindow* window);
    // A framed dark text field (see createVornTextCtrlStatic).
    wxPanel* createVornTextCtrl(wxWindow* parent, VornTextCtrl** text, long style, const wxSize& size);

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

private:
    std::vector<wxColour> m_colors;
};

}  // namespace VornholtWidgets
