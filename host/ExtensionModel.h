// The product's record of one open host model: its layer stack, the
// processor that runs it, the editor window, the animation renderer, and the
// state of a batch render started by another script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/SketchUpExtensionModel.h"

namespace inkwave {
class LayerStack;
class LayerProcessor;
class LayerStackFrame;
class animation_renderer_t;
}

class ExtensionModel : public SketchUpExtensionModel
{
public:
    explicit ExtensionModel(SketchUpExtension* extension);
    ~ExtensionModel() override;

    void init() override;
    void cleanup() override;
    void on_layer_changed(unsigned long layers, unsigned long layer) override;
    void on_material_change(unsigned long materials, unsigned long material) override;
    void on_material_remove(unsigned long materials, unsigned long material) override;
    void on_shadow_info_changed(unsigned long shadow_info, unsigned long type) override;
    void on_view_changed(unsigned long view) override;
    void on_timer() override;
    void set_file_data(const std::vector<char>& bytes) override;
    void get_file_data(std::vector<char>& bytes) override;

    // Host status bar and the window's gauge.
    void updateProgress(int percent, const std::string& text);

    // Batch entry points on this record (Ruby values in and out).
    unsigned long applyEffect();
    unsigned long AOProgressCallback(unsigned long progress, unsigned long renderer);
    // Starts a batch render to `file_name`; raises (through ruby_error) a
    // TypeError for a bad file name or option value. Answers Ruby 0 when
    // started, false when the options carry no usable "resolution".
    unsigned long renderFrameStart(unsigned long file_name, unsigned long options, unsigned long callback,
                                   unsigned long data);
    unsigned long renderFramePause(unsigned long value);
    unsigned long renderFrameResume(unsigned long value);
    unsigned long renderFrameStop(unsigned long value);

    std::shared_ptr<inkwave::LayerStack> m_layerStack;
    std::shared_ptr<inkwave::LayerProcessor> m_layerProcessor;
    std::shared_ptr<inkwave::LayerStackFrame> m_layerStackFrame;
    std::shared_ptr<inkwave::animation_renderer_t> m_animationRenderer;
    unsigned long m_batchCallback;
    unsigned long m_batchData;

    // Gives the stack and processor to the editor window (whose first
    // attachment fills an empty stack with the default preset).
    void attachStackToWindow();

private:
    void notifyTool();
    bool inkwaveToolActive() const;
    // Ends the batch protocol: one last call of the callback and the record
    // forgets it. `progress` is 1 for a written file, -1 for a failed run,
    // whose reason goes to the log and the status text.
    void endBatch(double progress, const std::string& reason = std::string());
    // Ends a batch render that can no longer finish (replaced, its model
    // closed): its caller hears -1 on the next timer tick.
    void abandonBatch(const std::string& reason, bool tellUser);
    void reportBatchFailure(const std::string& reason, bool tellUser);
    // A relative output path belongs to the script that asked: it is taken
    // from the working folder it had, not from the extension's own folder.
    std::string outputPath(const std::string& file) const;

    // Counts batch renders, so that a callback that starts another one is
    // not mistaken for the one it was called about.
    unsigned m_batchRun = 0;
};
