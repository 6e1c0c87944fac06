// The editor window: showing and closing, the title strip, the list of
// layers and their rows, and parameter edits. Its commands are in
// LayerStackFrameCommands.cpp, its files in LayerStackFrameFiles.cpp.
#include "editor/LayerStackFrame.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "animation/animation_renderer.h"
#include "editor/ItemSelectionDlg.h"
#include "editor/LayerStackFramePart.h"
#include "editor/WindowTag.h"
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

using editorframe::fromUtf8;

namespace {

const wxColour kGrey(120, 120, 120);
const wxColour kPanelGrey(220, 220, 220);
const wxColour kInk(100, 100, 100);
const wxColour kRowColour(160, 160, 160);
const wxColour kSelectedRowColour(140, 180, 220);
// Dark enough to stand out on both row colours.
const wxColour kRowFocusColour(20, 60, 120);
constexpr int kImageFileLayer = 11;
constexpr int kStyleLayer = 14;

// Resources load by relative path; a failure is ignored.
void enterExtensionFolder()
{
    const std::string folder = hostApp().extensionFolder();
    if (folder.empty()) return;
    std::error_code ec;
    fs::current_path(fs::u8path(folder), ec);
}

wxBitmap loadBitmap(const char* path, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    wxLogNull quiet;
    wxBitmap bitmap;
    bitmap.LoadFile(path, type);
    return bitmap;
}

}  // namespace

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
    Bind(wxEVT_SIZE, &LayerStackFrame::OnSize, this);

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
    m_paramsPanel->Hide();  // nothing selected yet (see updateSelectedLayerControls)
    fitToContent();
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
    Unbind(wxEVT_SIZE, &LayerStackFrame::OnSize, this);
}

bool LayerStackFrame::Show(bool show)
{
    if (show) {
        if (m_bRowsPending) buildRows();
        if (oneSelected()) updateSelectedLayerControls();
        // Opened at least at the size its content asks for, which may have
        // grown since it was built (a longer preset label).
        fitToContent();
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

void LayerStackFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A window manager's frame, once it is known, counts in the window's size:
    // kept as it was, the window would cut off its content by that much.
    if (GetSizer() && GetSizer()->ComputeFittingWindowSize(this) != GetMinSize())
        later("fit to the frame", [this] { fitToContent(); });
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
    // The toolkit's own focus mark on a borderless button is a faint dotted
    // line around a 16-pixel icon: the whole row is ringed instead.
    visibility->Bind(wxEVT_SET_FOCUS, &LayerStackFrame::OnRowFocus, this);
    visibility->Bind(wxEVT_KILL_FOCUS, &LayerStackFrame::OnRowFocus, this);
    row->Bind(wxEVT_PAINT, &LayerStackFrame::OnRowPaint, this);
    row->SetSizer(sizer);
    m_effectsListSizer->Add(row, 0, wxEXPAND, 0);
}

void LayerStackFrame::OnRowFocus(wxFocusEvent& event)
{
    event.Skip();
    wxWindow* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* row = button ? button->GetParent() : nullptr;
    if (!row) return;
    // Tab may reach a row scrolled out of sight.
    if (event.GetEventType() == wxEVT_SET_FOCUS) scrollRowIntoView(row);
    row->Refresh();
}

void LayerStackFrame::OnRowPaint(wxPaintEvent& event)
{
    wxWindow* row = static_cast<wxWindow*>(event.GetEventObject());
    wxPaintDC dc(row);
    const wxWindow* focus = FindFocus();
    if (!focus || focus->GetParent() != row) return;
    dc.SetPen(wxPen(kRowFocusColour, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Inside the three-pixel margin the row keeps around its parts.
    dc.DrawRectangle(wxRect(row->GetClientSize()).Deflate(1));
}

void LayerStackFrame::updateSelection(bool scrollToSelection)
{
    for (wxSizerItem* item : m_effectsListSizer->GetChildren()) {
        wxWindow* row = item->GetWindow();
        if (!row) continue;
        if (m_selectedIds.count(windowTag(row))) {
            row->SetBackgroundColour(kSelectedRowColour);
            if (scrollToSelection) scrollRowIntoView(row);
        } else {
            row->SetBackgroundColour(kRowColour);
        }
        for (wxWindow* child : row->GetChildren()) child->SetBackgroundColour(row->GetBackgroundColour());
        row->Refresh();
    }
}

void LayerStackFrame::scrollRowIntoView(wxWindow* row)
{
    int unitX = 5, unitY = 5;
    m_effectsList->GetScrollPixelsPerUnit(&unitX, &unitY);
    const int unit = std::max(unitY, 1);
    int startX = 0, startY = 0;
    m_effectsList->GetViewStart(&startX, &startY);
    // Only as far as the row needs: the rows around it stay in sight (a new
    // layer below its neighbour, a mask below its parent).
    const int viewTop = startY * unit;
    const int viewHeight = m_effectsList->GetClientSize().y;
    const int top = row->GetPosition().y + viewTop;  // in the list's whole (unscrolled) area
    const int bottom = top + row->GetSize().y;
    int start = startY;
    if (top < viewTop)
        start = top / unit;
    else if (bottom > viewTop + viewHeight)
        start = (bottom - viewHeight + unit - 1) / unit;
    if (start != startY) m_effectsList->Scroll(0, start);
}

void LayerStackFrame::selectLayer(int id)
{
    if (!m_layerStack || !m_layerStack->getLayerByID(id)) return;
    // The focus moves to the selected row, which is in sight where it was
    // clicked. The window's own SetFocus would hand it back to the row that
    // had it last, scrolled away maybe: the list would jump there, and Space
    // would press that row's eye.
    focusRow(id);
    // Leaving a field commits what was typed there; it belongs to the layer
    // selected so far, so it is applied now, not after the panel changed.
    layerParamsChangedCallbackFunc();
    m_selectedIds = {id};
    updateSelection(false);
    updateSelectedLayerControls();
    // A rename just applied has built the rows anew.
    focusRow(id);
}

void LayerStackFrame::focusRow(int id)
{
    for (wxSizerItem* item : m_effectsListSizer->GetChildren()) {
        wxWindow* row = item->GetWindow();
        if (!row || windowTag(row) != id) continue;
        for (wxWindow* child : row->GetChildren())
            if (dynamic_cast<wxBitmapButton*>(child)) {
                child->SetFocus();
                return;
            }
    }
}

void LayerStackFrame::fitToContent()
{
    // Never smaller than the list and the whole panel, so they stay usable
    // however far the window is shrunk. A size the user gave the window is
    // kept and only grown where it falls short; a window still at the size
    // it fitted itself follows its content both ways.
    const wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    const bool ownSize = GetSize() == m_fittedSize;
    SetMinSize(least);
    wxSize size = ownSize ? least : GetSize();
    size.IncTo(least);
    if (size != GetSize()) SetSize(size);
    if (size == least) m_fittedSize = size;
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
    if (layer && !m_paramsPanel->IsShown()) {
        m_paramsPanel->Show();
        // GTK's Tab order was built without the hidden panel: built again.
        m_paramsPanel->MoveAfterInTabOrder(m_propertiesHeader);
    }
    if (layer) {
        m_paramsPanel->setDescriptors(layer->getParameterDescriptors(), layer->getParameters());
        // One translated phrase: languages place the name where their grammar wants it.
        m_propertiesHeaderText->SetLabel(
            wxString::Format(_("%s properties"), fromUtf8(LayerInfo::get(layer->m_iType).m_name)));
    } else {
        m_paramsPanel->setDescriptors(std::vector<ParameterMap>(), ParameterMap());
        // An empty panel is laid out at 0 x 0, which GTK does not apply: its
        // window would keep its last size and cover the list of a tall window.
        m_paramsPanel->Hide();
        m_propertiesHeaderText->SetLabel(wxEmptyString);
    }
    m_propertiesHeader->Layout();
    Layout();
    fitToContent();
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

}  // namespace inkwave
