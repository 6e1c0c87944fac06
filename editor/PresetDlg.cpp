/*
 * Lists the presets of a folder and fills the browser's tiles with them, one name and picture file
 * each; a chosen tile's index, sent by the tile canvas, picks the preset and ends the dialog with
 * OK. listPresets finds the files, init turns them into tiles, and showFolder runs init again for
 * a folder taken from the folder dialog. getPreset answers the chosen path, or an empty one while
 * nothing was chosen.
 */
#include "editor/PresetDlg.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "foundation/TextConversion.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

const wxColour kGrey(120, 120, 120);

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

fs::path picturePath(const fs::path& preset)
{
    const std::string s = preset.u8string();
    // Drops the last three characters and adds "png", so "Ink.ikw" becomes "Ink.png"; both callers
    // pass only names ending in ".ikw".
    return fs::u8path(s.substr(0, s.size() - 3) + "png");
}

}  // namespace

std::vector<fs::path> listPresets(const fs::path& folder)
{
    struct Found {
        wxString key;  // the name without case, compared once each
        fs::path path;
    };
    std::vector<Found> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened, or an error while reading it, ends the loop with whatever
    // was found so far.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().u8string();
        if (!endsWith(name, ".ikw")) continue;
        // Followed through links, never opened: a pipe would block its reader.
        std::error_code typeError;
        if (!fs::is_regular_file(fs::status(p, typeError))) continue;
        std::error_code existsError;
        // A preset without its picture beside it gets no tile.
        if (!fs::exists(picturePath(p), existsError)) continue;
        found.push_back(Found{wxString::FromUTF8(name.c_str()).Lower(), p});
    }
    // By name: the order in which folders are read differs between file
    // systems; names equal but for case keep one order too.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const int order = a.key.compare(b.key);
        // Example: "b.ikw" and "A.ikw" sort by their keys "b.ikw" and "a.ikw", so A comes first;
        // for "A.ikw" and "a.ikw" the keys tie and the exact file names decide.
        return order != 0 ? order < 0 : a.path.filename() < b.path.filename();
    });
    std::vector<fs::path> presets;
    presets.reserve(found.size());
    for (Found& f : found) presets.push_back(std::move(f.path));
    return presets;
}

PresetDlg::PresetDlg(wxWindow* parent, const fs::path& folder, PresetPictureLoader::Source source)
    : PresetDlgBase(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0), m_iSelected(-1),
      m_folder(folder)
{
    SetBackgroundColour(kGrey.ChangeLightness(50));
    m_tileArea->SetBackgroundColour(GetBackgroundColour());
    m_tileArea->setPictureSource(std::move(source));
    m_scrollBar->SetBackgroundColour(kGrey);
    m_scrollBar->setColors(kGrey.ChangeLightness(180), kGrey.ChangeLightness(50));
    init();
    Layout();
    GetSizer()->Fit(this);
}

void PresetDlg::init()
{
    m_presets = listPresets(m_folder);
    // The selection is an index into m_presets, so it is reset whenever the list is rebuilt.
    m_iSelected = -1;
    std::vector<std::pair<wxString, std::string>> tiles;
    tiles.reserve(m_presets.size());
    for (const fs::path& preset : m_presets)
        tiles.emplace_back(wxString::FromUTF8(nk::textExcerpt(preset.stem().u8string()).c_str()),
                           picturePath(preset).u8string());
    m_tileArea->setTiles(std::move(tiles));
}

const fs::path& PresetDlg::getPreset() const
{
    // With nothing chosen (-1, as after init) the empty member path is answered, which stays valid
    // for the caller's reference.
    if (m_iSelected >= 0 && m_iSelected < static_cast<int>(m_presets.size()))
        return m_presets[static_cast<size_t>(m_iSelected)];
    return m_emptyPath;
}

void PresetDlg::OnTileChosen(wxCommandEvent& event)
{
    m_iSelected = event.GetInt();
    // A tile event outside a modal run only records the choice.
    if (IsModal()) EndModal(wxID_OK);
}

void PresetDlg::showFolder(const fs::path& folder)
{
    m_folder = folder;
    init();
    // The keys go to the new tiles at once, the first one current; the
    // folder button would keep them otherwise.
    m_tileArea->setCurrent(0);
    m_tileArea->SetFocus();
}

void PresetDlg::OnBrowse(wxCommandEvent& event)
{
    event.Skip();
    guarded("PresetDlg browse", [&] {
        wxDirDialog dialog(this, _("Select a directory"), wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (showModal(dialog) == wxID_OK) showFolder(fs::u8path(std::string(dialog.GetPath().utf8_str())));
    });
}

}  // namespace inkwave
