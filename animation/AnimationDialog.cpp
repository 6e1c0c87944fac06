/*
 * Backs the animation export dialog with a parameter map. updateControls fills the controls from
 * m_params, and updateParams writes them back under the seven keys that setParmBinds stores, so
 * the keys and the add* lists must be set before ShowModal. The resolution and quality rows appear
 * only when their lists are non-empty, and the last resolution entry stands for a size typed by
 * hand. Each handler first saves the controls with updateParams, changes one value in m_params,
 * then rebuilds every control with updateControls, so edits in other fields survive the refresh.
 * Missing keys fall back to a viewport size, a file in the host's data folder, 25 fps and the
 * third bitrate (or the last one in a shorter list).
 */
#include "animation/AnimationDialog.h"

#include <algorithm>
#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/gbsizer.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "animation/stored_value.h"
#include "engine/HostApp.h"
#include "foundation/sml.h"

namespace {

// Width in element 0, height in element 1, as stored under the resolution key.
typedef sml::mat<int, 2, 1> ResolutionValue;

bool storedInt(const ParameterMap& params, const std::string& key, int& out) { return storedValue(params, key, out); }

std::string storedString(const ParameterMap& params, const std::string& key)
{
    return storedValueOr(params, key, std::string());
}

// Parses base-10 text into out only when it fits an int: "3000000000" is refused either by ToLong
// or by the range test, and out is left untouched on failure.
bool toInt(const wxString& text, int& out)
{
    long value = 0;
    if (!text.ToLong(&value, 10) || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

wxString fromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

AnimationDialog::AnimationDialog(wxWindow* parent, const ParameterMap& params)
    : AnimationDialogGUI(parent, wxID_ANY, "Render Animation"), m_params(params)
{
    // wxLogNull silences the toolkit's error report for a missing file while it is in scope; the
    // path is relative to the current folder.
    wxLogNull quiet;  // the icon is a nicety
    wxIcon icon;
    if (icon.LoadFile("Icons/toolEx.png", wxBITMAP_TYPE_PNG)) SetIcon(icon);
}

void AnimationDialog::setParmBinds(const std::string& resolution, const std::string& quality,
                                   const std::string& frameRate, const std::string& bitrate,
                                   const std::string& startScene, const std::string& endScene,
                                   const std::string& file)
{
    m_resolutionKey = resolution;
    m_qualityKey = quality;
    m_frameRateKey = frameRate;
    m_bitrateKey = bitrate;
    m_startSceneKey = startScene;
    m_endSceneKey = endScene;
    m_fileKey = file;
}

void AnimationDialog::addResolution(const std::string& label, int width, int height)
{
    m_resolutions.push_back({label, width, height});
}

void AnimationDialog::addQuality(const std::string& label, float value) { m_qualities.push_back({label, value}); }

void AnimationDialog::addBitrate(const std::string& label, int bitsPerSecond)
{
    m_bitrates.push_back({label, bitsPerSecond});
}

// Controls are filled before the modal loop starts, since the form itself holds no values.
int AnimationDialog::ShowModal()
{
    updateControls();
    const int result = AnimationDialogGUI::ShowModal();
    updateParams();
    return result;
}

// Leaves params unchanged when the host reports no view size; otherwise it overwrites any stored
// resolution.
void AnimationDialog::initResolutionFromViewport(ParameterMap& params) const
{
    int width = 0, height = 0;
    if (!inkwave::hostApp().viewSize(width, height)) return;
    ResolutionValue size;
    size[0] = width;
    size[1] = height;
    params[m_resolutionKey] = size;
}

void AnimationDialog::updateControls()
{
    // A viewport size is taken only when no resolution is stored, so a size already in the map
    // wins.
    if (!m_params.count(m_resolutionKey)) initResolutionFromViewport(m_params);

    std::string file = storedString(m_params, m_fileKey);
    // An empty or missing file name becomes the data folder plus video.mov, and it is stored at
    // once so that OnBrowse starts from it.
    if (file.empty()) {
        const std::string dataFolder = inkwave::hostApp().dataFolder();
        file = (std::filesystem::u8path(dataFolder) / getDefaultVideoFilename()).u8string();
        m_params[m_fileKey] = file;
    }

    updateResolution();
    updateQuality();

    int frameRate = 25;
    // 25 stays when the key is missing.
    storedInt(m_params, m_frameRateKey, frameRate);
    m_frameRateCombo->SetValue(wxString::Format("%i", frameRate));

    m_bitrateChoice->Clear();
    for (const Bitrate& b : m_bitrates) m_bitrateChoice->Append(fromUtf8(b.label));
    const int count = static_cast<int>(m_bitrates.size());
    // The default index is 2, or the last index in a shorter list: with 6 entries it is 2, with 2
    // entries it is 1.
    int bitrate = std::min(count - 1, 2);
    // An index a project holds may be outside the list.
    if (storedInt(m_params, m_bitrateKey, bitrate) && (bitrate < 0 || bitrate >= count))
        bitrate = std::min(count - 1, 2);
    m_bitrateChoice->SetSelection(bitrate);

    updateScenes();
    m_fileText->SetValue(fromUtf8(file));
    m_fileText->SetInsertionPointEnd();  // the file's name in sight

    // Rows may have been shown or hidden above, so the dialog is laid out again and resized to
    // fit.
    Layout();
    GetSizer()->Fit(this);
}

void AnimationDialog::updateResolution()
{
    const bool offered = !m_resolutions.empty();
    // The third Show argument makes the nested column sizer show or hide its children too.
    m_grid->Show(m_resolutionLabel, offered);
    m_grid->Show(m_resolutionColumn, offered, true);
    if (!offered) return;

    ResolutionValue size;
    storedValue(m_params, m_resolutionKey, size);
    m_widthText->ChangeValue(wxString::Format("%i", size[0]));
    m_heightText->ChangeValue(wxString::Format("%i", size[1]));

    // Read before Clear: the earlier selection decides whether the hand-entered entry stays
    // chosen.
    const int previous = m_resolutionChoice->GetSelection();
    m_resolutionChoice->Clear();
    for (const Resolution& r : m_resolutions) m_resolutionChoice->Append(fromUtf8(r.label));
    const int last = static_cast<int>(m_resolutions.size()) - 1;
    int match = -1;
    // The last matching entry wins. Example: with [720p 1280x720, 1080p 1920x1080, Custom] and a
    // stored 1920x1080, a previous selection of 0 gives selection 1 and hides the size row; a
    // previous selection of 2 stays on Custom and shows it.
    for (int i = 0; i <= last; ++i)
        if (m_resolutions[i].width == size[0] && m_resolutions[i].height == size[1]) match = i;
    // Once the user-defined entry is chosen, a size that happens to match a
    // listed one does not switch back to it.
    const bool listed = match != -1 && previous != last;
    m_resolutionChoice->SetSelection(listed ? match : last);
    // Width, height and the viewport button are shown only for the hand-entered entry.
    m_resolutionColumn->Show(m_sizeRow, !listed, true);
    m_resolutionColumn->Show(m_viewportButton, !listed);
}

void AnimationDialog::updateQuality()
{
    const bool offered = !m_qualities.empty();
    m_qualityLabel->Show(offered);
    m_qualityChoice->Show(offered);
    if (!offered) return;
    m_qualityChoice->Clear();
    // Every quality label but the last is listed, and the translated "From model" takes the last
    // place, so the choice has as many entries as m_qualities.
    for (size_t i = 0; i + 1 < m_qualities.size(); ++i) m_qualityChoice->Append(fromUtf8(m_qualities[i].label));
    m_qualityChoice->Append(wxGetTranslation("From model"));
    int quality = 0;
    // A stored index outside the list, or no stored index, selects the first entry.
    if (!storedInt(m_params, m_qualityKey, quality) || quality < 0 ||
        quality >= static_cast<int>(m_qualityChoice->GetCount()))
        quality = 0;
    m_qualityChoice->SetSelection(quality);
}

void AnimationDialog::updateScenes()
{
    m_startSceneChoice->Clear();
    m_endSceneChoice->Clear();
    for (const std::string& name : inkwave::hostApp().sceneNames()) {
        m_startSceneChoice->Append(fromUtf8(name));
        m_endSceneChoice->Append(fromUtf8(name));
    }
    const int scenes = static_cast<int>(m_startSceneChoice->GetCount());

    int start = -1;
    // A stored -1 or a missing key falls back to the choice's selection, which is empty after
    // Clear, and then to the first scene.
    if (!storedInt(m_params, m_startSceneKey, start) || start == -1) start = m_startSceneChoice->GetSelection();
    if (start >= 0 && start < scenes)
        m_startSceneChoice->SetSelection(start);
    else if (scenes > 0)
        m_startSceneChoice->SetSelection(0);

    int end = -1;
    if (!storedInt(m_params, m_endSceneKey, end) || end == -1) end = m_endSceneChoice->GetSelection();
    // The end falls to the last scene when it is unset, out of range or equal to the start: with 5
    // scenes, a stored start 1 and end 1 give start 1 and end 4.
    if (end == -1 || end == start || end >= scenes || end < -1) {
        if (scenes > 0) m_endSceneChoice->SetSelection(scenes - 1);
    } else {
        m_endSceneChoice->SetSelection(end);
    }
}

void AnimationDialog::updateParams()
{
    int width = 0, height = 0;
    // The size is stored only when both fields parse, so a half-typed size keeps the previous one.
    if (toInt(m_widthText->GetValue(), width) && toInt(m_heightText->GetValue(), height)) {
        ResolutionValue size;
        size[0] = width;
        size[1] = height;
        m_params[m_resolutionKey] = size;
    }
    // Quality, bitrate and scenes are stored as selection indexes, not as the entries' values; -1
    // means nothing is chosen.
    m_params[m_qualityKey] = m_qualityChoice->GetSelection();
    int frameRate = 0;
    // An unparsable frame rate keeps the stored one.
    if (toInt(m_frameRateCombo->GetValue(), frameRate)) m_params[m_frameRateKey] = frameRate;
    m_params[m_bitrateKey] = m_bitrateChoice->GetSelection();
    m_params[m_startSceneKey] = m_startSceneChoice->GetSelection();
    m_params[m_endSceneKey] = m_endSceneChoice->GetSelection();
    // Stored as UTF-8, matching fromUtf8 on the way in.
    m_params[m_fileKey] = std::string(m_fileText->GetValue().utf8_str());
}

void AnimationDialog::OnPredefinedResChoice(wxCommandEvent& event)
{
    const int i = event.GetSelection();
    if (i >= 0 && i < static_cast<int>(m_resolutions.size())) {
        // Saves the other fields first, since updateControls rewrites every control from m_params.
        updateParams();
        // The last entry keeps the typed size. The choice already shows that entry, so
        // updateResolution keeps it selected and the size row visible.
        if (i != static_cast<int>(m_resolutions.size()) - 1) {
            ResolutionValue size;
            size[0] = m_resolutions[i].width;
            size[1] = m_resolutions[i].height;
            m_params[m_resolutionKey] = size;
        }
        updateControls();
    }
    event.Skip();
}

// Saves the fields, replaces the stored size with the host view's size, and refreshes; the choice
// moves to a listed entry of that size unless the hand-entered one was chosen.
void AnimationDialog::OnGetViewportSize(wxCommandEvent& event)
{
    updateParams();
    initResolutionFromViewport(m_params);
    updateControls();
    event.Skip();
}

void AnimationDialog::OnBrowse(wxCommandEvent& event)
{
    // Starts from the stored file, which matches the text field only as of the last updateParams.
    const std::string file = storedString(m_params, m_fileKey);
    const std::filesystem::path path = std::filesystem::u8path(file);
    wxString folder = fromUtf8(path.parent_path().u8string());
    folder.Replace("\\", "/");
    const wxString wildcard =
        "MOV video files (*.mov)|*.mov|MPEG video files (*.mpg)|*.mpg|AVI video files (*.avi)|*.avi|"
        "FLV video files (*.flv)|*.flv";
    // The toolkit takes a bare name beside the folder: a whole path as the
    // name is an assertion there, and its folder part is dropped.
    wxFileDialog dialog(nullptr, wxGetTranslation("Select a file"), folder, fromUtf8(path.filename().u8string()),
                        wildcard, wxFD_SAVE);
    // Cancelling the file dialog leaves m_params and the controls as they were.
    if (inkwave::showModal(dialog) == wxID_OK) {
        updateParams();
        // The chosen path replaces the stored file after the other fields are saved, and
        // updateControls then shows it.
        m_params[m_fileKey] = std::string(dialog.GetPath().utf8_str());
        updateControls();
    }
    event.Skip();
}
