// The editor window's commands: the toolbar's layer commands, the run
// control (update, stop, automatic update), help, the resolution and the
// animation.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/intl.h>

#include "animation/AnimationDialog.h"
#include "animation/animation_renderer.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFramePart.h"
#include "editor/ResolutionDlg.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

namespace fs = std::filesystem;

namespace inkwave {

using editorframe::setting;
using editorframe::storeSetting;
using editorframe::utf8;
using editorframe::webLog;

// ---- run control -------------------------------------------------------------------

bool LayerStackFrame::autoUpdate() const { return setting("auto_update", true); }

// Commands that change the stack redraw through this method, so they render only while automatic
// update is on. The explicit Update command redraws whatever the setting.
void LayerStackFrame::redrawIfAutoUpdate() const
{
    if (autoUpdate()) hostApp().redraw();
}

// Clamps the percentage to the gauge's range; with a range of 100, an input of 130 shows 100 and
// an input of -5 shows 0. The message text is ignored. The stop button is re-enabled or disabled
// on every report.
void LayerStackFrame::updateProgress(int percent, const std::string&)
{
    m_gauge->setValue(std::max(0, std::min(m_gauge->getRange(), percent)));
    m_stopButton->Enable(stoppable());
}

// Stopping is possible only when a processor exists and says it can stop, and the weakly held
// animation renderer is still alive and idle. So stop stays disabled while an animation is
// rendering, and also once the renderer has expired.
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
        // With exactly one layer selected, the new layer is inserted at that layer's id. Otherwise
        // it is appended with -1.
        std::shared_ptr<Layer> layer = oneSelected() ? m_layerStack->insertLayer(type, *m_selectedIds.begin())
                                                     : m_layerStack->appendLayer(type, -1);
        if (!layer) return;
        m_layerStack->makeDirty(true);
        // The new layer becomes the only selection, so layerAddedFunc later highlights it.
        m_selectedIds = {layer->m_iID};
        webLog("create_layer", layer->getName());
        later("layer added", [this] { layerAddedFunc(); });
    });
}

// Controls are regenerated first, because the selected-layer controls and the selection highlight
// are then applied to them.
void LayerStackFrame::layerAddedFunc()
{
    generateControls();
    updateSelectedLayerControls();
    updateSelection(true);
    Layout();
    redrawIfAutoUpdate();
}

// Unlike most handlers here, this one never calls Skip. Its toolbar button is enabled only with
// one selection, yet the loop removes any number of selected layers.
void LayerStackFrame::OnRemoveLayers(wxCommandEvent&)
{
    guarded("remove layer", [&] {
        if (!m_layerStack) return;
        // Each pass takes the first id and drops it from the set before erasing the layer. The set
        // shrinks on every pass, so the loop ends with no selection.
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
        // The short-circuit calls moveLayerUp only with exactly one selection and a stack. When it
        // returns false, nothing is marked dirty and the controls stay as they are.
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

// Removing and moving layers are enabled only while exactly one layer is selected.
void LayerStackFrame::OnRemoveLayersUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
void LayerStackFrame::OnMoveLayerUpUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
void LayerStackFrame::OnMoveLayerDownUpdateUI(wxUpdateUIEvent& event) { event.Enable(oneSelected()); }
// Leaves the event untouched, so the Update button's state never changes here.
void LayerStackFrame::OnUpdateUpdateUI(wxUpdateUIEvent&) {}
void LayerStackFrame::OnUpdateHelpUI(wxUpdateUIEvent& event) { event.Skip(); }

void LayerStackFrame::OnUpdate(wxCommandEvent& event)
{
    guarded("update", [&] { runEveryLayerAgain(true); });
    event.Skip();
}

// Marks the whole stack dirty, clears its cache and forces the processor to run again, then
// redraws without checking automatic update. The Update button passes true, which also drops the
// current images; switching auto update on passes false.
void LayerStackFrame::runEveryLayerAgain(bool dropPicture)
{
    if (m_layerStack) {
        m_layerStack->makeDirty(true);
        m_layerStack->clearCache();
    }
    if (m_layerProcessor) {
        if (dropPicture) m_layerProcessor->clearImages();
        m_layerProcessor->setForceUpdate();
    }
    hostApp().redraw();
}

void LayerStackFrame::OnStopButton(wxCommandEvent& event)
{
    guarded("stop", [&] {
        if (m_layerProcessor) m_layerProcessor->stop();
    });
    event.Skip();
}

// Polled on each UI update, so the stop button follows the processor's and the renderer's state
// even between progress reports.
void LayerStackFrame::OnStopButtonUpdateUI(wxUpdateUIEvent& event) { event.Enable(stoppable()); }

void LayerStackFrame::OnAutoUpdateCheckBox(wxCommandEvent& event)
{
    guarded("auto update", [&] {
        const bool on = m_autoUpdateCheckBox->GetValue();
        // The picture on screen stays until the new one replaces it: without
        // it the view would show one frame of the plain model first.
        if (on) runEveryLayerAgain(false);
        // The value is stored even when it is off, and the check mark is read back from this
        // setting.
        storeSetting("auto_update", on);
        webLog("set_autoupdate", on ? "1" : "0");
    });
    event.Skip();
}

void LayerStackFrame::OnAutoUpdateCheckBoxUpdateUI(wxUpdateUIEvent& event) { event.Check(autoUpdate()); }

void LayerStackFrame::OnPurgeStylesCheckBox(wxCommandEvent& event)
{
    // Only stores the switch, and nothing is run again. The stored value decides the check mark,
    // which defaults to unchecked.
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

// New parameters go to the stack only after both sizes pass an inclusive 64 to 16000 check. For
// example, 64x16000 is accepted, while 63x500 shows an error and keeps the old parameters.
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
        // The processor is marked dirty too, so its next run uses the new size.
        if (m_layerProcessor) m_layerProcessor->makeDirty();
        redrawIfAutoUpdate();
        // Logs the size as, for example, "1920x1080".
        webLog("set_resolution", std::string(wxString::Format("%ix%i", width, height).utf8_str()));
    });
}

void LayerStackFrame::OnAnimation(wxCommandEvent& event)
{
    event.Skip();
    guarded("animation", [&] {
        if (!m_layerStack) return;
        HostWindowsBracket bracket;
        // A second export would end the running one: the dialog is not shown.
        if (const std::shared_ptr<animation_renderer_t> running = m_animationRenderer.lock();
            running && running->refuseWhileRunning())
            return;
        // A default video path in the videos folder is written into the stack's parameters. It
        // stays there even if the scene check fails or the dialog is cancelled.
        if (!nk::has_param("animation_file_name", m_layerStack->getParameters())) {
            ParameterMap copy = m_layerStack->getParameters();
            const fs::path videos = fs::u8path(hostApp().videosFolder());
            copy["animation_file_name"] = (videos / AnimationDialog::getDefaultVideoFilename()).u8string();
            m_layerStack->setParameters(copy);
        }
        AnimationDialog dialog(this, m_layerStack->getParameters());
        // Fewer than two scenes stops the command before the dialog is shown.
        if (hostApp().sceneCount() < 2) {
            showErrorBox(_("Before generating an animation you must create two or more scenes"));
            return;
        }
        dialog.setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate", "animation_bitrate",
                            "animation_start_scene", "animation_end_scene", "animation_file_name");
        // Bitrates are in bits per second, and 0 stands for uncompressed. wxTRANSLATE only marks
        // the labels; they are translated when they are added below.
        const std::pair<const char*, int> bitrates[] = {
            {wxTRANSLATE("Very Low (350 kbps)"), 350000}, {wxTRANSLATE("Low (5 Mbps)"), 5000000},
            {wxTRANSLATE("Medium (10 Mbps)"), 10000000},  {wxTRANSLATE("High (40 Mbps)"), 40000000},
            {wxTRANSLATE("Very High (80 Mbps)"), 80000000}, {wxTRANSLATE("Uncompressed"), 0}};
        for (const auto& b : bitrates) dialog.addBitrate(utf8(wxGetTranslation(b.first)), b.second);
        if (dialog.ShowModal() != wxID_OK) return;
        m_layerStack->setParameters(dialog.m_params);
        int width = 0, height = 0;
        if (m_layerProcessor) m_layerProcessor->getResolution(width, height);
        // Rounds each size up to an even number: 1279x721 becomes 1280x722, while 1280x720 stays
        // as it is. Without a processor both sizes stay 0.
        width += width % 2;
        height += height % 2;
        // The chosen parameters are already stored, but nothing is rendered if the renderer has
        // expired.
        if (std::shared_ptr<animation_renderer_t> renderer = m_animationRenderer.lock())
            renderer->render(dialog.m_params, width, height);
    });
}

}  // namespace inkwave
