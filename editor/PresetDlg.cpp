#include "editor/PresetDlg.h"

#include <algorithm>
#include <system_error>

#include <wx/dirdlg.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "editor/WindowTag.h"
#include "engine/PictureFile.h"
#include "foundation/TextConversion.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

const wxColour kGrey(120, 120, 120);
const wxSize kThumbnailSize(128, 96);

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

fs::path picturePath(const fs::path& preset)
{
    const std::string s = preset.u8string();
    return fs::u8path(s.substr(0, s.size() - 3) + "png");
}

// A tile for a picture that is refused or cannot be read: an empty frame of
// the thumbnail's size, so that the column keeps its rhythm.
wxBitmap placeholder(const wxColour& background)
{
    wxImage blank(kThumbnailSize.x, kThumbnailSize.y);
    const wxColour fill = background.ChangeLightness(80), edge = background.ChangeLightness(160);
    blank.SetRGB(wxRect(0, 0, kThumbnailSize.x, kThumbnailSize.y), fill.Red(), fill.Green(), fill.Blue());
    for (int x = 0; x < kThumbnailSize.x; ++x)
        for (int y : {0, kThumbnailSize.y - 1}) blank.SetRGB(x, y, edge.Red(), edge.Green(), edge.Blue());
    for (int y = 0; y < kThumbnailSize.y; ++y)
        for (int x : {0, kThumbnailSize.x - 1}) blank.SetRGB(x, y, edge.Red(), edge.Green(), edge.Blue());
    return wxBitmap(blank);
}

}  // namespace

std::vector<fs::path> listPresets(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        const fs::path& p = it->path();
        if (!endsWith(p.filename().u8string(), ".ikw")) continue;
        std::error_code existsError;
        if (!fs::exists(picturePath(p), existsError)) continue;
        found.push_back(p);
    }
    // By name: the order in which folders are read differs between file systems.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return wxString::FromUTF8(a.filename().u8string().c_str())
                   .CmpNoCase(wxString::FromUTF8(b.filename().u8string().c_str())) < 0;
    });
    return found;
}

PresetDlg::PresetDlg(wxWindow* parent, const fs::path& folder)
    : PresetDlgBase(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0), m_iSelected(-1),
      m_iHovered(-1), m_folder(folder)
{
    SetBackgroundColour(kGrey.ChangeLightness(50));
    m_scrollBar->SetBackgroundColour(kGrey);
    m_scrollBar->setColors(kGrey.ChangeLightness(180), kGrey.ChangeLightness(50));
    init();
}

wxColour PresetDlg::tileColour(int lightness) const { return GetBackgroundColour().ChangeLightness(lightness); }

void PresetDlg::init()
{
    for (const fs::path& preset : listPresets(m_folder)) {
        m_presets.push_back(preset);
        const int i = static_cast<int>(m_presets.size()) - 1;

        // Every part of a tile carries the preset's index.
        wxPanel* tile = new wxPanel(m_tileArea, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxBORDER_NONE);
        tile->SetBackgroundColour(tileColour(140));
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);

        // Preset pictures double as gallery pictures: larger ones are shown
        // reduced, so that the column shows several presets.
        wxImage image;
        const wxBitmap bitmap = pictureThumbnail(picturePath(preset).u8string(), kThumbnailSize.x,
                                                 kThumbnailSize.y, image)
                                    ? wxBitmap(image)
                                    : placeholder(tile->GetBackgroundColour());
        wxStaticBitmap* picture = new wxStaticBitmap(tile, wxID_ANY, bitmap);
        row->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);

        wxStaticText* name = new wxStaticText(tile, wxID_ANY,
                                              wxString::FromUTF8(nk::textExcerpt(preset.stem().u8string()).c_str()),
                                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        row->Add(name, 1, wxALIGN_CENTER_VERTICAL, 0);

        for (wxWindow* w : {static_cast<wxWindow*>(tile), static_cast<wxWindow*>(picture),
                            static_cast<wxWindow*>(name)}) {
            setWindowTag(w, i);
            w->Bind(wxEVT_LEFT_DOWN, &PresetDlg::OnLeftDown, this);
            w->Bind(wxEVT_MOTION, &PresetDlg::OnMotion, this);
        }
        tile->SetSizer(row);
        tile->Layout();
        row->Fit(tile);
        m_tileSizer->Add(tile, 0, wxEXPAND | wxALL, 1);
    }
    Layout();
    GetSizer()->Fit(this);
}

const fs::path& PresetDlg::getPreset() const
{
    if (m_iSelected >= 0 && m_iSelected < static_cast<int>(m_presets.size()))
        return m_presets[static_cast<size_t>(m_iSelected)];
    return m_emptyPath;
}

void PresetDlg::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (const wxWindow* w = dynamic_cast<const wxWindow*>(event.GetEventObject())) m_iSelected = windowTag(w);
    if (IsModal()) EndModal(wxID_OK);
}

void PresetDlg::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    guarded("PresetDlg hover", [&] {
        wxWindow* source = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!source) return;
        const int id = windowTag(source);
        if (id == m_iHovered) return;
        wxWindow* hovered = source->GetParent() == m_tileArea ? source : source->GetParent();
        for (wxWindow* child : m_tileArea->GetChildren()) {
            if (!dynamic_cast<wxPanel*>(child)) continue;
            child->SetBackgroundColour(tileColour(child == hovered ? 180 : 140));
        }
        m_iHovered = id;
        Refresh();
    });
}

wxWindow* PresetDlg::tileName(int index) const
{
    for (wxWindow* tile : m_tileArea->GetChildren())
        for (wxWindow* part : tile->GetChildren())
            if (windowTag(part) == index && dynamic_cast<wxStaticText*>(part)) return part;
    return nullptr;
}

void PresetDlg::showFolder(const fs::path& folder)
{
    Freeze();
    const int width = GetSize().GetWidth();
    m_tileSizer->Clear(true);
    m_iHovered = -1;
    m_folder = folder;
    // The list keeps the presets shown before: new tiles get later indexes.
    init();
    SetSize(width, GetSize().GetHeight());
    Thaw();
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
