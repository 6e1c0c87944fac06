// The editor window's files: projects, presets (the default one and the
// browser) and the picture saved as an image file.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>

#include "editor/LayerStackFramePart.h"
#include "editor/PresetDlg.h"
#include "engine/Image.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/PngWriter.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextConversion.h"

namespace fs = std::filesystem;

namespace inkwave {

using editorframe::fromUtf8;
using editorframe::setting;
using editorframe::storeSetting;
using editorframe::utf8;
using editorframe::webLog;

namespace {

// Translated where it is shown (the language is chosen after start).
const char* const kProjectWildcard = wxTRANSLATE("Inkwave project files (*.ikw)|*.ikw");

std::string extensionFolder() { return hostApp().extensionFolder(); }

fs::path pathOf(const wxString& s) { return fs::u8path(utf8(s)); }
std::string fileNameOf(const wxString& path) { return pathOf(path).filename().u8string(); }
wxString folderOf(const wxString& path) { return fromUtf8(pathOf(path).parent_path().u8string()); }

}  // namespace

const char* const g_imageExtensions[4] = {"bmp", "jpg", "png", "tiff"};

wxString imageWildcard()
{
    wxString out;
    for (const char* ext : g_imageExtensions) {
        if (!out.empty()) out += "|";
        const wxString e(ext);
        out += e.Upper() + " " + _("files") + " (*." + e + ")|*." + e;
    }
    return out;
}

int imageExtensionIndex(const std::string& extension)
{
    for (int i = 0; i < 4; ++i)
        if (extension == g_imageExtensions[i]) return i;
    return -1;
}

wxString withFilterExtension(const wxString& path, const wxString& wildcard, int filter)
{
    const wxFileName name(path);
    if (name.GetName().empty() || name.HasExt()) return path;
    wxArrayString descriptions, patterns;
    const int count = static_cast<int>(wxParseCommonDialogsFilter(wildcard, descriptions, patterns));
    if (filter < 0 || filter >= count) return path;
    const wxString pattern = patterns[filter];
    wxString extension;
    if (!pattern.StartsWith("*.", &extension) || extension.empty() || extension.find_first_of("*?;.") != wxString::npos)
        return path;
    return path + "." + extension;
}

// ---- projects, presets, image export ----------------------------------------------

void LayerStackFrame::setPresetLabel(const wxString& name)
{
    wxString label = _("Change preset");
    if (!name.empty()) label += " (" + _("Current:") + " " + fromUtf8(nk::textExcerpt(utf8(name))) + ")";
    m_presetButton->SetLabel(label);
}

void LayerStackFrame::getDefaultFolder(const std::string& kind, wxString& folder, wxString&) const
{
    folder = fromUtf8(setting("default_folder_" + kind, std::string()));
    // Before a folder of this kind was used: the user's documents, never the
    // working folder (the program's own, emptied by a reinstall).
    if (folder.empty()) folder = fromUtf8(hostApp().documentsFolder());
    folder.Replace("\\", "/");
}

void LayerStackFrame::setDefaultFolder(const std::string& kind, const wxString& folder)
{
    storeSetting("default_folder_" + kind, utf8(folder));
}

bool LayerStackFrame::load(const fs::path& file)
{
    setPresetLabel(wxEmptyString);
    // The log says which file and why: the message box says neither.
    const auto logFailure = [&file](const std::string& why) {
        hostApp().log("Inkwave: unable to load preset " + file.u8string() + ": " + why);
    };
    // Only a regular file is read: a pipe would hang the window, a folder
    // or a device would pass for an empty project.
    nk::RegularFileReader reader(file);
    std::istream& in = reader.stream();
    if (!reader.isOpen()) logFailure(reader.error());
    if (!reader.isOpen() || !m_layerStack) return false;
    if (m_layerProcessor) m_layerProcessor->makeDirty();
    std::string why;
    if (!m_layerStack->load(in, &why)) {
        logFailure(why);
        showErrorBox(_("Inkwave: unable to load preset."));
    }
    m_selectedIds.clear();
    generateControls();
    // A loaded stack is read from its first layer on.
    m_effectsList->Scroll(0, 0);
    updateSelectedLayerControls();
    hostApp().redraw();
    return true;
}

void LayerStackFrame::loadDefaultPreset()
{
    fs::path file = fs::u8path(extensionFolder()) / "presets" / "Pencil 1.ikw";
    const std::string preset = setting("default_preset", std::string());
    std::error_code ec;
    if (!preset.empty() && fs::exists(fs::u8path(preset), ec)) file = fs::u8path(preset);
    const std::string name = setting("default_preset_name", std::string("Pencil 1"));
    load(file);
    setPresetLabel(fromUtf8(name));
}

bool LayerStackFrame::chooseFile(const std::string& kind, const wxString& wildcard, long style, int filter,
                                 wxString& path, int* chosenFilter)
{
    wxString folder, unused;
    getDefaultFolder(kind, folder, unused);
    wxFileDialog dialog(this, _("Select a file"), folder, wxEmptyString, wildcard, style, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (filter >= 0) dialog.SetFilterIndex(filter);
    if (showModal(dialog) != wxID_OK) return false;
    path = dialog.GetPath();
    // GTK answers no path for a name typed into a save dialog that was never
    // mapped (a dialog answered by a script): build it from its two parts.
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    if (chosenFilter) *chosenFilter = dialog.GetFilterIndex();
    if (style & wxFD_SAVE) {
        const wxString completed = withFilterExtension(path, wildcard, dialog.GetFilterIndex());
        // The dialog asked about the name as typed, not the completed one.
        if (completed != path && (style & wxFD_OVERWRITE_PROMPT) && wxFileName::Exists(completed) &&
            wxMessageBox(wxString::Format(_("The file \"%s\" already exists. Do you want to replace it?"),
                                          wxFileName(completed).GetFullName()),
                         _("Warning"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
            return false;
        path = completed;
    }
    return true;
}

void LayerStackFrame::OnNewProject(wxCommandEvent& event)
{
    event.Skip();
    guarded("new project", [&] {
        // Enter answers No: the stack cannot be brought back.
        if (wxMessageBox(_("Do you really want to remove all the effects?"), _("Warning"), wxYES_NO | wxNO_DEFAULT,
                         this) != wxYES)
            return;
        setPresetLabel(wxEmptyString);
        if (m_layerStack) m_layerStack->clear();
        m_selectedIds.clear();
        generateControls();
        updateSelectedLayerControls();
        hostApp().redraw();
    });
}

void LayerStackFrame::OnOpenProject(wxCommandEvent& event)
{
    event.Skip();
    guarded("open project", [&] {
        wxString path;
        if (!chooseFile("project", wxGetTranslation(kProjectWildcard), wxFD_OPEN, -1, path)) return;
        load(pathOf(path));
        setDefaultFolder("project", folderOf(path));
        webLog("project_load", fileNameOf(path));
    });
}

void LayerStackFrame::OnSaveProject(wxCommandEvent& event)
{
    event.Skip();
    guarded("save project", [&] {
        wxString path;
        if (!chooseFile("project", wxGetTranslation(kProjectWildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, -1, path))
            return;
        // The chosen file is replaced only by a whole project: a full disk
        // or a crash midway leaves the one that was there.
        std::string reason;
        const bool saved = m_layerStack && nk::writeFileAtomically(pathOf(path), [&](std::ostream& out) {
            m_layerStack->save(out);
            return static_cast<bool>(out);
        }, reason);
        // A project that cannot be written is never lost silently.
        if (saved) {
            webLog("project_save", fileNameOf(path));
        } else {
            if (!reason.empty()) hostApp().log("Project not saved: " + reason);
            showErrorBox(_("Unable to save project."));
        }
        setDefaultFolder("project", folderOf(path));
    });
}

void LayerStackFrame::OnSaveImage(wxCommandEvent& event)
{
    event.Skip();
    guarded("save image", [&] {
        wxString path;
        int index = imageExtensionIndex(setting("default_image_extension", std::string()));
        if (!chooseFile("image", imageWildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, index, path, &index)) return;

        std::shared_ptr<Image> image = m_layerProcessor ? m_layerProcessor->getImage() : nullptr;
        if (image && image->isOk() && image->m_iWidth > 0 && image->m_iHeight > 0) {
            wxImage picture;
            // One copy, top row first; the buffer stays the processor's.
            image->createImage(picture, 0, 0, true);
            // Every write checked: a full disk is not a saved picture.
            std::string reason;
            if (savePictureFile(picture, std::string(path.utf8_str()), reason)) {
                webLog("image_save", fileNameOf(path));
            } else {
                hostApp().log("Image not saved: " + reason);
                showErrorBox(_("Unable to save image."));
            }
        }
        if (index >= 0 && index < 4) storeSetting("default_image_extension", std::string(g_imageExtensions[index]));
        setDefaultFolder("image", folderOf(path));
    });
}

void LayerStackFrame::OnPresetButton(wxCommandEvent& event)
{
    event.Skip();
    guarded("preset", [&] {
        fs::path folder = fs::u8path(extensionFolder()) / "presets";
        const std::string stored = setting("presets_path", std::string());
        std::error_code ec;
        if (!stored.empty() && fs::exists(fs::u8path(stored), ec)) folder = fs::u8path(stored);

        PresetDlg dialog(this, folder);
        dialog.SetSize(GetClientSize().GetWidth(), dialog.GetSize().GetHeight());
        const wxPoint below = m_presetButton->GetScreenPosition();
        dialog.Move(below.x + 6, below.y + m_presetButton->GetSize().GetHeight());
        if (dialog.ShowModal() == wxID_OK && !dialog.getPreset().empty()) {
            const fs::path preset = dialog.getPreset();
            if (load(preset)) {
                const std::string name = preset.stem().u8string();
                setPresetLabel(fromUtf8(name));
                storeSetting("default_preset", preset.u8string());
                storeSetting("default_preset_name", name);
                webLog("preset_load", preset.filename().u8string());
            } else {
                setPresetLabel(wxEmptyString);
            }
        }
        if (dialog.getPresetPath() != folder) storeSetting("presets_path", dialog.getPresetPath().u8string());
        Layout();
    });
}

}  // namespace inkwave
