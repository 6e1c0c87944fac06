// The style layer: the installed styles it offers, how it resolves the style
// file it asks the host for, and its two steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "images/TestSupport.h"
#include "engine/Layer.h"
#include "host/SketchUpExtension.h"
#include "engine/InstalledStyles.h"
#include "layers/images/LayerImageStyle.h"

using namespace inkwave;
using testsupport::pixelAt;
using testsupport::ruby;
using testsupport::solid;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

const std::string kLongName = "An extremely long style name that goes on and on";  // 49 characters

// Makes any missing parent folders first, so nested paths such as Styles/Sub/Nested.style can be
// written in one call; an existing file is overwritten.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "style";
}

// The extension object, for the host version the layer reads.
class TestExtension : public SketchUpExtension {
public:
    // Returns no model; these tests use the extension object only for the host version set in
    // SetUp.
    SketchUpExtensionModel* create_model() override { return nullptr; }
};

// The host as the style layer first sees it: version 15, and a Styles folder
// beside the resources, filled before the layer's list is built.
class StyleHost : public testing::Environment {
public:
    // Runs once, before any test, because the environment is global. notes.txt, Upper.STYLE and
    // outside.style are there to be left out of the listing, and the long name appears twice, with
    // and without a folder part.
    void SetUp() override
    {
        m_folder = std::make_unique<testsupport::TempFolder>("styles");
        const fs::path root = m_folder->path();
        touch(root / "Styles" / "Plain.style");
        touch(root / "Styles" / "Sub" / "Nested.style");
        touch(root / "Styles" / "Sub" / (kLongName + ".style"));
        touch(root / "Styles" / (kLongName + ".style"));
        touch(root / "Styles" / "notes.txt");
        touch(root / "Styles" / "Upper.STYLE");
        touch(root / "outside.style");
        fs::create_directories(root / "Resources" / "en-US");
        // Comes before the Ruby lines below, which write to the host's Sketchup module.
        testsupport::installFakeHost();
        // The trailing slash makes the resource path end in a separator; the layer goes from
        // Resources/en-US/ to the sibling Styles folder, as the first check of
        // StylesFolderFromTheResourcePath shows.
        ruby("Sketchup.resource_path = '" + (root / "Resources" / "en-US").string() + "/'");
        SketchUpExtension::m_instance = std::make_shared<TestExtension>();
        // Only the first version component is set.
        SketchUpExtension::m_instance->m_host_version[0] = 15;
        // Kept in statics so that tests can compare the layer's paths with the real temporary
        // folders.
        stylesFolder = root / "Styles";
        rootFolder = root;
    }
    void TearDown() override
    {
        // The extension is dropped before the temporary folder, and with it the style files, is
        // removed.
        SketchUpExtension::m_instance.reset();
        m_folder.reset();
    }

    static fs::path stylesFolder;
    static fs::path rootFolder;

private:
    std::unique_ptr<testsupport::TempFolder> m_folder;
};

fs::path StyleHost::stylesFolder;
fs::path StyleHost::rootFolder;

// Registering at static initialisation hands the environment to the test framework, which owns it;
// the variable only forces the call.
testing::Environment* const styleHost = testing::AddGlobalTestEnvironment(new StyleHost);

class StyleLayer : public testsupport::OnFakeHost {
protected:
    // The 200 is the grey that a capture yields in ListedStyleIsRequestedThenCapturedAndBlended,
    // where 200,200,200 is expected at opacity 1.
    StyleLayer() : OnFakeHost(4, 4, 200) {}
};

}  // namespace

TEST_F(StyleLayer, StylesFolderFromTheResourcePath)
{
    // Starts with a sentinel so the first check proves the folder was written.
    fs::path folder("unchanged");
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder, StyleHost::stylesFolder);

    ruby("@saved = Sketchup.resource_path; Sketchup.resource_path = 'C:\\\\Program Files\\\\SU\\\\Resources\\\\de'");
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder.string(), "C:/Program Files/SU/Styles");
    // With no resource path the argument is left as it was.
    ruby("Sketchup.resource_path = nil");
    folder = "kept";
    LayerImageStyle::getSUStylesFolder(folder);
    EXPECT_EQ(folder.string(), "kept");
    // Restores the path, since the environment's SetUp does not run again for later tests.
    ruby("Sketchup.resource_path = @saved");
}

TEST_F(StyleLayer, InstalledStylesAreOffered)
{
    LayerImageStyle layer(1);
    const std::vector<ParameterMap>& d = layer.getParameterDescriptors();
    std::vector<std::string> binds;
    for (const ParameterMap& p : d) binds.push_back(std::any_cast<std::string>(p.at("bind")));
    EXPECT_EQ(binds, (std::vector<std::string>{"name", "visible", "blend_mode", "opacity", "depth_as_mask",
                                               "invert_mask", "smooth_mask", "style_file_name", "default_style",
                                               "shadows", "axes", "guides", "section_cuts",
                                               "display_section_planes", "keep_after"}));
    // Index 8 is the default_style descriptor in the list just checked.
    auto choices = std::any_cast<LayerImageStyle::Choices>(d[8].at("choices"));
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices[0], (LayerImageStyle::Choices::value_type("None, use style file name", "none")));
    // A set ignores the order in which the folder is listed.
    std::set<std::pair<std::string, std::string>> found(choices.begin() + 1, choices.end());
    // Only files ending in lower-case .style under Styles are listed. Each label is the path
    // relative to Styles without the extension, and each value is that path with a leading slash.
    std::set<std::pair<std::string, std::string>> expected = {
        {"Plain", "/Plain.style"},
        {"Sub/Nested", "/Sub/Nested.style"},
        {kLongName, "/Sub/" + kLongName + ".style"},  // over 45: the first folder goes
        {kLongName, "/" + kLongName + ".style"},      // no folder: kept whole
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(layer.m_iType, 14);
    // Two steps: the first asks the host for the style, the second captures and blends.
    EXPECT_EQ(layer.getRequiredSteps(), 2);
}

TEST_F(StyleLayer, ListedStyleIsRequestedThenCapturedAndBlended)
{
    LayerImageStyle layer(1);
    layer.m_parameters["default_style"] = std::string("/Sub/Nested.style");
    layer.m_parameters["opacity"] = 1.0f;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    // Step 0 returns 3 and only records the full path; nothing is captured until step 1, which
    // returns 1, clears the request and puts the fake grey of 200 over black at opacity 1.
    EXPECT_EQ(layer.process(work, 0), 3) << layer.m_error;
    EXPECT_EQ(fs::path(layer.m_styleFile), StyleHost::stylesFolder / "Sub" / "Nested.style");
    EXPECT_EQ(m_view->m_captures, 0);
    EXPECT_EQ(layer.process(work, 1), 1) << layer.m_error;
    EXPECT_TRUE(layer.m_styleFile.empty());
    EXPECT_EQ(pixelAt(*work, 1, 1), (Bytes{200, 200, 200}));

    // A failed capture also withdraws the request.
    EXPECT_EQ(layer.process(work, 0), 3);
    // The fake view's capture now fails, so step 1 returns 2.
    m_view->m_fail = true;
    EXPECT_EQ(layer.process(work, 1), 2);
    EXPECT_EQ(layer.m_error, "Unable to get style");
    EXPECT_TRUE(layer.m_styleFile.empty());
}

TEST_F(StyleLayer, DefaultStyleOnlySelectsListedStyles)
{
    struct Case {
        // The message path shows how the value was joined: the leading slash is dropped, so
        // "/../outside.style" becomes Styles/../outside.style, and an empty value names the folder
        // itself.
        std::string value, messagePath;
    } cases[] = {
        {"/../outside.style", (StyleHost::stylesFolder / "../outside.style").string()},
        {"Plain.style", (StyleHost::stylesFolder / "Plain.style").string()},  // not the listed form
        {"/Gone.style", (StyleHost::stylesFolder / "Gone.style").string()},
        {"", StyleHost::stylesFolder.string()},
    };
    for (const Case& c : cases) {
        LayerImageStyle layer(1);
        layer.m_parameters["default_style"] = c.value;
        std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
        // Each value that is not a listed entry fails at step 0 with 2, and no request is left
        // behind.
        EXPECT_EQ(layer.process(work, 0), 2) << c.value;
        EXPECT_EQ(layer.m_error, "Unable to open \"" + c.messagePath + "\"") << c.value;
        EXPECT_TRUE(layer.m_styleFile.empty());
    }
}

TEST_F(StyleLayer, StyleFileNameIsLookedUpBesideTheModelThenInstalled)
{
    testsupport::TempFolder models("style-model");
    touch(models.path() / "Beside.style");
    touch(models.path() / "Case.STYLE");
    // Gives the model a folder, so a bare file name is looked for beside the model first.
    ruby("Sketchup.model.path = '" + (models.path() / "house.skp").string() + "'");

    LayerImageStyle layer(1);
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    layer.m_parameters["style_file_name"] = std::string("Beside.style");
    EXPECT_EQ(layer.process(work, 0), 3) << layer.m_error;
    EXPECT_EQ(fs::path(layer.m_styleFile), models.path() / "Beside.style");

    // Only the exact ending is looked up elsewhere.
    layer.m_parameters["style_file_name"] = std::string("Case.STYLE");
    // Case.STYLE exists beside the model, yet the upper-case ending is not looked for, and the
    // message names the bare value.
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to open \"Case.STYLE\"");

    // An absolute path is used as it is.
    const fs::path absolute = StyleHost::rootFolder / "outside.style";
    layer.m_parameters["style_file_name"] = absolute.string();
    EXPECT_EQ(layer.process(work, 0), 3);
    EXPECT_EQ(layer.m_styleFile, absolute.string());

    layer.m_parameters["style_file_name"] = std::string();
    // With no file name and no default style, step 0 fails with its own message.
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "No style defined");
}

TEST_F(StyleLayer, DisplayOptionsAndKeepAfter)
{
    LayerImageStyle layer(1);
    // An option with no value counts as off.
    EXPECT_FALSE(layer.getDisplayOption("shadows"));
    EXPECT_FALSE(layer.keepAfter());
    layer.m_parameters["shadows"] = true;
    layer.m_parameters["axes"] = 2;  // a number counts
    // A string does not count, even one that reads as yes.
    layer.m_parameters["guides"] = std::string("yes");
    layer.m_parameters["keep_after"] = true;
    EXPECT_TRUE(layer.getDisplayOption("shadows"));
    EXPECT_TRUE(layer.getDisplayOption("axes"));
    EXPECT_FALSE(layer.getDisplayOption("guides"));
    // An unknown key reads as off, not as an error.
    EXPECT_FALSE(layer.getDisplayOption("no_such_option"));
    EXPECT_TRUE(layer.keepAfter());
}
