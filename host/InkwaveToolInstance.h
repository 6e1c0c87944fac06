// The product tool of one model record. The draw hook keeps the host's
// projection, decides when a run starts, advances it by one processor step
// per redraw and draws the result over the view as a texture; the timer hook
// carries out what the processor asks of the host.
#pragma once

#include <memory>
#include <vector>

#include "host/SketchUpToolInstance.h"

class ExtensionModel;
class InkwaveTool;

namespace inkwave {
class LayerStack;
class LayerProcessor;
class LayerStackFrame;
class animation_renderer_t;
}

class InkwaveToolInstance : public SketchUpToolInstance
{
public:
    InkwaveToolInstance(InkwaveTool* tool, ExtensionModel* model);
    ~InkwaveToolInstance() override;

    void on_activate(unsigned long view) override;
    void on_deactivate(unsigned long view) override;
    void on_suspend(unsigned long view) override;
    void on_resume(unsigned long view) override;
    void on_draw(unsigned long view) override;
    void on_get_menu(unsigned long menu) override;
    bool auto_refresh() override;

    void startProcessor();
    // Resets what the tool knows of the run just started and records its camera.
    void runStarted();
    void drawStackImage();
    void on_timer();
    void viewChanged();
    void getViewInformation(std::vector<double>& out) const;

    ExtensionModel* model() const;
    std::shared_ptr<inkwave::LayerStack> layerStack() const;
    std::shared_ptr<inkwave::LayerProcessor> layerProcessor() const;
    std::shared_ptr<inkwave::LayerStackFrame> layerStackFrame() const;
    std::shared_ptr<inkwave::animation_renderer_t> animationRenderer() const;
    void initContext();
    void cleanupContext();

    unsigned int m_texture;
    bool m_bStartPending;
    bool m_bSkipAutoStart;
    bool m_bGlewInitialized;
    bool m_bProcessorMovedView;
    bool m_bRestartAfterRun;
    std::vector<double> m_viewInformation;

private:
    void applyHostRequests();
};
