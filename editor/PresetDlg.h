// The preset browser: one tile (picture and name) per ".ikw" file of a folder
// that has a PNG picture of the same name beside it. A click on a tile ends
// the dialog with OK and makes that preset the result; so does Enter on the
// tile chosen with the arrow keys.
#pragma once

#include <filesystem>
#include <vector>

#include "editor/PresetDlgBase.h"

namespace inkwave {

// The presets of a folder that have their picture, by name; an
// unreadable folder gives none. Only regular files (or links to one) count:
// a pipe, socket, device or folder named like a preset is left out.
std::vector<std::filesystem::path> listPresets(const std::filesystem::path& folder);

class PresetDlg : public PresetDlgBase
{
public:
    // `source` makes the tiles' pictures (pictureThumbnail when empty).
    PresetDlg(wxWindow* parent, const std::filesystem::path& folder, PresetPictureLoader::Source source = {});

    const std::filesystem::path& getPreset() const;
    const std::filesystem::path& getPresetPath() const { return m_folder; }

    // Shows the tiles of another folder (what OnBrowse does after its dialog).
    void showFolder(const std::filesystem::path& folder);

protected:
    void OnBrowse(wxCommandEvent& event) override;
    void OnTileChosen(wxCommandEvent& event) override;

private:
    void init();

    std::vector<std::filesystem::path> m_presets;
    int m_iSelected;
    std::filesystem::path m_emptyPath;
    std::filesystem::path m_folder;
};

}  // namespace inkwave
