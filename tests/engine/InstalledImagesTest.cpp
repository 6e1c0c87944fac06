/*
 * Checks that the installed-image and style lookups take their folders from the host view set with
 * setHostView, and that thumbnails are written under the host's temporary folder and read back
 * from there later. Each test gets a fresh tree under the system temp directory, named with the
 * process id so parallel runs do not share it. SetUp installs a fake host pointing at that tree's
 * ext and tmp folders, and TearDown unsets it before deleting the tree. The bitmap tests skip when
 * no DISPLAY is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "FakeHostView.h"
#include "engine/InstalledImages.h"
#include "engine/InstalledStyles.h"

namespace fs = std::filesystem;

namespace inkwave {
namespace {

class InstalledImagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("inkwave-installed-" + std::to_string(::getpid()));
        // Clears anything left by an earlier run that had the same process id.
        fs::remove_all(m_root);
        // A directory named like a picture, so the listing test shows folders are skipped even
        // when their name ends in .png.
        fs::create_directories(m_root / "ext" / "Images" / "folder.png");
        fs::create_directories(m_root / "tmp");
        m_view = std::make_shared<test::FakeHostView>(4, 4);
        m_view->m_extensionFolder = (m_root / "ext").string();
        m_view->m_temporaryFolder = (m_root / "tmp").string();
        setHostView(m_view);
    }
    void TearDown() override
    {
        // Unset the host first so nothing after this test sees folders that are about to be
        // deleted.
        setHostView(nullptr);
        fs::remove_all(m_root);
    }

    fs::path m_root;
    std::shared_ptr<test::FakeHostView> m_view;
};

TEST_F(InstalledImagesTest, FoldersComeFromTheHostView)
{
    EXPECT_EQ(getInstalledImagesPath(), m_root / "ext" / "Images");
    EXPECT_EQ(fs::u8path(getInstalledStylesPath()), m_root / "ext" / "styles");
    setHostView(nullptr);
    EXPECT_EQ(getInstalledImagesPath(), fs::path("Images")) << "no host: no extension folder";
    wxBitmap bitmap;
    EXPECT_FALSE(getImageThumbnail(m_root / "photo.png", 8, 8, bitmap)) << "no host: no temporary folder";
}

TEST_F(InstalledImagesTest, ListsFilesButNotFolders)
{
    std::ofstream(m_root / "ext" / "Images" / "paper.jpg") << "x";
    std::ofstream(m_root / "ext" / "Images" / "canvas.png") << "x";
    // The seeded "kept" entry shows the call appends rather than replaces; it plus the two files
    // gives 3, and the folder.png directory adds nothing.
    std::vector<fs::path> paths{"kept"};
    getInstalledImagesPaths(paths);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "kept");
    for (size_t i = 1; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].parent_path(), getInstalledImagesPath());
        EXPECT_NE(paths[i].filename(), "folder.png");
    }
}

TEST_F(InstalledImagesTest, ThumbnailIsMadeOnceAndThenTakenFromTheCache)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "bitmaps need a display";
    const fs::path source = m_root / "photo.png";
    wxImage picture(40, 20);
    ASSERT_TRUE(picture.SaveFile(source.string(), wxBITMAP_TYPE_PNG));
    wxBitmap bitmap;
    ASSERT_TRUE(getImageThumbnail(source, 96, 64, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 96);
    EXPECT_EQ(bitmap.GetHeight(), 64);
    EXPECT_TRUE(fs::exists(m_root / "tmp" / "Thumbnails" / "photo_96x64.png"));
    // With the source gone, the second call can only succeed from the cached photo_96x64.png; a
    // 32x32 request has no cached file, so it fails and leaves the bitmap not ok.
    fs::remove(source);
    wxBitmap again;
    EXPECT_TRUE(getImageThumbnail(source, 96, 64, again)) << "the cached thumbnail is used";
    wxBitmap missing;
    EXPECT_FALSE(getImageThumbnail(source, 32, 32, missing));
    EXPECT_FALSE(missing.IsOk());
}

TEST_F(InstalledImagesTest, StyleThumbnailIsMadeOnceFromThePictureBesideTheStyle)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "bitmaps need a display";
    const fs::path styles = fs::u8path(getInstalledStylesPath());
    fs::create_directories(styles);
    std::ofstream(styles / "Ink.style") << "x";
    wxBitmap bitmap;
    // A style with no picture beside it yields no thumbnail.
    EXPECT_FALSE(getStyleThumbnail(styles / "Ink.style", 64, 48, bitmap)) << "no picture yet";
    // PNG content under the style's ".jpg" name: pictures are read by their content.
    ASSERT_TRUE(wxImage(40, 20).SaveFile((styles / "Ink.jpg").string(), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(getStyleThumbnail(styles / "Ink.style", 64, 48, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 64);
    EXPECT_EQ(bitmap.GetHeight(), 48);
    EXPECT_TRUE(fs::exists(m_root / "tmp" / "Style Thumbnails" / "Ink_64x48.png"));
    fs::remove(styles / "Ink.jpg");
    wxBitmap again;
    EXPECT_TRUE(getStyleThumbnail(styles / "Ink.style", 64, 48, again)) << "the cached thumbnail is used";
    setHostView(nullptr);
    wxBitmap none;
    EXPECT_FALSE(getStyleThumbnail(styles / "Ink.style", 64, 48, none)) << "no host: no temporary folder";
    // Without a host, no relative Style Thumbnails folder is created in the current directory.
    EXPECT_FALSE(fs::exists(fs::u8path("Style Thumbnails"))) << "nothing is written beside the process";
}

}  // namespace
}  // namespace inkwave
