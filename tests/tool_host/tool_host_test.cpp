// The picture drawn over the view follows the host: every change of the view
// runs the stack again, once, and an update at an output size of the
// project's own draws its picture without waiting for the host to redraw.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "editor_host/EditorHost.h"
#include "editor_host/RunCounter.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "editor/LayerStackFrameBase.h"
#include "host/ExtensionModel.h"
#include "host/InkwaveToolInstance.h"
#include "support/WxTestSupport.h"

using namespace editor_host;

namespace {

class ToolHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
        ASSERT_NE(activeRecord(), nullptr);
        m_runs = std::make_unique<RunCounter>(processor());
    }

    void TearDown() override { m_runs.reset(); }

    inkwave::LayerStack& stack() { return *activeRecord()->m_layerStack; }
    inkwave::LayerProcessor& processor() { return *activeRecord()->m_layerProcessor; }

    InkwaveToolInstance* tool()
    {
        return static_cast<InkwaveToolInstance*>(activeRecord()->m_tools["Inkwave"].get());
    }

    bool finished() { return processor().getState() == inkwave::Finished && !processor().isDirty(); }

    // Pumps the host (its timer and the redraws the extension asks for, none
    // of the test's own) until a run has been asked for and has finished: one
    // under way, or one started since the last look, however short.
    bool runFollows()
    {
        bool started = false;
        const bool ran = pumpUntil([&] {
            started = started || !finished() || m_runs->runs() > m_runsSeen;
            return started && finished();
        });
        m_runsSeen = m_runs->runs();
        return ran;
    }

    // Pumps the host for a while; true when no run started meanwhile (a
    // pause before a check that nothing happened).
    bool quietFor(double seconds)
    {
        const int before = m_runs->runs();
        bool quiet = true;
        for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
            pumpFor(0.02);
            quiet = quiet && finished();
        }
        m_runsSeen = m_runs->runs();
        return quiet && m_runs->runs() == before;
    }

    // The effect on, its first picture drawn; the runs that follow are the
    // test's own.
    void effectOn()
    {
        if (!tool() || !tool()->m_active) startEffect();
        m_runsSeen = m_runs->runs();
    }

    std::unique_ptr<RunCounter> m_runs;
    int m_runsSeen = 0;

    // The output size: the view's, or one of the project's own.
    void setOutputSize(bool viewport)
    {
        ParameterMap parameters = stack().getParameters();
        parameters["resolution_use_viewport"] = viewport;
        parameters["resolution_x"] = 320;
        parameters["resolution_y"] = 240;
        stack().setParameters(parameters);
        stack().makeDirty(true);
        processor().makeDirty();
        ruby("Sketchup.active_model.active_view.invalidate");
    }

    // An edit of the last layer, as the editor window makes it.
    void editLastLayer(double opacity)
    {
        std::shared_ptr<inkwave::Layer> last = stack().m_layers.back();
        ParameterMap parameters = last->getParameters();
        parameters["opacity"] = opacity;
        stack().setLayerParameters(last->m_iID, parameters);
        stack().makeDirty(true);
        ruby("Sketchup.active_model.active_view.invalidate");
    }

    void rememberPicture() { ruby("StandinHost.redraw; $picture = StandinHost.read_rgb"); }
    bool pictureChanged() { return rubyTrue("StandinHost.redraw; StandinHost.read_rgb != $picture"); }
};

}  // namespace

// The default preset changes the host's style, a run of several steps. Its
// layers keep their results from one run to the next: a change of the host's
// view must not leave those results, nor the picture, on the old view.
TEST_F(ToolHostTest, PictureOfSeveralStepsFollowsEveryChangeOfTheView)
{
    effectOn();
    ASSERT_TRUE(processor().multiPass());

    // An edit of the last layer runs the stack again with the earlier layers'
    // results kept (the style layer does not ask the host again).
    editLastLayer(0.9);
    ASSERT_TRUE(runFollows()) << "state " << processor().getState();

    const struct
    {
        const char* what;
        const char* change;
    } changes[] = {
        {"camera", "Sketchup.active_model.active_view.camera = Sketchup::Camera.new([18, 22, 30], [0, 0, 3], [0, 0, 1])"},
        {"material", "Sketchup.active_model.materials['Roof'].color = [40, 60, 170]"},
        {"layer", "Sketchup.active_model.layers['Trees'].visible = false"},
        {"shadows", "Sketchup.active_model.shadow_info['DisplayShadows'] = true"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        rememberPicture();
        ruby(c.change);
        ASSERT_TRUE(runFollows()) << "no run after the change: state " << processor().getState();
        EXPECT_TRUE(pictureChanged());
        // The run's own changes of the host's style and options start nothing.
        EXPECT_TRUE(quietFor(1.0));
    }
}


// A change made while a run is under way is drawn once the run is over, at
// the view's size and at a size of the project's own (the draw after such a
// run holds back only a rerun of the same picture).
TEST_F(ToolHostTest, EditDuringARunIsDrawnWhenTheRunEnds)
{
    effectOn();
    for (const bool viewport : {true, false}) {
        SCOPED_TRACE(viewport ? "view's size" : "size of its own");
        setOutputSize(viewport);
        ASSERT_TRUE(runFollows()) << "state " << processor().getState();

        // A run from scratch, driven by hand up to the style layer's request.
        processor().clearCache();
        processor().makeDirty();
        for (int i = 0; i < 100 && processor().getState() != inkwave::WaitingForHost; ++i) {
            ruby("StandinHost.redraw");
            if (processor().getState() != inkwave::WaitingForHost) activeRecord()->on_timer();
        }
        ASSERT_EQ(processor().getState(), inkwave::WaitingForHost);
        editLastLayer(viewport ? 0.8 : 0.7);
        rememberPicture();
        EXPECT_TRUE(runFollows()) << "state " << processor().getState() << " dirty " << processor().isDirty();
        EXPECT_TRUE(pictureChanged());
    }
    setOutputSize(true);
    ASSERT_TRUE(runFollows());
}

// Update, or another output size, asked for in the moment between the draw
// that ends a run at a size of its own and the next draw.
TEST_F(ToolHostTest, UpdateRightAfterARunAtASizeOfItsOwnDrawsThePicture)
{
    effectOn();
    const std::function<void()> changes[] = {
        [] { command(inkwave::ID_UPDATE); },
        [this] {
            ParameterMap parameters = stack().getParameters();
            parameters["resolution_x"] = 400;
            stack().setParameters(parameters);
            stack().makeDirty(true);
            processor().makeDirty();
            ruby("Sketchup.active_model.active_view.invalidate");
        },
    };
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "update" : "another size");
        setOutputSize(false);
        ASSERT_TRUE(runFollows());
        // The host's loop by hand until the draw that ends the run.
        processor().clearCache();
        processor().makeDirty();
        for (int i = 0; i < 400 && !tool()->m_bSkipAutoStart; ++i) {
            ruby("StandinHost.redraw");
            activeRecord()->on_timer();
        }
        ASSERT_TRUE(tool()->m_bSkipAutoStart);
        changes[c]();
        EXPECT_TRUE(runFollows()) << "state " << processor().getState() << " dirty " << processor().isDirty();
    }
    setOutputSize(true);
    ASSERT_TRUE(runFollows());
}
