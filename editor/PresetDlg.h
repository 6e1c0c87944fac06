// The preset browser: one tile (picture and name) per ".ikw" file of a folder
// that has a PNG picture of the same name beside it. A click on a tile ends
// the dialog with OK and makes that preset the result.
#pragma once

#include <filesystem>
#include <vector>

#include "editor/PresetDlgBase.h"

class wxMouseEvent;

namespace inkwave {

// The presets of a folder that have their picture, by name; an
// unreadable folder gives none.
std::vector<std::filesystem::path> listPresets(const std::filesystem::path& folder);

class PresetDlg : public PresetDlgBase
{
public:
    PresetDlg(wxWindow* parent, const std::filesystem::path& folder);

    void init();
    const std::filesystem::path& getPreset() const;
    const std::filesystem::path& getPresetPath() const { return m_folder; }

    // Shows the tiles of another folder (what OnBrowse does after its dialog).
    void showFolder(const std::filesystem::path& folder);
    // The name label of the tile with this index (null when none).
    wxWindow* tileName(int index) const;

protected:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnBrowse(wxCommandEvent& event) override;

private:
    wxColour tileColour(int lightness) const;

    std::vector<std::filesystem::path> m_presets;
    int m_iSelected;
    int m_iHovered;
    std::filesystem::path m_emptyPath;
    std::filesystem::path m_folder;
};

}  // namespace inkwave
