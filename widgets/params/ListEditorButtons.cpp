/*
 * Creates a list editor's bitmap buttons, one per ListEditorButtons::Kind, with icons from kIcons.
 * Each icon is loaded from an Icons folder under a context folder, or else taken from
 * wxArtProvider's stock art at 16x16. enable and applyTheme walk the same button array and skip
 * null entries.
 */
#include "widgets/params/ListEditorButtons.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "foundation/BitmapFilters.h"
#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

namespace {

struct IconFile {
    const char* file;
    const char* stock;
};

// Indexed by Kind, so the order of this table must match the enum's order; Count fixes its size.
const IconFile kIcons[ListEditorButtons::Count] = {{"paramsPanelPlus.png", wxART_PLUS},
                                                    {"paramsPanelMinus.png", wxART_MINUS},
                                                    {"paramsPanelUp.png", wxART_GO_UP},
                                                    {"paramsPanelDown.png", wxART_GO_DOWN}};

}  // namespace

wxString listEditorIconPath(const wxString& contextFolder, const wxString& file)
{
    // An empty context folder means the working directory. "res" with "a.png" gives the absolute
    // path of res/Icons/a.png.
    wxFileName path(contextFolder.empty() ? wxString(".") : contextFolder, wxEmptyString);
    path.AppendDir("Icons");
    path.SetFullName(file);
    path.MakeAbsolute();
    return path.GetFullPath();
}

wxBitmap listEditorIcon(const wxString& contextFolder, ListEditorButtons::Kind kind)
{
    const wxString path = listEditorIconPath(contextFolder, kIcons[kind].file);
    if (wxFileName::FileExists(path)) {
        // wxLogNull silences wx's error reports while loading, so a missing or broken file quietly
        // falls back to stock art.
        wxLogNull quiet;
        wxImage image;
        if (image.LoadFile(path, wxBITMAP_TYPE_ANY) && image.IsOk()) return wxBitmap(image);
    }
    return wxArtProvider::GetBitmap(kIcons[kind].stock, wxART_BUTTON, wxSize(16, 16));
}

void ListEditorButtons::create(wxWindow* parent, const wxString& contextFolder, const wxSize& size)
{
    for (int k = 0; k < Count; ++k)
        buttons[k] = new wxBitmapButton(parent, wxID_ANY, listEditorIcon(contextFolder, static_cast<Kind>(k)),
                                        wxDefaultPosition, size, 0, wxDefaultValidator, "button");
}

void ListEditorButtons::enable(bool enable)
{
    for (wxBitmapButton* button : buttons)
        if (button) button->Enable(enable);
}

}  // namespace VornholtWidgets

namespace VornholtWidgets {

void ListEditorButtons::applyTheme(const VornGraphicLayout& theme)
{
    for (wxBitmapButton* button : buttons) {
        if (!button) continue;
        // The background takes theme colour 0, and the bitmap goes through the filter with theme
        // colour 1.
        button->SetBackgroundColour(theme.getColor(0));
        nk::wx::filterBitmapButtonConstantColor(button, theme.getColor(1));
    }
}

}  // namespace VornholtWidgets
