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

private:
    void notifyTool();
    // Ends the batch protocol: one last call of the callback and the record
    // forgets it. `progress` is 1 for a finished run, -1 for a failed one.
    void endBatch(double progress);
};
