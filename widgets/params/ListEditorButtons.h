#pragma once
// The add, remove, up and down buttons under the list of the string-list and
// multi-map editors. Their icons are opened by absolute paths under the
// editor's context folder, so building an editor never changes the process's
// current directory (other windows resolve their own relative paths from it).

#include <wx/bitmap.h>
#include <wx/string.h>

class wxBitmapButton;
class wxWindow;

namespace VornholtWidgets {

class VornGraphicLayout;

struct ListEditorButtons {
    enum Kind { Add, Remove, Up, Down, Count };

    // Creates the four buttons on `parent` (window name "button").
    void create(wxWindow* parent, const wxString& contextFolder, const wxSize& size);
    void enable(bool enable);
    // Icons in the theme's text colour on its background. (The theme's own
    // bitmap-button styling flattens an icon onto a square face.)
    void applyTheme(const VornGraphicLayout& theme);

    wxBitmapButton* buttons[Count] = {nullptr, nullptr, nullptr, nullptr};
};

// "<folder>/Icons/<file>" made absolute (the current directory stands in for
// an empty folder).
wxString listEditorIconPath(const wxString& contextFolder, const wxString& file);
// The icon of one button; the toolkit's stock icon when the file is missing.
wxBitmap listEditorIcon(const wxString& contextFolder, ListEditorButtons::Kind kind);

}  // namespace VornholtWidgets
