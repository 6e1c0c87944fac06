// The ambient-occlusion layer's protocol against the stand-in add-on
// (standin/umbrafold): edition probe, presets, the options Hash, progress
// reports through the extension's AOProgressCallback, completion, blend-only
// re-runs and the temporary result files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AOProgressBridge.h"
#include "FakeHost.h"
#include "images/TestSupport.h"
#include "animation/ao_render_settings.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "foundation/Vec.h"
#include "layers/images/LayerImageUmbrafold.h"
#include "layers/masks/LayerMaskLinear.h"

using namespace inkwave;
using testsupport::pixelAt;
using testsupport::ruby;
using testsupport::solid;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

std::string rubyText(const std::string& expression)
{
    // Starts empty; whatever rb_to_std_string writes into it is returned.
    std::string text;
    rb_to_std_string(ruby(expression), text);
    return text;
}

long long rubyInteger(const std::string& expression)
{
    // -99 is a sentinel that no count or option in these tests equals.
    long long n = -99;
    rb_to_long_long(ruby(expression), n);
    return n;
}

class Umbrafold : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::installFakeHost();
        testsupport::defineAOProgressCallback();
        if (g_render_modes.empty())
            init_render_settings();
        ruby(std::string("load '") + INKWAVE_SOURCE_DIR + "/standin/umbrafold/umbrafold.rb'");
    }

    void TearDown() override
    {
        // Without this, an edition installed by one test would be found by the probe in the next.
        ruby("UmbrafoldStandIn.uninstall('Ex'); UmbrafoldStandIn.uninstall('Lite'); Sketchup.extensions.clear");
    }

    static void install(const std::string& edition, const std::string& extra = "")
    {
        // extra is pasted as further Ruby arguments; ", presets: nil" gives
        // UmbrafoldStandIn.install('Lite', presets: nil).
        ruby("UmbrafoldStandIn.install('" + edition + "'" + extra + ")");
    }

    // Starts a render over a working image; answers the result of step 0.
    int start(LayerImageUmbrafold& layer, std::shared_ptr<Image>& work, int& steps)
    {
        // steps is in and out: it holds the required steps, and step 0 may overwrite it
        // (ProgressCompletionAndBlend expects 1 afterwards).
        steps = layer.getRequiredSteps();
        return layer.process(work, 0, steps);
    }

    long long renderStarts(const char* module = "UmbrafoldEx")
    {
        // One :renderFrameStart entry is logged for each render started, so the count is the
        // number of starts.
        return rubyInteger(std::string(module) + ".log.count { |e| e[0] == :renderFrameStart }");
    }

    std::string lastOptionKeys(const char* module = "UmbrafoldEx")
    {
        // Element 2 of a start entry is the options Hash; its keys are joined in order.
        return rubyText(std::string(module) + ".log.select { |e| e[0] == :renderFrameStart }.last[2].keys.join(',')");
    }
};

// Compared as one joined string, so the order of these keys matters.
const char* const kBlockKeys =
    "occlusion_distance,lens_radius,bump_scale,background_color,quality,shadow_enabled,shadow_contrast,"
    "shadow_softness,opacity,gain,cuts_enabled";

}  // namespace

// Must run before any edition is installed in this process: the descriptor
// list is filled by the first request that finds one.
TEST_F(Umbrafold, WithoutTheAddOn)
{
    LayerImageUmbrafold layer(1);
    // 20 is the type that LayerStack::appendLayer is given in the tests below.
    EXPECT_EQ(layer.m_iType, 20);
    // With no edition installed there are no descriptors at all.
    EXPECT_TRUE(layer.getParameterDescriptors().empty());
    // The settings of every image layer are still there.
    for (const char* key : {"name", "visible", "blend_mode", "opacity", "depth_as_mask"})
        EXPECT_EQ(layer.m_parameters.count(key), 1u) << key;
    EXPECT_TRUE(layer.visible());
    std::shared_ptr<Image> work = solid(4, 4, 3, {1, 1, 1});
    int steps = 0;
    EXPECT_EQ(start(layer, work, steps), 2);
    EXPECT_EQ(layer.m_error, "Umbrafold not installed");
    // Later steps give the same error, not a crash or a pending render.
    EXPECT_EQ(layer.process(work, 3, steps), 2);
    EXPECT_EQ(layer.m_error, "Umbrafold not installed");
    EXPECT_FALSE(LayerImageUmbrafold::umbrafoldInstalled());
}

TEST_F(Umbrafold, EditionProbeAndDescriptors)
{
    // Lite reports 0 from the probe, and Ex reports 2 once it is installed.
    install("Lite", ", presets: nil");
    std::string name = "unchanged";
    EXPECT_EQ(LayerImageUmbrafold::umbrafoldVersionInstalled(name), 0);
    EXPECT_EQ(name, "UmbrafoldLite");
    install("Ex");
    EXPECT_EQ(LayerImageUmbrafold::umbrafoldVersionInstalled(name, nullptr), 2);
    EXPECT_EQ(name, "UmbrafoldEx");
    // The probe registers this program as a client of the edition it found.
    EXPECT_EQ(rubyText("UmbrafoldEx.clients.join(',')"), "Inkwave");

    // Listed but without its module: the next edition is taken.
    ruby("UmbrafoldStandIn.uninstall('Ex'); Sketchup.extensions.add(SketchupExtension.new('Umbrafold Ex', ''))");
    // The listed Ex has no module, so the probe falls back to Lite and answers 0.
    EXPECT_EQ(LayerImageUmbrafold::umbrafoldVersionInstalled(name), 0);
    install("Ex");

    LayerImageUmbrafold layer(1);
    const std::vector<ParameterMap>& d = layer.getParameterDescriptors();
    // 21 descriptors: the 7 shared by image layers, then the 14 checked below from index 7.
    ASSERT_EQ(d.size(), 21u);
    const char* binds[] = {"preset", "override_preset_parameters", "render_mode", "quality", "gain",
                           "occlusion_distance", "lens_radius", "bump_scale", "cuts_enabled", "shadow_enabled",
                           "shadow_contrast", "shadow_softness", "ao_opacity", "background_color"};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(std::any_cast<std::string>(d[7 + i].at("bind")), binds[i]);
    typedef std::vector<std::pair<std::string, std::string>> Choices;
    // The preset labels are the file names without folder or extension, after a "None" entry.
    Choices presets = std::any_cast<Choices>(d[7].at("choices"));
    EXPECT_EQ(presets, (Choices{{"None", "none"},
                                {"Soft Studio", "/presets/Soft Studio.uap"},
                                {"Hard Contact", "/presets/Hard Contact.uap"}}));
    EXPECT_EQ(std::any_cast<std::string>(layer.m_parameters.at("quality")), "Very Low (4 spp)");
    EXPECT_EQ(std::any_cast<std::string>(layer.m_parameters.at("render_mode")), "umbrafold_default");

    // Presets follow the add-on at every request.
    ruby("UmbrafoldEx.presets = ['/p/Night.uap']");
    // The choices are read again from the add-on's current presets, not from the earlier list.
    presets = std::any_cast<Choices>(layer.getParameterDescriptors()[7].at("choices"));
    EXPECT_EQ(presets, (Choices{{"None", "none"}, {"Night", "/p/Night.uap"}}));
}

TEST_F(Umbrafold, OptionsForEachPresetAndOverride)
{
    install("Ex");
    struct Case {
        const char* preset;
        bool override;
        // "none" sends the option block without an override, while an empty preset sends it only
        // with the override; a preset path sends the preset and adds the block only with the
        // override.
        std::string keys;
    } cases[] = {
        {"none", false, std::string("resolution,") + kBlockKeys},
        {"/presets/Soft Studio.uap", false, "resolution,preset"},
        {"/presets/Soft Studio.uap", true, std::string("resolution,preset,") + kBlockKeys},
        {"", false, "resolution"},
        {"", true, std::string("resolution,") + kBlockKeys},
    };
    for (const Case& c : cases) {
        LayerImageUmbrafold layer(1);
        layer.m_parameters["preset"] = std::string(c.preset);
        layer.m_parameters["override_preset_parameters"] = c.override;
        // 5 by 3, so the resolution sent is width first, [5, 3].
        std::shared_ptr<Image> work = solid(5, 3, 3, {0, 0, 0});
        int steps = 0;
        ASSERT_EQ(start(layer, work, steps), 3) << layer.m_error;
        EXPECT_EQ(lastOptionKeys(), c.keys) << c.preset << " " << c.override;
    }
    EXPECT_EQ(rubyText("UmbrafoldEx.log.select { |e| e[0] == :renderFrameStart }.last[2]['resolution'].inspect"),
              "[5, 3]");
    // Entry 1 is the second case, the first Soft Studio run.
    EXPECT_EQ(rubyText("UmbrafoldEx.log.select { |e| e[0] == :renderFrameStart }[1][2]['preset']"),
              "/presets/Soft Studio.uap");
}

TEST_F(Umbrafold, OptionValues)
{
    install("Ex");
    LayerImageUmbrafold layer(1);
    // Labels are turned into indexes: this mode gives 1 and this quality gives 2.
    layer.m_parameters["render_mode"] = std::string("Ambient Occlusion (Colored)");
    layer.m_parameters["quality"] = std::string("Medium (64 spp)");
    layer.m_parameters["background_color"] = nk::math::vec4<float>(0.2f, 0.4f, 0.6f, 0.5f);
    layer.m_parameters["shadow_enabled"] = false;
    // ao_opacity is sent under the options key opacity, as 0.25.
    layer.m_parameters["ao_opacity"] = 0.25f;
    layer.m_parameters["gain"] = 2.0f;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;
    ASSERT_EQ(start(layer, work, steps), 3);
    const std::string options = "UmbrafoldEx.log.select { |e| e[0] == :renderFrameStart }.last[2]";
    EXPECT_EQ(rubyInteger(options + "['render_mode']"), 1);
    EXPECT_EQ(rubyInteger(options + "['quality']"), 2);
    EXPECT_EQ(rubyInteger(options + "['shadow_enabled']"), 0);
    // cuts_enabled was not set here and goes out as 1.
    EXPECT_EQ(rubyInteger(options + "['cuts_enabled']"), 1);
    // The single-precision values, widened; the fourth component is not sent.
    EXPECT_EQ(rubyText("(" + options + "['background_color'] == [0.2, 0.4, 0.6].map { |v| [v].pack('f').unpack1('f') }).to_s"),
              "true");
    EXPECT_EQ(rubyText(options + "['opacity'].to_s"), "0.25");
    EXPECT_EQ(rubyText(options + "['gain'].class.to_s"), "Float");

    layer.m_parameters["render_mode"] = std::string("Ambient Occlusion");
    ASSERT_EQ(start(layer, work, steps), 3);
    EXPECT_EQ(rubyInteger(options + "['render_mode']"), 0);
    // A label of another language matches nothing: no mode, first quality.
    layer.m_parameters["render_mode"] = std::string("Farbig");
    layer.m_parameters["quality"] = std::string("Mittel");
    ASSERT_EQ(start(layer, work, steps), 3);
    EXPECT_EQ(rubyText(options + ".key?('render_mode').to_s"), "false");
    // An unmatched mode omits the key, while an unmatched quality falls back to index 0.
    EXPECT_EQ(rubyInteger(options + "['quality']"), 0);
}

TEST_F(Umbrafold, LiteEdition)
{
    install("Lite", ", presets: nil");
    LayerImageUmbrafold layer(1);
    // On Lite this label gives mode 0.
    layer.m_parameters["render_mode"] = std::string("Colored");
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;
    ASSERT_EQ(start(layer, work, steps), 3);
    EXPECT_EQ(rubyInteger("UmbrafoldLite.log.select { |e| e[0] == :renderFrameStart }.last[2]['render_mode']"), 0);

    layer.m_parameters["preset"] = std::string("/presets/Soft Studio.uap");
    // Presets are refused on Lite before a render starts, so the start count stays at 1.
    EXPECT_EQ(start(layer, work, steps), 2);
    EXPECT_EQ(layer.m_error, "Umbrafold 2.0 or higher is required to use presets");
    EXPECT_EQ(renderStarts("UmbrafoldLite"), 1);
}

TEST_F(Umbrafold, ProgressCompletionAndBlend)
{
    install("Ex", ", reports: [0.5, 0.999, 1.0]");
    LayerImageUmbrafold layer(1);
    layer.m_parameters["opacity"] = 1.0f;
    std::shared_ptr<Image> work = solid(6, 4, 3, {0, 0, 0});
    int steps = 0;
    ASSERT_EQ(start(layer, work, steps), 3) << layer.m_error;
    EXPECT_EQ(steps, 1);
    // The renderer id registers the layer, so that progress reports can find it through getLayer.
    const int id = layer.m_iRendererID;
    ASSERT_GE(id, 0);
    EXPECT_EQ(LayerImageUmbrafold::getLayer(id), &layer);
    const fs::path file = fs::u8path(layer.m_outputFileName);
    EXPECT_EQ(file.extension(), ".bmp");

    // total starts from the one step that step 0 gave.
    int total = steps;
    // No report yet: nothing gained.
    steps = 30;
    EXPECT_EQ(layer.process(work, 1, steps), 3);
    EXPECT_EQ(steps, 0);
    // Steps reached are fraction × 30 rounded down: 0.5 gives 15, 0.999 gives 29 (not 30), 1.0
    // gives 30. Gains are then 15, 14 and 1, so total is 1 + 0 + 15 + 14 + 1 = 31.
    const int expected[] = {15, 29, 30};
    for (int i = 0; i < 3; ++i) {
        // pump answers 1 while more reports remain and 0 after the last.
        EXPECT_EQ(rubyInteger("UmbrafoldEx.pump"), i < 2 ? 1 : 0);
        EXPECT_EQ(layer.m_iStepsReached, expected[i]);
        steps = 30;
        const int r = layer.process(work, 2 + i, steps);
        total += steps;
        EXPECT_EQ(r, i < 2 ? 3 : 1) << layer.m_error;
    }
    EXPECT_EQ(total, 31);
    // Completion clears the id and removes the layer from the lookup.
    EXPECT_EQ(layer.m_iRendererID, -1);
    EXPECT_EQ(LayerImageUmbrafold::getLayer(id), nullptr);
    ASSERT_TRUE(layer.m_renderedImage && layer.m_renderedImage->isOk());
    EXPECT_EQ(layer.m_renderedImage->m_iWidth, 6);
    EXPECT_FALSE(fs::exists(file));  // loaded, so removed
    // The stand-in's picture: light in the middle of the top row.
    EXPECT_GT(pixelAt(*work, 3, 3)[0], 200);
    EXPECT_EQ(pixelAt(*work, 3, 3), pixelAt(*layer.m_renderedImage, 3, 3));
}

TEST_F(Umbrafold, DepthMaskAsksForPng)
{
    install("Ex");
    struct Case {
        bool depth, invert;
        const char* extension;
    } cases[] = {{true, false, ".png"}, {true, true, ".bmp"}, {false, false, ".bmp"}, {false, true, ".bmp"}};
    for (const Case& c : cases) {
        LayerImageUmbrafold layer(1);
        layer.m_parameters["depth_as_mask"] = c.depth;
        layer.m_parameters["invert_mask"] = c.invert;
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        int steps = 0;
        ASSERT_EQ(start(layer, work, steps), 3);
        EXPECT_EQ(fs::u8path(layer.m_outputFileName).extension(), c.extension);
    }
}

TEST_F(Umbrafold, BlendOnlyChangeDoesNotRenderAgain)
{
    install("Ex", ", reports: [1.0]");
    LayerStack stack;
    // appendLayer(20) makes the Umbrafold layer, so the cast holds.
    std::shared_ptr<Layer> added = stack.appendLayer(20);
    auto* layer = static_cast<LayerImageUmbrafold*>(added.get());
    layer->m_parameters["opacity"] = 1.0f;
    std::shared_ptr<Image> work = solid(6, 4, 3, {0, 0, 0});
    int steps = 0;
    ASSERT_EQ(layer->processCached(work, 0, steps), 3);
    ruby("UmbrafoldEx.pump");
    ASSERT_EQ(layer->processCached(work, 1, steps), 1);
    ASSERT_EQ(renderStarts(), 1);
    const Bytes full = pixelAt(*work, 3, 3);

    // Only the opacity changes: the kept picture is blended again.
    ParameterMap changed = layer->m_parameters;
    changed["opacity"] = 0.5f;
    // The stack compares the new map with the old one and marks the layer blend-only, because only
    // the opacity differs.
    stack.setLayerParameters(layer->m_iID, changed);
    EXPECT_TRUE(layer->m_bBlendOnly);
    work = solid(6, 4, 3, {0, 0, 0});
    steps = 30;
    ASSERT_EQ(layer->processCached(work, 0, steps), 1) << layer->m_error;
    EXPECT_EQ(renderStarts(), 1);
    // A blend-only pass reports no steps, so steps keeps its 30.
    EXPECT_EQ(steps, 30);
    // At opacity 0.5 over black the channel is half the full value, rounded down.
    EXPECT_EQ(pixelAt(*work, 3, 3)[0], full[0] / 2);

    // A mask child runs on a copy: the kept picture stays as rendered.
    const Bytes kept = pixelAt(*layer->m_renderedImage, 3, 0);
    layer->addChild(std::make_shared<LayerMaskLinear>(99));
    layer->m_bBlendOnly = true;
    work = solid(6, 4, 3, {0, 0, 0});
    // With a mask child, process gives 1 without a new render.
    ASSERT_EQ(layer->process(work, 0, steps), 1);
    EXPECT_EQ(pixelAt(*layer->m_renderedImage, 3, 0), kept);
    EXPECT_EQ(pixelAt(*work, 3, 0), (Bytes{0, 0, 0}));  // masked out at the bottom

    // Any other change renders anew, with a new id.
    changed = layer->m_parameters;
    changed["gain"] = 3.0f;
    stack.setLayerParameters(layer->m_iID, changed);
    // Any other difference clears the mark, and the next processCached starts a second render.
    EXPECT_FALSE(layer->m_bBlendOnly);
    work = solid(6, 4, 3, {0, 0, 0});
    EXPECT_EQ(layer->processCached(work, 0, steps), 3);
    EXPECT_EQ(renderStarts(), 2);
}

TEST_F(Umbrafold, BlendOnlyBeforeAnyRenderFails)
{
    install("Ex");
    LayerImageUmbrafold layer(1);
    layer.m_bBlendOnly = true;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 30;
    // Blend-only with no kept picture fails with 2 and starts nothing.
    EXPECT_EQ(layer.process(work, 0, steps), 2);
    EXPECT_EQ(layer.m_error, "Invalid image");
    EXPECT_EQ(renderStarts(), 0);
}

TEST_F(Umbrafold, RenderedPictureOfAnotherSizeIsFitted)
{
    install("Ex");
    LayerImageUmbrafold layer(1);
    layer.m_parameters["opacity"] = 1.0f;
    // 3 by 2 with four channels, set directly as if from an earlier render.
    layer.m_renderedImage = solid(3, 2, 4, {200, 100, 50, 255});
    layer.m_bBlendOnly = true;
    std::shared_ptr<Image> work = solid(12, 8, 3, {0, 0, 0});
    int steps = 30;
    ASSERT_EQ(layer.process(work, 0, steps), 1) << layer.m_error;
    // The bottom-right pixel of the 12 by 8 work image takes the colour of the kept picture, at
    // opacity 1 over black.
    EXPECT_EQ(pixelAt(*work, 11, 7), (Bytes{200, 100, 50}));
    // The kept picture keeps its own size after fitting.
    EXPECT_EQ(layer.m_renderedImage->m_iWidth, 3);
}

TEST_F(Umbrafold, StartFailures)
{
    install("Ex");
    struct Case {
        const char* answer;
        const char* error;
    } cases[] = {{"false", "Unable to run Umbrafold 3"},
                 {"-1", "Unable to run Umbrafold 4"},
                 {"nil", "Unable to run Umbrafold 3"},
                 {"'started'", "Unable to run Umbrafold 3"}};
    for (const Case& c : cases) {
        ruby(std::string("UmbrafoldEx.start_result = ") + c.answer);
        LayerImageUmbrafold layer(1);
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        int steps = 0;
        EXPECT_EQ(start(layer, work, steps), 2) << c.answer;
        EXPECT_EQ(layer.m_error, c.error) << c.answer;
        // The id stays registered until the next stop.
        EXPECT_EQ(LayerImageUmbrafold::getLayer(layer.m_iRendererID), &layer);
    }
    // 0 is a start.
    ruby("UmbrafoldEx.start_result = 0");
    LayerImageUmbrafold layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;
    EXPECT_EQ(start(layer, work, steps), 3);
    // An add-on that raises is an error too, never a Ruby exception in the host.
    ruby("def UmbrafoldEx.renderFrameStart(*a) raise 'broken' end");
    // A raising renderFrameStart gives step-0 result 2, like a refused start.
    EXPECT_EQ(start(layer, work, steps), 2);
}

TEST_F(Umbrafold, ReportsReachOnlyTheirOwnRender)
{
    install("Ex", ", reports: [0.5, 1.2]");
    LayerImageUmbrafold first(1), second(2);
    std::shared_ptr<Image> w1 = solid(4, 4, 3, {0, 0, 0}), w2 = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;
    ASSERT_EQ(start(first, w1, steps), 3);
    ASSERT_EQ(start(second, w2, steps), 3);
    // Each started layer gets its own id.
    EXPECT_NE(first.m_iRendererID, second.m_iRendererID);

    const int abandoned = first.m_iRendererID;
    first.stopRendering();
    EXPECT_EQ(LayerImageUmbrafold::getLayer(abandoned), nullptr);
    EXPECT_EQ(LayerImageUmbrafold::getLayer(second.m_iRendererID), &second);
    // The first pump carries 0.5 to both renders; the stopped one no longer reaches its layer.
    EXPECT_EQ(rubyInteger("UmbrafoldEx.pump"), 1);  // the abandoned render is told false and dropped
    EXPECT_EQ(first.m_iStepsReached, 0);
    EXPECT_EQ(second.m_iStepsReached, 15);
    EXPECT_EQ(rubyInteger("UmbrafoldEx.pump"), 0);
    // 1.2 × 30 = 36 steps, past 30, and still counts as complete.
    EXPECT_EQ(second.m_iStepsReached, 36);  // 1.2 completes as well
    steps = 30;
    EXPECT_EQ(second.process(w2, 1, steps), 1) << second.m_error;

    // An id that is not registered is answered false, both directly and through the Ruby callback.
    EXPECT_FALSE(first.progressCallback(0.5f, 12345));
    EXPECT_EQ(rubyText("InkwaveEx.AOProgressCallback(0.5, 12345).to_s"), "false");
}

TEST_F(Umbrafold, TemporaryFilesAreRemoved)
{
    install("Ex", ", reports: [1.0]");
    fs::path firstFile, secondFile;
    {
        LayerImageUmbrafold layer(1);
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        int steps = 0;
        ASSERT_EQ(start(layer, work, steps), 3);
        firstFile = fs::u8path(layer.m_outputFileName);
        // The add-on writes the file, the layer is asked again before loading it.
        ruby("UmbrafoldEx.pump");
        ASSERT_TRUE(fs::exists(firstFile));
        ASSERT_EQ(start(layer, work, steps), 3);  // replaced by a new render
        EXPECT_FALSE(fs::exists(firstFile));
        secondFile = fs::u8path(layer.m_outputFileName);
        ruby("UmbrafoldEx.pump");
        ASSERT_TRUE(fs::exists(secondFile));
    }
    // The layer's destructor removes its result file.
    EXPECT_FALSE(fs::exists(secondFile));  // the layer went away
}

TEST_F(Umbrafold, DestroyedLayerIsNotReported)
{
    install("Ex", ", reports: [0.5]");
    int id = -1;
    {
        LayerImageUmbrafold layer(1);
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        int steps = 0;
        ASSERT_EQ(start(layer, work, steps), 3);
        id = layer.m_iRendererID;
    }
    EXPECT_EQ(LayerImageUmbrafold::getLayer(id), nullptr);
    EXPECT_EQ(rubyInteger("UmbrafoldEx.pump"), 0);
}

TEST_F(Umbrafold, RunsThroughTheProcessor)
{
    install("Ex", ", reports: [0.5, 1.0]");
    // The fixed view is 8 by 6 while this test runs.
    testsupport::HostViewInUse view(std::make_shared<testsupport::HostFixedView>(8, 6, 90));
    auto stack = std::make_shared<LayerStack>();
    LayerProcessor processor;
    // The resolution is updated before each doWork, as the processor needs it for every pass.
    auto draw = [&]() {
        processor.updateGLResolution();
        return processor.doWork();
    };

    std::shared_ptr<Layer> layer = stack->appendLayer(20);
    auto* ao = static_cast<LayerImageUmbrafold*>(layer.get());
    processor.updateGLResolution();
    processor.start(stack, ParameterMap());
    // While the render runs, doWork answers WaitingForHost.
    EXPECT_EQ(draw(), WaitingForHost);
    EXPECT_TRUE(processor.AORunning());
    const int id = ao->m_iRendererID;
    EXPECT_EQ(draw(), WaitingForHost);  // no report yet
    ruby("UmbrafoldEx.pump");
    EXPECT_EQ(ao->m_iStepsReached, 15);
    ruby("UmbrafoldEx.pump");
    const int state = draw();
    // After the 1.0 report the next pass ends the render, and the processor moves on to restoring
    // or finishes.
    EXPECT_TRUE(state == Restoring || state == Finished) << state << " " << ao->m_error;
    EXPECT_FALSE(processor.AORunning());
    EXPECT_EQ(LayerImageUmbrafold::getLayer(id), nullptr);
    EXPECT_TRUE(ao->m_renderedImage);

    // Stopping the stack's renders forgets the one in progress.
    stack->clearCache();
    processor.updateGLResolution();
    processor.start(stack, ParameterMap());
    EXPECT_EQ(draw(), WaitingForHost);
    const int second = ao->m_iRendererID;
    EXPECT_NE(second, id);
    // Stopping clears the layer's id and unregisters it.
    processor.stopAO();
    EXPECT_EQ(ao->m_iRendererID, -1);
    EXPECT_EQ(LayerImageUmbrafold::getLayer(second), nullptr);
}
