// The multi-step image layers run by the processor: every request the host
// tool would apply between two redraws is observed and acknowledged the way
// the tool does it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "images/TestSupport.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "layers/images/LayerImageScene.h"
#include "layers/images/LayerImageSceneTransition.h"

using namespace inkwave;
using testsupport::ruby;

namespace {

class ProcessorSteps : public testsupport::OnFakeHost {
protected:
    ProcessorSteps() : OnFakeHost(8, 6, 90) {}
    void SetUp() override
    {
        OnFakeHost::SetUp();
        ruby(R"(
            m = Sketchup.model
            m.pages << Sketchup::FakePage.new("A", 2.0, 1.0)
            m.pages << Sketchup::FakePage.new("B", 3.0, 1.0)
        )");
        m_stack = std::make_shared<LayerStack>();
    }

    int draw()
    {
        m_processor.updateGLResolution();
        return m_processor.doWork();
    }

    // One timer tick of the host tool while the run waits: records the
    // requests and acknowledges them.
    void tick()
    {
        const float t = m_processor.getFrameTime();
        if (t >= 0.0f) {
            m_times.push_back(t);
            m_processor.m_bTimeChangePending = false;
        }
        const int style = m_processor.getStyle();
        const std::string file = m_processor.getStyleToAdd();
        if (style != -1 || !file.empty()) {
            m_styles.push_back(style);
            m_processor.styleChanged();
        }
    }

    // Draws and ticks until the run leaves waiting; answers the final state.
    int runToEnd(int limit = 100)
    {
        int state = draw();
        for (int i = 0; i < limit && state == WaitingForHost; ++i) {
            tick();
            state = draw();
        }
        return state;
    }

    std::shared_ptr<LayerStack> m_stack;
    LayerProcessor m_processor;
    std::vector<float> m_times;
    std::vector<int> m_styles;
};

}  // namespace

TEST_F(ProcessorSteps, TransitionRequestsEveryFrameTime)
{
    std::shared_ptr<Layer> layer = m_stack->appendLayer(13);
    layer->m_parameters["steps"] = 2;
    m_processor.updateGLResolution();
    m_processor.start(m_stack, ParameterMap());
    const int state = runToEnd();
    EXPECT_TRUE(state == Restoring || state == Finished) << state << " " << layer->m_error;
    EXPECT_EQ(m_times, (std::vector<float>{2.0f, 2.5f, 3.0f}));
    EXPECT_TRUE(m_styles.empty());
    EXPECT_EQ(m_view->m_captures, 3 + 1);  // three views and the run's own capture
}

TEST_F(ProcessorSteps, SceneLayerAsksAgainOnEveryRun)
{
    std::shared_ptr<Layer> layer = m_stack->appendLayer(12);
    layer->m_parameters["scene"] = 2;
    for (int run = 0; run < 2; ++run) {
        m_stack->clearCache();
        m_processor.updateGLResolution();
        m_processor.start(m_stack, ParameterMap());
        runToEnd();
    }
    EXPECT_EQ(m_times, (std::vector<float>{6.0f, 6.0f}));
}
