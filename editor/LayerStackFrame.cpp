#include "editor/LayerStackFrame.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "animation/AnimationDialog.h"
#include "animation/animation_renderer.h"
#include "editor/ItemSelectionDlg.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/ModalDialog.h"
#include "editor/PresetDlg.h"
#include "editor/ResolutionDlg.h"
#include "editor/WindowTag.h"
#include "engine/HostApp.h"
#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/InstalledStyles.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "foundation/BitmapFilters.h"
#include "foundation/ParameterCompare.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/TextConversion.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

const wxColour kGrey(120, 120, 120);
const wxColour kPanelGrey(220, 220, 220);
const wxColour kInk(100, 100, 100);
const wxColour kRowColour(160, 160, 160);
const wxColour kSelectedRowColour(140, 180, 220);
constexpr int kImageFileLayer = 11;
constexpr int kStyleLayer = 14;
// The one text of the window that is not translated.
const char* const kProjectWildcard = "Inkwave project files (*.ikw)|*.ikw";

ParameterMap* settings() { return hostApp().settings(); }

template <class T>
T setting(const std::string& key, T fallback)
{
    if (const ParameterMap* s = settings()) nk::get_param(key, *s, fallback);
    return fallback;
}

template <class T>
void storeSetting(const std::string& key, const T& value)
{
    if (ParameterMap* s = settings()) (*s)[key] = value;
}

void webLog(const std::string& type, const std::string& extra) { hostApp().usageEvent(type, extra); }

std::string extensionFolder() { return hostApp().extensionFolder(); }

// Resources load by relative path; a failure is ignored.
void enterExtensionFolder()
{
    const std::string folder = extensionFolder();
    if (folder.empty()) return;
    std::error_code ec;
    fs::current_path(fs::u8path(folder), ec);
}

std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }
wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
fs::path pathOf(const wxString& s) { return fs::u8path(utf8(s)); }
std::string fileNameOf(const wxString& path) { return pathOf(path).filename().u8string(); }
wxString folderOf(const wxString& path) { return fromUtf8(pathOf(path).parent_path().u8string()); }

wxBitmap loadBitmap(const char* path, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    wxLogNull quiet;
    wxBitmap bitmap;
    bitmap.LoadFile(path, type);
    return bitmap;
}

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

bool makePathRelativeTo(const std::string& modelFolder, std::string& path)
{
    std::string folder = modelFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    std::string copy = path;
    std::replace(copy.begin(), copy.end(), '\\', '/');
    // Only at a separator: the folder "/a/proj" is not a prefix of "/a/project2".
    const size_t cut = folder == "/" ? 1 : folder.size() + 1;
    if (copy.size() <= cut || copy.compare(0, folder.size(), folder) != 0) return false;
    if (folder != "/" && copy[folder.size()] != '/') return false;
    path = path.substr(cut);
    return true;
}

template <class F>
void LayerStackFrame::later(const char* where, F work)
{
    CallAfter([where, work]() { guarded(where, work); });
}

// ---- construction, showing, closing ------------------------------------------

LayerStackFrame::LayerStackFrame(wxWindow* parent)
    : LayerStackFrameBase(parent, wxID_ANY, _("Inkwave"), wxDefaultPosition, wxSize(-1, -1),
                          wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR | wxTAB_TRAVERSAL |
                              wxCLIP_CHILDREN),
      m_layerVisibleBitmap(loadBitmap("icons/layerVisible.png")),
      m_layerInvisibleBitmap(loadBitmap("icons/layerInvisible.png")), m_bDragging(false),
      m_dragPosition(0, 0), m_bRowsPending(false)
{
    m_dragArea->Bind(wxEVT_LEFT_DOWN, &LayerStackFrame::OnLeftDown, this);
    m_dragArea->Bind(wxEVT_LEFT_UP, &LayerStackFrame::OnLeftUp, this);
    m_dragArea->Bind(wxEVT_LEFT_DCLICK, &LayerStackFrame::OnLeftDClick, this);
    m_dragArea->Bind(wxEVT_MOTION, &LayerStackFrame::OnMotion, this);
    m_dragArea->Bind(wxEVT_MOUSE_CAPTURE_LOST, &LayerStackFrame::OnCaptureLost, this);

    nk::wx::filterToolsConstantColor(m_toolBar, kInk, wxColour(), wxColour(), std::set<int>());
    SetBackgroundColour(kGrey);
    m_effectsList->SetBackgroundColour(kGrey.ChangeLightness(180));
    m_paramsPanel->SetBackgroundColour(kGrey);
    m_effectsScrollBar->SetBackgroundColour(GetBackgroundColour());
    m_effectsScrollBar->setColors(kGrey.ChangeLightness(180), kGrey.ChangeLightness(50));
    m_effectsHeader->SetBackgroundColour(kPanelGrey);
    m_propertiesHeader->SetBackgroundColour(kPanelGrey);
    m_optionsPanel->SetBackgroundColour(kPanelGrey);
    m_progressPanel->SetBackgroundColour(kPanelGrey);
    m_gauge->SetBackgroundColour(m_progressPanel->GetBackgroundColour());
    m_gauge->setGaugeColor(wxColour(60, 120, 60));

    const wxColour panel = m_progressPanel->GetBackgroundColour();
    VornholtWidgets::VornGraphicLayout::initControl(m_stopButton, panel, kInk, panel, kInk, wxColour(30, 30, 30),
                                                    kInk.ChangeLightness(120), panel, wxColour(), 1, 0, 1.0f, 0, 1.0);

    m_paramsPanel->m_paramsChangedCallback = [this] { layerParamsChangedCallback(); };
    m_paramsPanel->setButtonCallback(
        [this](const std::string& name, VornholtWidgets::ParamDescriptorGUI* editor) {
            layerParamsPanelButtonCallback(name, editor);
        });

    {
        wxLogNull quiet;
        wxIcon windowIcon;
        if (windowIcon.LoadFile("icons/toolEx.png", wxBITMAP_TYPE_PNG)) SetIcon(windowIcon);
        wxImage title;
        if (title.LoadFile("icons/toolEx.png", wxBITMAP_TYPE_PNG))
            m_titleIcon->SetBitmap(wxBitmap(title.Scale(16, 16, wxIMAGE_QUALITY_NORMAL)));
    }
    setPresetLabel(wxEmptyString);
    GetSizer()->SetSizeHints(this);
    Move(100, 100);
}

LayerStackFrame::~LayerStackFrame()
{
    if (m_dragArea->HasCapture()) m_dragArea->ReleaseMouse();
    m_dragArea->Unbind(wxEVT_LEFT_DOWN, &LayerStackFrame::OnLeftDown, this);
    m_dragArea->Unbind(wxEVT_LEFT_UP, &LayerStackFrame::OnLeftUp, this);
    m_dragArea->Unbind(wxEVT_LEFT_DCLICK, &LayerStackFrame::OnLeftDClick, this);
    m_dragArea->Unbind(wxEVT_MOTION, &LayerStackFrame::OnMotion, this);
    m_dragArea->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &LayerStackFrame::OnCaptureLost, this);
}

bool LayerStackFrame::Show(bool show)
{
    if (show) {
        if (m_bRowsPending) buildRows();
        if (oneSelected()) updateSelectedLayerControls();
        // A height change forces a fresh layout before the window appears.
        const wxSize size = GetSize();
        SetSize(size.GetWidth(), size.GetHeight() + 1);
        SetSize(size);
        return LayerStackFrameBase::Show(true);
    }
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children)
        if (wxDialog* dialog = dynamic_cast<wxDialog*>(child)) dialog->Close(true);
    return LayerStackFrameBase::Show(false);
}

void LayerStackFrame::UpdateWindowUI(long flags) { LayerStackFrameBase::UpdateWindowUI(flags); }

void LayerStackFrame::OnClose(wxCloseEvent&)
{
    // Neither skipped nor vetoed: the window lives as long as its model.
    guarded("LayerStackFrame close", [&] {
        Show(false);
        if (std::shared_ptr<animation_renderer_t> renderer = m_animationRenderer.lock()) renderer->stop();
    });
}

void LayerStackFrame::OnCloseTool(wxCommandEvent& event)
{
    Close(false);
    event.Skip();
}

void LayerStackFrame::OnMinimizeTool(wxCommandEvent& event)
{
    Iconize(true);
    event.Skip();
}

void LayerStackFrame::OnMaximizeTool(wxCommandEvent& event)
{
    Maximize(!IsMaximized());
    event.Skip();
}

// ---- title strip -------------------------------------------------------------

void LayerStackFrame::OnLeftDown(wxMouseEvent& event)
{
    if (!m_bDragging) {
        m_dragPosition = wxGetMousePosition();
        m_bDragging = true;
        if (!m_dragArea->HasCapture()) m_dragArea->CaptureMouse();
    }
    event.Skip();
}

void LayerStackFrame::OnMotion(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    const wxPoint now = wxGetMousePosition();
    const wxPoint delta = now - m_dragPosition;
    m_dragPosition = now;
    Move(GetPosition() + delta);
}

void LayerStackFrame::OnLeftUp(wxMouseEvent& event)
{
    if (m_bDragging) {
        m_bDragging = false;
        if (m_dragArea->HasCapture()) m_dragArea->ReleaseMouse();
    }
    event.Skip();
}

void LayerStackFrame::OnCaptureLost(wxMouseCaptureLostEvent& event)
{
    m_bDragging = false;
    event.Skip();
}

void LayerStackFrame::OnLeftDClick(wxMouseEvent& event)
{
    Maximize(!IsMaximized());
    event.Skip();
}

// ---- effect list ---------------------------------------------------------------

void LayerStackFrame::setLayerStack(std::shared_ptr<LayerStack> stack)
{
    const bool first = !m_layerStack;
    m_layerStack = std::move(stack);
    if (first && m_layerStack && m_layerStack->m_layers.empty()) loadDefaultPreset();
    generateControls();
}

void LayerStackFrame::setLayerProcessor(std::shared_ptr<LayerProcessor> processor)
{
    m_layerProcessor = std::move(processor);
}

void LayerStackFrame::generateControls()
{
    m_effectsListSizer->Clear(true);
    // Nobody sees the rows of a hidden window (a batch render, a model never
    // edited): they are built when it is shown.
    m_bRowsPending = !IsShown();
    if (!m_bRowsPending) buildRows();
}

void LayerStackFrame::buildRows()
{
    m_bRowsPending = false;
    m_effectsListSizer->Clear(true);
    enterExtensionFolder();
    if (m_layerStack) {
        std::set<std::shared_ptr<Layer>, std::owner_less<std::shared_ptr<Layer>>> listed;
        for (int i = 0; i < static_cast<int>(m_layerStack->m_layers.size()); ++i) {
            std::shared_ptr<Layer> layer = m_layerStack->getLayer(i);
            if (!layer || listed.count(layer)) continue;
            listed.insert(layer);
            generateLayerControl(layer);
            for (const std::shared_ptr<Layer>& child : layer->m_children) {
                listed.insert(child);
                generateLayerControl(child);
            }
        }
    }
    updateSelection(false);
    // The list's scrolled area follows its rows (its own bars are hidden:
    // no size event of theirs does it).
    m_effectsList->FitInside();
    Layout();
}

void LayerStackFrame::generateLayerControl(std::shared_ptr<Layer> layer)
{
    const int id = layer->m_iID;
    // Every part of a row carries its layer's id.
    wxPanel* row = new wxPanel(m_effectsList, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxCLIP_CHILDREN | wxBORDER_NONE | wxTAB_TRAVERSAL);
    row->SetBackgroundColour(kRowColour);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);

    wxBitmapButton* visibility =
        new wxBitmapButton(row, wxID_ANY,
                           layer->visible() ? m_layerVisibleBitmap : m_layerInvisibleBitmap, wxDefaultPosition,
                           wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
    visibility->SetBackgroundColour(row->GetBackgroundColour());
    sizer->Add(visibility, 0, wxALL, 3);
    if (!layer->m_parent.expired()) sizer->Add(15, -1, 0, 0, 0);

    wxStaticText* name = new wxStaticText(row, wxID_ANY, fromUtf8(nk::textExcerpt(layer->getName())));
    sizer->Add(name, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    const char* typeIcon = layer->canHaveChildren() ? "icons/image.png"
                           : layer->isMask()        ? "icons/mask.png"
                                                    : "icons/effect.png";
    wxStaticBitmap* type = new wxStaticBitmap(row, wxID_ANY, loadBitmap(typeIcon));
    sizer->Add(type, 0, wxALL, 3);

    for (wxWindow* w : {static_cast<wxWindow*>(row), static_cast<wxWindow*>(visibility), static_cast<wxWindow*>(name),
                        static_cast<wxWindow*>(type)})
        setWindowTag(w, id);
    for (wxWindow* w : {static_cast<wxWindow*>(row), static_cast<wxWindow*>(name), static_cast<wxWindow*>(type)}) {
        w->Bind(wxEVT_LEFT_DOWN, &LayerStackFrame::OnLayerLeftDown, this);
        w->Bind(wxEVT_LEFT_UP, &LayerStackFrame::OnLayerLeftUp, this);
    }
    visibility->Bind(wxEVT_BUTTON, &LayerStackFrame::OnModifyLayerVisibility, this);
    row->SetSizer(sizer);
    m_effectsListSizer->Add(row, 0, wxEXPAND, 0);
}

void LayerStackFrame::updateSelection(bool scrollToSelection)
{
    for (wxSizerItem* item : m_effectsListSizer->GetChildren()) {
        wxWindow* row = item->GetWindow();
        if (!row) continue;
        if (m_selectedIds.count(windowTag(row))) {
            row->SetBackgroundColour(kSelectedRowColour);
            if (scrollToSelection) {
                int unitX = 5, unitY = 5;
                m_effectsList->GetScrollPixelsPerUnit(&unitX, &unitY);
                int startX = 0, startY = 0;
                m_effectsList->GetViewStart(&startX, &startY);
                // The row's position in the list's whole (unscrolled) area.
                const int y = row->GetPosition().y + startY * std::max(unitY, 1);
                m_effectsList->Scroll(0, y / std::max(unitY, 1));
            }
        } else {
            row->SetBackgroundColour(kRowColour);
        }
        for (wxWindow* child : row->GetChildren()) child->SetBackgroundColour(row->GetBackgroundColour());
        row->Refresh();
    }
}

void LayerStackFrame::selectLayer(int id)
{
    if (!m_layerStack || !m_layerStack->getLayerByID(id)) return;
    SetFocus();
    m_selectedIds = {id};
    updateSelection(false);
    updateSelectedLayerControls();
}

std::shared_ptr<Layer> LayerStackFrame::getSelectedLayer() const
{
    if (!oneSelected() || !m_layerStack) return nullptr;
    return m_layerStack->getLayerByID(*m_selectedIds.begin());
}

void LayerStackFrame::updateSelectedLayerControls()
{
    std::shared_ptr<Layer> layer = getSelectedLayer();
    enterExtensionFolder();
    int startX = 0, startY = 0;
    m_effectsList->GetViewStart(&startX, &startY);
    if (layer) {
        m_paramsPanel->setDescriptors(layer->getParameterDescriptors(), layer->getParameters());
        m_propertiesHeaderText->SetLabel(fromUtf8(LayerInfo::get(layer->m_iType).m_name) + " " + _("properties"));
    } else {
        m_paramsPanel->setDescriptors(std::vector<ParameterMap>(), ParameterMap());
        m_propertiesHeaderText->SetLabel(wxEmptyString);
    }
    m_propertiesHeader->Layout();
    Layout();
    // Fitted to the new panel, and never smaller than that: the list and
    // the whole panel stay usable however far the window is shrunk.
    GetSizer()->SetSizeHints(this);
    m_effectsList->Scroll(startX, startY);
    Refresh();
}

void LayerStackFrame::OnLayerLeftDown(wxMouseEvent& event)
{
    event.Skip();
    wxWindow* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!source) return;
    const int id = windowTag(source);
    later("select layer", [this, id] { selectLayer(id); });
}

void LayerStackFrame::OnLayerLeftUp(wxMouseEvent& event) { event.Skip(); }

void LayerStackFrame::OnModifyLayerVisibility(wxCommandEvent& event)
{
    event.Skip();
    guarded("visibility", [&] {
        wxWindow* button = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!button) return;
        const int id = windowTag(button);
        std::shared_ptr<Layer> layer = m_layerStack ? m_layerStack->getLayerByID(id) : nullptr;
        if (!layer) return;
        ParameterMap copy = layer->getParameters();
        copy["visible"] = !layer->visible();
        m_layerStack->setLayerParameters(id, copy);
        if (m_selectedIds == std::set<int>{id}) m_paramsPanel->setParameters(copy);
        m_layerStack->makeDirty(true);
        if (wxBitmapButton* bitmapButton = dynamic_cast<wxBitmapButton*>(button)) {
            bitmapButton->SetBitmap(layer->visible() ? m_layerVisibleBitmap : m_layerInvisibleBitmap);
            bitmapButton->SetBitmapPosition(wxLEFT);
        }
        redrawIfAutoUpdate();
    });
}

// ---- parameter edits ------------------------------------------------------------

void LayerStackFrame::layerParamsChangedCallback()
{
    later("parameter edit", [this] { layerParamsChangedCallbackFunc(); });
}

void LayerStackFrame::layerParamsChangedCallbackFunc()
{
    std::shared_ptr<Layer> layer = getSelectedLayer();
    if (!layer) return;
    const ParameterMap oldParameters = layer->getParameters();
    ParameterMap copy = m_paramsPanel->getParameters(false);
    std::vector<ParameterMap>& descriptors = layer->getParameterDescriptors();
    if (nk::equal(oldParameters, copy, nk::ParameterMapVector(descriptors), false)) return;

    bool pathChanged = false;
    for (const ParameterMap& d : descriptors) {
        std::string type, bind, value;
        if (!nk::get_param("type", d, type) || type != "file" || !nk::get_param("bind", d, bind)) continue;
        if (nk::get_param(bind, copy, value) && makePathModelRelative(value)) {
            copy[bind] = value;
            pathChanged = true;
        }
    }
    if (pathChanged) m_paramsPanel->setParameters(copy);

    const bool wasVisible = layer->visible();
    const std::string oldName = layer->getName();
    // A rename (or any edit the picture does not read) keeps the picture:
    // nothing to run again.
    const bool pictureChanges = m_layerStack->setLayerParameters(layer->m_iID, copy);
    const bool hierarchyChanged = m_layerStack->fixHierarchy();
    if (hierarchyChanged || wasVisible != layer->visible() || oldName != layer->getName()) generateControls();
    if ((pictureChanges || hierarchyChanged) && autoUpdate()) {
        m_layerStack->makeDirty(true);
        hostApp().redraw();
    }
}

bool LayerStackFrame::makePathModelRelative(std::string& path) const
{
    std::string folder;
    if (!hostApp().modelFolder(folder) || folder.empty()) return false;
    return makePathRelativeTo(folder, path);
}

void LayerStackFrame::layerParamsPanelButtonCallback(const std::string& name, VornholtWidgets::ParamDescriptorGUI*)
{
    guarded("parameter button", [&] {
        std::shared_ptr<Layer> layer = getSelectedLayer();
        if (!layer) return;
        HostWindowsBracket bracket;
        const bool images = layer->m_iType == kImageFileLayer && name == "file_name";
        const bool styles = layer->m_iType == kStyleLayer && name == "style_file_name";
        if (!images && !styles) return;

        ItemSelectionDlg dialog(this);
        dialog.SetTitle(images ? _("Default Images") : _("Styles"));
        dialog.SetSize(GetSize().GetWidth(), dialog.GetSize().GetHeight());
        dialog.Move(GetPosition().x, wxGetMousePosition().y - dialog.GetSize().GetHeight());
        wxImageList* thumbnails = new wxImageList(96, 64, false);
        dialog.m_listCtrl->AssignImageList(thumbnails, wxIMAGE_LIST_NORMAL);

        std::vector<fs::path> paths;
        if (images) {
            getInstalledImagesPaths(paths);
        } else {
            std::error_code ec;
            try {
                getInstalledStylesPaths(paths);
            } catch (const fs::filesystem_error&) {
            }
        }
        std::map<long, fs::path> items;
        for (const fs::path& p : paths) {
            if (p.stem() == "VornColorPanelHueWheel") continue;
            wxBitmap thumbnail;
            const bool made = images ? getImageThumbnail(p, 96, 64, thumbnail) : getStyleThumbnail(p, 96, 64, thumbnail);
            if (!made) continue;
            const int image = thumbnails->Add(thumbnail);
            const long n = dialog.m_listCtrl->GetItemCount();
            items[n] = p;
            dialog.m_listCtrl->InsertItem(n, fromUtf8(p.stem().u8string()), image);
        }
        if (dialog.ShowModal() != wxID_OK || dialog.m_selection == -1) return;
        const auto chosen = items.find(dialog.m_selection);
        if (chosen == items.end()) return;
        ParameterMap copy = layer->getParameters();
        copy[name] = chosen->second.filename().u8string();
        m_layerStack->setLayerParameters(layer->m_iID, copy);
        later("chooser refresh", [this] { updateSelectedLayerControls(); });
        m_layerStack->makeDirty(true);
        redrawIfAutoUpdate();
    });
}

// ---- run control -------------------------------------------------------------------

bool LayerStackFrame::autoUpdate() const { return setting("auto_update", true); }

void LayerStackFrame::redrawIfAutoUpdate() const
{
    if (autoUpdate()) hostApp().redraw();
}

void LayerStackFrame::updateProgress(int percent, const std::string&)
{
    m_gauge->setValue(std::max(0, std::min(m_gauge->getRange(), percent)));
    m_stopButton->Enable(stoppable());
}

bool LayerStackFrame::stoppable() const
{
    const std::shared_ptr<animation_renderer_t> renderer = m_animationRenderer.lock();
    return m_layerProcessor && m_layerProcessor->stoppable() && renderer &&
           renderer->m_state == animation_renderer_t::StateIdle;
}

void LayerStackFrame::OnAddLayer(wxCommandEvent& event)
{
    event.Skip();
    guarded("add layer", [&] {
        if (!m_layerStack) return;
        LayerSelectionDlg dialog(this);
        if (dialog.ShowModal() != wxID_OK) return;
        const int type = dialog.getLayerType();
        std::shared_ptr<Layer> layer = oneSelected() ? m_layerStack->insertLayer(type, *m_selectedIds.begin())
                                                     : m_layerStack->appendLayer(type, -1);
        if (!layer) return;
        m_layerStack->makeDirty(true);
        m_selectedIds = {layer->m_iID};
        webLog("create_layer", layer->getName());
        later("layer added", [this] { layerAddedFunc(); });
    });
}

void LayerStackFrame::layerAddedFunc()
{
    generateControls();
    updateSelectedLayerControls();
    updateSelection(true);
    Layout();
    redrawIfAutoUpdate();
}

void LayerStackFrame::OnRemoveLayers(wxCommandEvent&)
{
    guarded("remove layer", [&] {
        if (!m_layerStack) return;
        while (!m_selectedIds.empty()) {
            const int id = *m_selectedIds.begin();
            m_selectedIds.erase(m_selectedIds.begin());
            m_layerStack->eraseLayer(id);
            m_layerStack->makeDirty(true);
        }
        generateControls();
        updateSelectedLayerControls();
        Layout();
        redrawIfAutoUpdate();
    });
}

void LayerStackFrame::OnMoveLayerUp(wxCommandEvent& event)
{
    event.Skip();
    guarded("move layer up", [&] {
        if (!oneSelected() || !m_layerStack || !m_layerStack->moveLayerUp(*m_selectedIds.begin())) return;
        m_layerStack->makeDirty(true);
        generateControls();
        updateSelection(true);
        redrawIfAutoUpdate();
    });
}

void LayerStackFrame::OnMoveLayerDown(wxCommandEvent& event)
{
    event.Skip();
    guarded("move layer down", [&] {
        if (!oneSelected() || !m_layerStack || !m_layerStack->moveLayerDown(*m_selectedIds.begin())) return;
        m_layerStack->makeDirty(true);
        generateControls();
        updateSelection(true);
        redrawIfAutoUpdate();
    });
}

void LayerStackFrame::OnRemoveLayersUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
void LayerStackFrame::OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
void LayerStackFrame::OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
void LayerStackFrame::OnUpdateUpdateUI(wxUpdateUIEvent&) {}
void LayerStackFrame::OnUpdateHelpUI(wxUpdateUIEvent& event) { event.Skip(); }

void LayerStackFrame::OnUpdate(wxCommandEvent& event)
{
    guarded("update", [&] {
        if (m_layerStack) {
            m_layerStack->makeDirty(true);
            m_layerStack->clearCache();
        }
        if (m_layerProcessor) {
            m_layerProcessor->clearImages();
            m_layerProcessor->setForceUpdate();
        }
        hostApp().redraw();
    });
    event.Skip();
}

void LayerStackFrame::OnStopButton(wxCommandEvent& event)
{
    guarded("stop", [&] {
        if (m_layerProcessor) m_layerProcessor->stop();
    });
    event.Skip();
}

void LayerStackFrame::OnStopButtonUpdateUI(wxUpdateUIEvent& event) { event.Enable(stoppable()); }

void LayerStackFrame::OnAutoUpdateCheckBox(wxCommandEvent& event)
{
    guarded("auto update", [&] {
        const bool on = m_autoUpdateCheckBox->GetValue();
        if (on) OnUpdate(event);
        storeSetting("auto_update", on);
        webLog("set_autoupdate", on ? "1" : "0");
    });
    event.Skip();
}

void LayerStackFrame::OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Check(autoUpdate()); }

void LayerStackFrame::OnPurgeStylesCheckBox(wxCommandEvent& event)
{
    guarded("purge styles", [&] {
        const bool on = m_purgeStylesCheckBox->GetValue();
        storeSetting("purge_styles", on);
        webLog("set_purge_styles", on ? "1" : "0");
    });
    event.Skip();
}

void LayerStackFrame::OnPurgeStylesCheckBoxUpdateUI(wxUpdateUIEvent& event)
{
    event.Check(setting("purge_styles", false));
}

void LayerStackFrame::OnHelp(wxCommandEvent& event)
{
    guarded("help", [&] {
        hostApp().showHelp();
    });
    event.Skip();
}

void LayerStackFrame::OnResolution(wxCommandEvent& event)
{
    event.Skip();
    guarded("resolution", [&] {
        if (!m_layerStack) return;
        ResolutionDlg dialog(this, m_layerStack->getParameters());
        if (dialog.ShowModal() != wxID_OK) return;
        const ParameterMap map = dialog.getParameters();
        int width = 0, height = 0;
        nk::get_param("resolution_x", map, width);
        nk::get_param("resolution_y", map, height);
        if (width < 64 || width > 16000 || height < 64 || height > 16000) {
            showErrorBox(_("Resolution must be between 64 and 16000."));
            return;
        }
        m_layerStack->setParameters(map);
        m_layerStack->makeDirty(true);
        if (m_layerProcessor) m_layerProcessor->makeDirty();
        redrawIfAutoUpdate();
        webLog("set_resolution", std::string(wxString::Format("%ix%i", width, height).utf8_str()));
    });
}

void LayerStackFrame::OnAnimation(wxCommandEvent& event)
{
    event.Skip();
    guarded("animation", [&] {
        if (!m_layerStack) return;
        HostWindowsBracket bracket;
        if (!nk::has_param("animation_file_name", m_layerStack->getParameters())) {
            ParameterMap copy = m_layerStack->getParameters();
            const fs::path videos = fs::u8path(hostApp().videosFolder());
            copy["animation_file_name"] = (videos / AnimationDialog::getDefaultVideoFilename()).u8string();
            m_layerStack->setParameters(copy);
        }
        AnimationDialog dialog(this, m_layerStack->getParameters());
        if (hostApp().sceneCount() < 2) {
            showErrorBox(_("Before generating an animation you must create two or more scenes"));
            return;
        }
        dialog.setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate", "animation_bitrate",
                            "animation_start_scene", "animation_end_scene", "animation_file_name");
        const std::pair<const char*, int> bitrates[] = {
            {wxTRANSLATE("Very Low (350 kbps)"), 350000}, {wxTRANSLATE("Low (5 Mbps)"), 5000000},
            {wxTRANSLATE("Medium (10 Mbps)"), 10000000},  {wxTRANSLATE("High (40 Mbps)"), 40000000},
            {wxTRANSLATE("Very High (80 Mbps)"), 80000000}, {wxTRANSLATE("Uncompressed"), 0}};
        for (const auto& b : bitrates) dialog.addBitrate(utf8(wxGetTranslation(b.first)), b.second);
        if (dialog.ShowModal() != wxID_OK) return;
        m_layerStack->setParameters(dialog.m_params);
        int width = 0, height = 0;
        if (m_layerProcessor) m_layerProcessor->getResolution(width, height);
        width += width % 2;
        height += height % 2;
        if (std::shared_ptr<animation_renderer_t> renderer = m_animationRenderer.lock())
            renderer->render(dialog.m_params, width, height);
    });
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
    folder.Replace("\\", "/");
}

void LayerStackFrame::setDefaultFolder(const std::string& kind, const wxString& folder)
{
    storeSetting("default_folder_" + kind, utf8(folder));
}

bool LayerStackFrame::load(const fs::path& file)
{
    setPresetLabel(wxEmptyString);
    std::ifstream in(file, std::ios::binary);
    if (!in || !m_layerStack) return false;
    if (m_layerProcessor) m_layerProcessor->makeDirty();
    if (!m_layerStack->load(in)) {
        hostApp().log("Inkwave: unable to load preset " + file.u8string());
        showErrorBox(_("Inkwave: unable to load preset."));
    }
    m_selectedIds.clear();
    generateControls();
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
        if (!chooseFile("project", kProjectWildcard, wxFD_OPEN, -1, path)) return;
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
        if (!chooseFile("project", kProjectWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, -1, path)) return;
        bool saved = false;
        if (m_layerStack) {
            std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
            if (out) {
                m_layerStack->save(out);
                out.close();
                saved = !out.fail();
            }
        }
        // A project that cannot be written is never lost silently.
        if (saved)
            webLog("project_save", fileNameOf(path));
        else
            showErrorBox(_("Unable to save project."));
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
            bool saved = false;
            {
                wxLogNull quiet;
                saved = picture.SaveFile(path);
            }
            if (saved)
                webLog("image_save", fileNameOf(path));
            else
                showErrorBox(_("Unable to save image."));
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
