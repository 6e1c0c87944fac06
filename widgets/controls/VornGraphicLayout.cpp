/*
 * Holds the theme-independent helpers: bitmap-button styling, the framed text field, a list of
 * folders searched for bitmap files, and HiDPI rescaling of bitmaps. Their state is static and
 * shared by all callers. addBitmapFolder fills the search list that findBitmap walks, and
 * enableFutureVersion turns on the rescaling step inside the bitmap-button initControl and in the
 * theme's overloads. rescaleBitmap first looks for a prepared file named for the target size, then
 * falls back to reloading the named original, and only then resamples in memory. Its client-data
 * overloads differ only in where the file name comes from.
 */
#include "widgets/controls/VornGraphicLayout.h"

#include <cmath>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "foundation/BitmapFilters.h"
#include "foundation/ClientData.h"
#include "widgets/controls/VornNativeStyling.h"
#include "widgets/controls/VornTextCtrl.h"

namespace VornholtWidgets {

std::vector<wxString> VornGraphicLayout::m_bitmapFolders;
bool VornGraphicLayout::m_bFutureVersion = false;

void VornGraphicLayout::initControl(wxBitmapButton* button, const wxColour& background, const wxColour& c2,
                                    const wxColour& c3, const wxColour& c4, const wxColour& c5, const wxColour& c6,
                                    const wxColour& c7, const wxColour& c8, int cornerStyle, int strokeWidth,
                                    float factor, int grey, double scale)
{
    if (!button) return;
    // ORs in the flag so the button's other style bits survive.
    button->SetWindowStyleFlag(button->GetWindowStyleFlag() | wxBORDER_NONE);
    button->SetBackgroundColour(background);
    // Rescaling comes before the filter call below, so the images the filter builds start from the
    // rescaled label.
    if (m_bFutureVersion) {
        button->SetBitmapCurrent(wxNullBitmap);
        button->SetBitmapDisabled(wxNullBitmap);
        wxBitmap bitmap = button->GetBitmapLabel();
        if (rescaleBitmap(bitmap, button->GetClientObject(), scale)) {
            button->SetBitmapLabel(bitmap);
            button->SetBitmapPosition(wxLEFT);
        }
    }
    button->SetBitmapMargins(0, 0);
    nk::wx::filterBitmapButtonAlpha(button, c2, c3, c4, c5, c6, c7, c8, cornerStyle, 1, factor, grey, strokeWidth);
    VHWGLInitBitmapButton(button);
}

// The field sits in a horizontal sizer with a one-pixel border on all sides, so the frame panel's
// background shows as a thin outline. The theme's VornTextCtrl overload later recolours that panel
// and resets the border width. With a null `text` the field is still created and owned by the
// frame.
wxPanel* VornGraphicLayout::createVornTextCtrlStatic(wxWindow* parent, VornTextCtrl** text, long style,
                                                     const wxSize& size)
{
    wxPanel* frame = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN, "panel");
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    VornTextCtrl* field = new VornTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, size,
                                           style | wxBORDER_NONE, wxDefaultValidator, "text");
    sizer->Add(field, 1, wxEXPAND | wxALL, 1);
    frame->SetSizer(sizer);
    if (text) *text = field;
    return frame;
}

void VornGraphicLayout::addBitmapFolder(const wxString& folder)
{
    wxString f = folder;
    // Drops one trailing slash so findBitmap's join gives a single one: "icons/" becomes "icons",
    // and the search path becomes "icons/a.png".
    if (f.EndsWith("/")) f.RemoveLast();
    m_bitmapFolders.push_back(f);
}

wxString VornGraphicLayout::findBitmap(const wxString& name)
{
    // Folders are tried in the order they were added, and the first existing file wins; with no
    // folders or no match the result is an empty string.
    for (const wxString& folder : m_bitmapFolders) {
        const wxString path = folder + "/" + name;
        if (wxFileExists(path)) return path;
    }
    return wxString();
}

void VornGraphicLayout::enableFutureVersion() { m_bFutureVersion = true; }

namespace {

// std::lround rounds halves away from zero: 15 at scale 1.5 is 22.5, which gives 23.
int roundedScaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

// "name_32x32.png" gives 32 x 32; false when the suffix is not a size.
bool sizeFromName(const wxString& fileName, int& width, int& height)
{
    const int underscore = fileName.Find('_', true);
    const int dot = fileName.Find('.', true);
    // Uses the last underscore and the last dot, so "my_icon.png" yields the suffix "icon", which
    // has no 'x' and fails.
    if (underscore == wxNOT_FOUND || dot == wxNOT_FOUND || dot < underscore) return false;
    const wxString suffix = fileName.Mid(underscore + 1, dot - underscore - 1);
    const int x = suffix.Find('x', true);
    if (x == wxNOT_FOUND) return false;
    long w = 0, h = 0;
    if (!suffix.Left(x).ToLong(&w) || !suffix.Mid(x + 1).ToLong(&h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool VornGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxString& fileName, double scale)
{
    if (!bitmap.IsOk()) return false;
    // The nominal size comes from the name's suffix when it has one, otherwise from the bitmap
    // itself.
    int baseW = bitmap.GetWidth(), baseH = bitmap.GetHeight();
    const bool sized = !fileName.empty() && sizeFromName(fileName, baseW, baseH);
    const int targetW = roundedScaled(baseW, scale), targetH = roundedScaled(baseH, scale);
    // Nothing is done when the target equals the current size, e.g. a 32x32 bitmap from
    // "arrow_16x16.png" at scale 2.
    if (targetW == bitmap.GetWidth() && targetH == bitmap.GetHeight()) return false;
    if (!fileName.empty()) {
        // Builds the name of a prepared file: "arrow_16x16.png" at 1.5 becomes "arrow_24x24.png",
        // and an unsized 16x16 "arrow.png" at 2 becomes "arrow_32x32.png".
        const int cut = sized ? fileName.Find('_', true) : fileName.Find('.', true);
        const int dot = fileName.Find('.', true);
        const wxString extension = dot == wxNOT_FOUND ? wxString() : fileName.Mid(dot + 1);
        const wxString candidate = (cut == wxNOT_FOUND ? fileName : fileName.Left(cut)) +
                                   wxString::Format("_%ix%i", targetW, targetH) + "." + extension;
        const wxString found = findBitmap(candidate);
        if (!found.empty()) {
            wxBitmap loaded(found, wxBITMAP_TYPE_PNG);
            if (loaded.IsOk()) {
                bitmap = loaded;
                // A prepared file is used as loaded, without resampling, and is read as PNG
                // whatever its extension.
                return true;
            }
        }
        // Otherwise the original file is reloaded, so resampling starts from its pixels rather
        // than from the bitmap passed in; if it cannot be found or loaded, the passed bitmap is
        // resampled instead.
        const wxString original = findBitmap(fileName);
        if (!original.empty()) {
            wxBitmap loaded(original, wxBITMAP_TYPE_PNG);
            if (loaded.IsOk()) bitmap = loaded;
        }
    }
    wxImage image = bitmap.ConvertToImage();
    // Scales the image's actual size, not the nominal one, and never goes below one pixel per
    // side.
    image.Rescale(std::max(1, roundedScaled(image.GetWidth(), scale)),
                  std::max(1, roundedScaled(image.GetHeight(), scale)), wxIMAGE_QUALITY_HIGH);
    bitmap = wxBitmap(image);
    return true;
}

bool VornGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxClientData* data, double scale)
{
    // Data that is not an nk::wx::ClientData gives an empty name, which leaves only the in-memory
    // resample.
    const nk::wx::ClientData* named = dynamic_cast<const nk::wx::ClientData*>(data);
    const wxString fileName = named ? wxString::FromUTF8(named->value("original_bitmap_filename")) : wxString();
    return rescaleBitmap(bitmap, fileName, scale);
}

bool VornGraphicLayout::rescaleBitmap(wxBitmap& bitmap, const wxAuiToolBarItem* tool, const wxClientData* data,
                                      double scale)
{
    // The name is looked up by tool id, and only when both the data and the tool are present.
    const nk::wx::ClientData* named = dynamic_cast<const nk::wx::ClientData*>(data);
    wxString fileName;
    if (named && tool) fileName = wxString::FromUTF8(named->value("original_bitmap_filename", tool->GetId()));
    return rescaleBitmap(bitmap, fileName, scale);
}

}  // namespace VornholtWidgets
