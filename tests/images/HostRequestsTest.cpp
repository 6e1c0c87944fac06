// The scene, transition, style and ambient-occlusion layers against a test
// view: every question they put to the host goes through the view, so a view
// that answers from plain fields drives them without any host at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/image.h>

#include "TestSupport.h"
#include "engine/HostView.h"
#include "engine/LayerProcessor.h"
#include "layers/images/LayerImageScene.h"
#include "layers/images/LayerImageSceneTransition.h"
#include "layers/images/LayerImageStyle.h"
#include "layers/images/LayerImageUmbrafold.h"

using namespace inkwave;
using testsupport::pixelAt;
using testsupport::solid;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

// A host with scenes, styles, folders and the add-on, all plain fields; the
// add-on's renders are recorded and paint a grey picture into their file.
class AnsweringView : public testsupport::FixedView {
public:
    // A 4 x 4 view; the third argument goes to FixedView unchanged.
    AnsweringView() : testsupport::FixedView(4, 4, 90) {}

    // A page starts after every earlier page's hold plus a one-second move. With holds 2, 3, 1,
    // page 1 starts at 3 and ends at 6 counting its own hold; page 2 starts at 7 and ends at 8.
    // Pages outside the holds give -1.
    float pageTime(int page, bool includeOwnDelay) override
    {
        if (page < 0 || page >= static_cast<int>(m_holds.size()))
            return -1.0f;
        float t = 0.0f;
        for (int i = 0; i < page; ++i) t += m_holds[i] + 1.0f;  // hold, then a 1 s move
        return includeOwnDelay ? t + m_holds[page] : t;
    }
    // Scenes are counted from 1: scene 1 has style 1, scene 2 has style 3, and scene 3 has style
    // -1. Any other scene also gives -1.
    int sceneStyleIndex(int scene) override
    {
        return scene >= 1 && scene <= static_cast<int>(m_sceneStyles.size()) ? m_sceneStyles[scene - 1] : -1;
    }
    // Reports no folder while m_resources is empty, leaving the caller's folder as it was.
    bool resourceFolder(std::string& folder) override
    {
        if (m_resources.empty())
            return false;
        folder = m_resources;
        return true;
    }
    std::string extensionFolder() override { return m_extension; }

    // A negative edition means the add-on is absent. The module name is filled in only otherwise.
    int aoEdition(std::string& moduleName) override
    {
        if (m_edition >= 0)
            moduleName = "UmbrafoldTest";
        return m_edition;
    }
    bool aoOffersPresets(const std::string&) override { return m_offersPresets; }
    // Appends to the given list rather than replacing it, and fails whenever presets are switched
    // off.
    bool aoPresets(const std::string&, std::vector<std::string>& presets) override
    {
        if (!m_offersPresets)
            return false;
        presets.insert(presets.end(), m_presets.begin(), m_presets.end());
        return true;
    }
    std::vector<std::string> aoRenderModes() override { return {"Black and White", "Colored"}; }
    std::vector<std::string> aoQualities() override { return {"Low", "High"}; }
    // Records each request, then writes a picture of the requested size filled with 200 into the
    // output file. It saves PNG for a .png name and BMP otherwise, and the layer later reads the
    // file back. started gets m_answer and the return value is m_answerIsNumber, so a test can
    // make the start fail in either way.
    bool aoRenderStart(const std::string& moduleName, const std::string& outputFile, const AORenderOptions& options,
                       int rendererId, long long& started) override
    {
        m_renders.push_back({moduleName, outputFile, options, rendererId});
        wxImage picture(options.width, options.height, false);
        std::fill(picture.GetData(), picture.GetData() + options.width * options.height * 3, 200);
        picture.SaveFile(wxString::FromUTF8(outputFile.c_str()),
                         fs::u8path(outputFile).extension() == ".png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_BMP);
        started = m_answer;
        return m_answerIsNumber;
    }

    // One recorded render request, as the layer sent it.
    struct Render {
        std::string moduleName, file;
        AORenderOptions options;
        int rendererId;
    };

    // The hold of each page in seconds; there are three pages.
    std::vector<float> m_holds{2.0f, 3.0f, 1.0f};
    std::vector<int> m_sceneStyles{1, 3, -1};
    std::string m_resources, m_extension;
    int m_edition = -1;
    bool m_offersPresets = true;
    std::vector<std::string> m_presets{"/presets/Soft.prs"};
    // The value aoRenderStart puts in started.
    long long m_answer = 0;
    bool m_answerIsNumber = true;
    std::vector<Render> m_renders;
};

// Each test gets its own view. SetUp puts it in use through HostViewInUse, which is held until the
// fixture is destroyed.
class HostRequests : public testing::Test {
protected:
    void SetUp() override { m_viewInUse.emplace(m_view); }

    std::shared_ptr<AnsweringView> m_view = std::make_shared<AnsweringView>();
    std::optional<testsupport::HostViewInUse> m_viewInUse;
};

// With scene 2, the frame time is the end of page 1: holds 2 and 3 plus one move, which gives 6.
TEST_F(HostRequests, SceneTakesItsTimeFromTheView)
{
    LayerImageScene layer(1);
    layer.m_parameters["scene"] = 2;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    // Step 0 gives 3, and step 1 finishes with 1 after painting the working image.
    EXPECT_EQ(layer.process(work, 0), 3);
    EXPECT_FLOAT_EQ(layer.m_fFrameTime, 6.0f);  // 2 + 1 + 3
    EXPECT_EQ(layer.process(work, 1), 1) << layer.m_error;
    EXPECT_EQ(pixelAt(*work, 3, 3), (Bytes{45, 45, 45}));

    // Scene 4 has no page, so pageTime gives -1 and the layer fails with its message.
    layer.m_parameters["scene"] = 4;
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to get scene");
}

// The transition moves from scene 1 to scene 2 over steps. With style_mix_mode "blend", each step
// reports a style.
TEST_F(HostRequests, TransitionBlendsTheScenesStylesFromTheView)
{
    LayerImageSceneTransition layer(1);
    layer.m_parameters["scene_1"] = 1;
    layer.m_parameters["scene_2"] = 2;
    layer.m_parameters["steps"] = 2;
    layer.m_parameters["style_mix_mode"] = std::string("blend");
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    std::vector<int> styles;
    std::vector<float> times;
    int r = 3;
    // Steps run while the layer answers 3, with 20 as an upper bound.
    for (int step = 0; r == 3 && step < 20; ++step) {
        r = layer.process(work, step);
        styles.push_back(layer.m_iStyle);
        times.push_back(layer.m_fFrameTime);
    }
    EXPECT_EQ(r, 1) << layer.m_error;
    // Scene 1 starts at 2 (its hold), scene 2 is reached at 3; odd steps show scene 2's style.
    EXPECT_EQ(styles, (std::vector<int>{1, 3, 1, 3, 1, 3, -1}));
    EXPECT_FLOAT_EQ(times.front(), 2.0f);
    EXPECT_FLOAT_EQ(times.back(), 3.0f);

    // Scene 7 is out of range, so the transition cannot be built.
    layer.m_parameters["scene_2"] = 7;
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to get scene transition");
}

TEST_F(HostRequests, StyleFoldersComeFromTheView)
{
    fs::path folder("kept");
    // Without a resource folder, the path is left as "kept".
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder.string(), "kept") << "no resource folder: no styles folder";
    m_view->m_resources = "C:\\Program Files\\SU\\Resources\\de\\";
    // The resource path, with its backslashes and language folder, becomes the sibling Styles
    // folder written with forward slashes.
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder.string(), "C:/Program Files/SU/Styles");

    // A bare file name is looked for beside the model, then among the installed styles.
    testsupport::TempFolder root("host-requests-style");
    fs::create_directories(root.path() / "model");
    fs::create_directories(root.path() / "ext" / "styles");
    std::ofstream(root.path() / "ext" / "styles" / "Installed.style") << "x";
    std::ofstream(root.path() / "model" / "Beside.style") << "x";
    // The view's model folder and extension folder point into the temporary tree, and the
    // extension's styles folder holds the installed file.
    m_view->m_modelFolder = (root.path() / "model").string();
    m_view->m_extension = (root.path() / "ext").string();
    LayerImageStyle layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    const std::pair<const char*, fs::path> cases[] = {
        {"Beside.style", root.path() / "model" / "Beside.style"},
        {"Installed.style", root.path() / "ext" / "styles" / "Installed.style"},
    };
    for (const auto& c : cases) {
        layer.m_parameters["style_file_name"] = std::string(c.first);
        // A style that is found gives 3 and sets m_styleFile to the full path.
        EXPECT_EQ(layer.process(work, 0), 3) << c.first << ": " << layer.m_error;
        EXPECT_EQ(fs::path(layer.m_styleFile), c.second);
    }
    // A name found in neither place fails with the name quoted.
    layer.m_parameters["style_file_name"] = std::string("Missing.style");
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to open \"Missing.style\"");
}

TEST_F(HostRequests, AmbientOcclusionWithoutTheAddOn)
{
    // m_edition stays -1 here, so aoEdition reports no add-on and no render is requested.
    LayerImageUmbrafold layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;
    EXPECT_EQ(layer.process(work, 0, steps), 2);
    EXPECT_EQ(layer.m_error, "Umbrafold not installed");
    EXPECT_TRUE(m_view->m_renders.empty());
}

TEST_F(HostRequests, AmbientOcclusionRendersThroughTheView)
{
    // Edition 2 is installed, and the render options must carry the layer's parameters.
    m_view->m_edition = 2;
    LayerImageUmbrafold layer(1);
    layer.m_parameters["opacity"] = 1.0f;
    layer.m_parameters["quality"] = std::string("High");
    layer.m_parameters["render_mode"] = std::string("Colored");
    layer.m_parameters["gain"] = 2.5f;
    std::shared_ptr<Image> work = solid(6, 4, 3, {0, 0, 0});
    int steps = 0;
    // The render starts in step 0, which answers 3 and sets steps to 1.
    ASSERT_EQ(layer.process(work, 0, steps), 3) << layer.m_error;
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(m_view->m_renders.size(), 1u);
    const AnsweringView::Render& render = m_view->m_renders[0];
    EXPECT_EQ(render.moduleName, "UmbrafoldTest");
    EXPECT_EQ(render.file, layer.m_outputFileName);
    EXPECT_EQ(render.rendererId, layer.m_iRendererID);
    EXPECT_EQ(render.options.width, 6);
    EXPECT_EQ(render.options.height, 4);
    EXPECT_TRUE(render.options.preset.empty());
    EXPECT_TRUE(render.options.parameters) << "preset none sends the layer's own settings";
    // Mode and quality are indices into aoRenderModes and aoQualities: "Colored" is 1 and "High"
    // is 1.
    EXPECT_EQ(render.options.renderMode, 1);
    EXPECT_EQ(render.options.quality, 1);
    EXPECT_FLOAT_EQ(render.options.gain, 2.5f);

    // The processor passes the add-on's reports on by renderer id.
    LayerProcessor processor;
    // A progress report for an unknown renderer id is refused; the one started here is accepted.
    EXPECT_FALSE(processor.AOProgressCallback(1.0, render.rendererId + 1000));
    EXPECT_TRUE(processor.AOProgressCallback(1.0, render.rendererId));
    steps = 0;
    // Step 1 reads the grey picture the view wrote, paints the working image with it and removes
    // the file.
    EXPECT_EQ(layer.process(work, 1, steps), 1) << layer.m_error;
    EXPECT_EQ(pixelAt(*work, 2, 2), (Bytes{200, 200, 200}));
    EXPECT_FALSE(fs::exists(fs::u8path(render.file)));
}

TEST_F(HostRequests, AmbientOcclusionPresetsAndRefusals)
{
    // Edition 0 still counts as installed, and the module name is given.
    m_view->m_edition = 0;
    LayerImageUmbrafold layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    int steps = 0;

    // A preset alone: only the preset is sent; the lite edition always gets mode 0.
    layer.m_parameters["preset"] = std::string("/presets/Soft.prs");
    ASSERT_EQ(layer.process(work, 0, steps), 3) << layer.m_error;
    EXPECT_EQ(m_view->m_renders.back().options.preset, "/presets/Soft.prs");
    EXPECT_FALSE(m_view->m_renders.back().options.parameters);
    // Overriding the preset sends the layer's parameters as well, but the render mode stays 0 at
    // edition 0.
    layer.m_parameters["override_preset_parameters"] = true;
    ASSERT_EQ(layer.process(work, 0, steps), 3) << layer.m_error;
    EXPECT_TRUE(m_view->m_renders.back().options.parameters);
    EXPECT_EQ(m_view->m_renders.back().options.renderMode, 0);

    // When presets are not offered, asking for one fails before any render.
    m_view->m_offersPresets = false;
    EXPECT_EQ(layer.process(work, 0, steps), 2);
    EXPECT_EQ(layer.m_error, "Umbrafold 2.0 or higher is required to use presets");

    layer.m_parameters["preset"] = std::string("none");
    const struct {
        bool number;
        long long answer;
        const char* error;
    } refusals[] = {{false, 0, "Unable to run Umbrafold 3"}, {true, -1, "Unable to run Umbrafold 4"}};
    // Two refusals: a false return, and a true return with -1 in started. Each gives its own
    // message.
    for (const auto& r : refusals) {
        m_view->m_answerIsNumber = r.number;
        m_view->m_answer = r.answer;
        EXPECT_EQ(layer.process(work, 0, steps), 2);
        EXPECT_EQ(layer.m_error, r.error);
    }
}

}  // namespace
