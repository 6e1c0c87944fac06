// Scene and style helpers against the stand-in host's Ruby API, and the live
// host view the processor asks about scenes, styles and display options.
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>

#include "engine/HostView.h"
#include "host/Extension.h"
#include "host/PagesUtil.h"
#include "engine/InstalledStyles.h"
#include "host_test_support.h"

using namespace host_test;
namespace fs = std::filesystem;

namespace {

class SceneStyleUtilTest : public testing::Test
{
protected:
    void SetUp() override
    {
        load_standin_api();
        // Closing the models first is what lets the scene test expect no pages at all before it
        // adds any.
        eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; $m = StandinHost.new_model");
    }
};

TEST_F(SceneStyleUtilTest, SelectedPageIsFoundByIdentity)
{
    // With no scenes, the index is -1, and both ways of selecting a scene report false.
    EXPECT_EQ(inkwave::getSelectedPage(), -1) << "no scenes";
    EXPECT_FALSE(inkwave::selectPagesTime(1.0f));
    EXPECT_FALSE(inkwave::selectPage(0));
    eval("$a = $m.pages.add('A'); $b = $m.pages.add('B'); $c = $m.pages.add('C')");
    eval("$m.pages.selected_page = $b");
    // $b is the second of three pages added, so the selected index is 1. The live host view must
    // give the same answer as the free function.
    EXPECT_EQ(inkwave::getSelectedPage(), 1);
    EXPECT_EQ(inkwave::hostView().selectedPage(), 1);
    // Three scenes give valid indexes 0 to 2, so 3 is refused. A true result for 2 only means the
    // request was accepted; the test never checks the selection afterwards.
    EXPECT_FALSE(inkwave::selectPage(3));
    EXPECT_TRUE(inkwave::selectPage(2));  // happens later, from a host timer
}

TEST_F(SceneStyleUtilTest, LiveViewReadsStylesAndOptions)
{
    inkwave::HostView& view = inkwave::hostView();
    // DisplaySectionCuts is set to the integer 1, which Ruby treats as truthy. The view must still
    // report false for it.
    eval("$m.rendering_options['DisplaySketchAxes'] = true; $m.rendering_options['DisplaySectionCuts'] = 1");
    eval("$m.shadow_info['DisplayShadows'] = false");
    EXPECT_TRUE(view.displaying("DisplaySketchAxes"));
    EXPECT_FALSE(view.displaying("DisplaySectionCuts")) << "only Ruby true counts";
    EXPECT_FALSE(view.displayingShadows());
    const std::string selected = eval_string("$m.styles.selected_style.name");
    EXPECT_EQ(view.selectedStyle(), selected);
    EXPECT_EQ(view.styleIndex(selected), eval_int("$m.styles.to_a.index($m.styles.selected_style)"));
    // A name that matches no style gives -1, not an error.
    EXPECT_EQ(view.styleIndex("no such style"), -1);
}

// Swaps the extension singleton for a fresh Extension whose extension and temporary folders lie
// inside a temporary root. TearDown puts the previous instance back so later tests see it
// unchanged.
class StyleFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = SketchUpExtension::m_instance;
        SketchUpExtension::m_instance = std::make_shared<Extension>();
        SketchUpExtension::m_instance->m_extension_folder = (m_root.path() / "ext").string();
        SketchUpExtension::m_instance->m_tmp_folder = (m_root.path() / "tmp").string();
        // A directory named folder.style sits among the styles, so the listing cannot accept a
        // path by its extension alone.
        fs::create_directories(m_root.path() / "ext" / "styles" / "folder.style");
        fs::create_directories(m_root.path() / "tmp");
    }
    void TearDown() override { SketchUpExtension::m_instance = m_previous; }

    temp_folder_t m_root;
    std::shared_ptr<SketchUpExtension> m_previous;
};

TEST_F(StyleFilesTest, OnlyStyleFilesAreListed)
{
    const fs::path styles = inkwave::getInstalledStylesPath();
    // The installed styles path is the extension folder joined with "styles".
    EXPECT_EQ(styles, m_root.path() / "ext" / "styles");
    std::ofstream(styles / "Pencil.style") << "x";
    // Loud.STYLE, Pencil.jpg and the folder.style directory are all left out. Only Pencil.style is
    // listed, so the ".style" match is case sensitive.
    std::ofstream(styles / "Loud.STYLE") << "x";
    std::ofstream(styles / "Pencil.jpg") << "x";
    std::vector<fs::path> paths;
    inkwave::getInstalledStylesPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].filename(), "Pencil.style");
}

TEST_F(StyleFilesTest, StyleWithoutPictureHasNoThumbnail)
{
    const fs::path style = fs::path(inkwave::getInstalledStylesPath()) / "Bare.style";
    std::ofstream(style) << "x";
    wxBitmap bitmap;
    // The style file holds only "x", with no picture. The call returns false and writes no cached
    // PNG named stem_widthxheight under the temporary "Style Thumbnails" folder.
    EXPECT_FALSE(inkwave::getStyleThumbnail(style, 64, 48, bitmap));
    EXPECT_FALSE(fs::exists(m_root.path() / "tmp" / "Style Thumbnails" / "Bare_64x48.png"));
}

}  // namespace
