// The scene and scene-transition layers step by step, with the requests they
// leave for the host observed after every step.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "images/TestSupport.h"
#include "engine/Layer.h"
#include "layers/images/LayerImageScene.h"
#include "layers/images/LayerImageSceneTransition.h"

using namespace inkwave;
using testsupport::pixelAt;
using testsupport::ruby;
using testsupport::solid;
using Bytes = std::vector<unsigned char>;

namespace {

// Fixture on a 4 x 4 test view of grey 90, with four pages: C has no style, and D's style object
// is absent from the model's list, which holds "other", A's style, a stranger named "B" and B's
// own style at indexes 0 to 3.
class SceneLayers : public testsupport::OnFakeHost {
protected:
    SceneLayers() : OnFakeHost(4, 4, 90) {}
    void SetUp() override
    {
        OnFakeHost::SetUp();
        // Slide show: A holds 2 s, 1 s move, B holds 3 s, 1 s move, C holds 1 s.
        // Each page has a style of its own; the model's list holds B's twice
        // by name only.
        ruby(R"(
            m = Sketchup.model
            sa = Sketchup::FakeStyle.new("A"); sb = Sketchup::FakeStyle.new("B")
            m.styles << Sketchup::FakeStyle.new("other") << sa << Sketchup::FakeStyle.new("B") << sb
            m.pages << Sketchup::FakePage.new("A", 2.0, 1.0, sa)
            m.pages << Sketchup::FakePage.new("B", 3.0, 1.0, sb)
            m.pages << Sketchup::FakePage.new("C", 1.0, 1.0, nil)
            m.pages << Sketchup::FakePage.new("D", 1.0, 1.0, Sketchup::FakeStyle.new("unlisted"))
        )");
    }
};

// One step as seen from outside: what process answered, and the frame time and style index the
// layer left for the host afterwards.
struct Observed {
    int result;
    float time;
    int style;
};

// Calls process with step 0, 1, 2 and so on while it answers 3, the "another step, host first"
// result. The entry that ended the loop is recorded too, so a run of n requesting steps yields n +
// 1 entries.
std::vector<Observed> runAll(Layer& layer, std::shared_ptr<Image>& image, int limit = 50)
{
    std::vector<Observed> seen;
    for (int step = 0; step < limit; ++step) {
        const int r = layer.process(image, step);
        seen.push_back({r, layer.m_fFrameTime, layer.m_iStyle});
        if (r != 3)
            break;
    }
    return seen;
}

}  // namespace

TEST_F(SceneLayers, SceneAsksForItsTimeThenBlendsTheView)
{
    // Two steps: step 0 only leaves the frame time for the host, and step 1 captures and blends.
    LayerImageScene layer(1);
    EXPECT_EQ(layer.getRequiredSteps(), 2);
    layer.m_parameters["scene"] = 2;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    EXPECT_EQ(layer.process(work, 0), 3);
    // No capture happens before the host has moved to the requested time.
    EXPECT_FLOAT_EQ(layer.m_fFrameTime, 6.0f);  // 2 + 1 + 3
    EXPECT_EQ(m_view->m_captures, 0);
    EXPECT_EQ(layer.process(work, 1), 1) << layer.m_error;
    // Grey 90 at opacity 0.5 over black gives 45.
    EXPECT_EQ(pixelAt(*work, 3, 3), (Bytes{45, 45, 45}));  // opacity 0.5
    EXPECT_FLOAT_EQ(layer.m_fFrameTime, 6.0f);           // kept after the last step

    // A second run asks again from scratch.
    layer.m_fFrameTime = 6.0f;
    EXPECT_EQ(layer.process(work, 0), 3);
    EXPECT_FLOAT_EQ(layer.m_fFrameTime, 6.0f);
}

TEST_F(SceneLayers, SceneOutOfRange)
{
    // The model has four pages, so 5, 0, a negative and a huge index are all outside 1..4 and fail
    // at step 0 without a pending time.
    for (int scene : {5, 0, -3, 100000}) {
        LayerImageScene layer(1);
        layer.m_parameters["scene"] = scene;
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        EXPECT_EQ(layer.process(work, 0), 2) << scene;
        EXPECT_EQ(layer.m_error, "Unable to get scene");
        EXPECT_LT(layer.m_fFrameTime, 0.0f);
    }
}

TEST_F(SceneLayers, SceneCaptureWithoutPixelsFails)
{
    // readColour now answers false, so step 1 has no pixels to blend.
    m_view->m_fail = true;
    LayerImageScene layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    EXPECT_EQ(layer.process(work, 1), 2);
    EXPECT_EQ(layer.m_error, "Unable to get scene");
}

TEST_F(SceneLayers, TransitionDefaultModeSequence)
{
    // With no scene parameters, the defaults are pages A and B, as the expected times show.
    LayerImageSceneTransition layer(1);
    layer.m_parameters["steps"] = 2;
    layer.m_parameters["opacity"] = 1.0f;
    // steps + 1 steps: the views at both ends and one between.
    EXPECT_EQ(layer.getRequiredSteps(), 3);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    // Three requesting steps, then a final step answering 1 with the last time kept and no style
    // request.
    const std::vector<Observed> seen = runAll(layer, work);
    ASSERT_EQ(seen.size(), 4u);
    const int results[] = {3, 3, 3, 1};
    const float times[] = {2.0f, 2.5f, 3.0f, 3.0f};  // t1 = 2 (A held), t2 = 3 (B reached)
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].result, results[i]) << i;
        EXPECT_FLOAT_EQ(seen[i].time, times[i]) << i;
        EXPECT_EQ(seen[i].style, -1) << i;
    }
    EXPECT_EQ(m_view->m_captures, 3);
    // Views of grey 90 laid over black at 0.3, 0.4 and 0.5: 27, 52, 71.
    EXPECT_EQ(pixelAt(*work, 2, 2), (Bytes{71, 71, 71}));
    // The default mode leaves no accumulated picture and no style mix behind.
    EXPECT_FALSE(layer.m_accumulated);
    EXPECT_FALSE(layer.m_styleMix);
}

TEST_F(SceneLayers, TransitionBlendModeAlternatesStyles)
{
    LayerImageSceneTransition layer(1);
    layer.m_parameters["steps"] = 2;
    layer.m_parameters["style_mix_mode"] = std::string("blend");
    // Blend mode doubles the steps, each time being asked for once per style.
    EXPECT_EQ(layer.getRequiredSteps(), 6);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    // Six requesting steps and a final one that clears the style to -1.
    const std::vector<Observed> seen = runAll(layer, work);
    ASSERT_EQ(seen.size(), 7u);
    // Style A is at index 1; B's own object at index 3 (index 2 only shares its name).
    const int styles[] = {1, 3, 1, 3, 1, 3, -1};
    const float times[] = {2.0f, 2.0f, 2.5f, 2.5f, 3.0f, 3.0f, 3.0f};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(seen[i].result, i < 6 ? 3 : 1) << i;
        EXPECT_EQ(seen[i].style, styles[i]) << i;
        EXPECT_FLOAT_EQ(seen[i].time, times[i]) << i;
    }
    // Step 1 captures twice, every later step once.
    EXPECT_EQ(m_view->m_captures, 7);
}

TEST_F(SceneLayers, TransitionStyleOfAPageWithoutListedStyle)
{
    LayerImageSceneTransition layer(1);
    // Neither page yields a style index: C has none, and D's is not found in the list, so every
    // step, the last included, leaves -1.
    layer.m_parameters["scene_1"] = 3;  // no style
    layer.m_parameters["scene_2"] = 4;  // a style not in the model's list
    layer.m_parameters["steps"] = 2;
    layer.m_parameters["style_mix_mode"] = std::string("blend");
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    for (const Observed& o : runAll(layer, work)) EXPECT_EQ(o.style, -1);
}

TEST_F(SceneLayers, TransitionRefusesBadScenesAndStepCounts)
{
    // Same scene twice, reversed order, a scene past the fourth page, scene 0, and zero or
    // negative steps.
    struct Case {
        int scene1, scene2, steps;
    } cases[] = {{2, 2, 2}, {2, 1, 2}, {1, 9, 2}, {0, 2, 2}, {1, 2, 0}, {1, 2, -4}};
    for (const Case& c : cases) {
        LayerImageSceneTransition layer(1);
        layer.m_parameters["scene_1"] = c.scene1;
        layer.m_parameters["scene_2"] = c.scene2;
        layer.m_parameters["steps"] = c.steps;
        std::shared_ptr<Image> work = solid(4, 4, 3, {5, 5, 5});
        // Every case fails at step 0, leaves exactly -1 as time and leaves the picture untouched.
        EXPECT_EQ(layer.process(work, 0), 2) << c.scene1 << " " << c.scene2 << " " << c.steps;
        EXPECT_EQ(layer.m_error, "Unable to get scene transition");
        EXPECT_EQ(layer.m_fFrameTime, -1.0f);
        EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{5, 5, 5}));
    }
}

TEST_F(SceneLayers, TransitionWithAnUnknownBlendModeFailsWithAMessage)
{
    LayerImageSceneTransition layer(1);
    layer.m_parameters["steps"] = 2;
    layer.m_parameters["transition_blend_mode"] = std::string("color_dodge");
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    // The blend mode is not looked at in step 0; the first blending step fails with a message.
    EXPECT_EQ(layer.process(work, 0), 3);
    EXPECT_EQ(layer.process(work, 1), 2);
    EXPECT_NE(layer.m_error, "");
}
