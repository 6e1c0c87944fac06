// Saved pictures (Save image, batch outputs, sequence frames) and thumbnail
// copies: a write that cannot finish leaves the old file byte for byte, and
// no file at all where there was none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "FakeHostView.h"
#include "engine/InstalledImages.h"
#include "engine/PngWriter.h"
#include "support/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace inkwave {
namespace {

// Noise does not compress: every format's file is far above the limit.
wxImage noise(int width, int height)
{
    wxImage picture(width, height);
    // A fixed seed gives the same noise on every call.
    std::mt19937 random(7);
    unsigned char* p = picture.GetData();
    for (int i = 0; i < width * height * 3; ++i) p[i] = static_cast<unsigned char>(random());
    return picture;
}

std::string content(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder's entry count shows any temporary file that a save left behind.
size_t entries(const fs::path& folder) { return std::vector<fs::path>(fs::directory_iterator(folder), {}).size(); }

class PictureSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent runs apart, and the removal clears a folder
        // left by an earlier run.
        m_dir = fs::temp_directory_path() / ("inkwave-picture-save-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

struct Saver {
    const char* name;
    const char* file;
    // A saver returns whether the picture was written and puts the failure text in its last
    // argument.
    std::function<bool(const wxImage&, const std::string&, std::string&)> save;
};

const Saver kSavers[] = {
    {"savePictureFile PNG", "out.png", savePictureFile},
    {"savePictureFile BMP", "out.bmp", savePictureFile},
    {"savePictureFile JPEG", "out.jpg", savePictureFile},
    {"savePictureFile TIFF", "out.tiff", savePictureFile},
    {"savePngFile", "frame000001.png", savePngFile},
};

TEST_F(PictureSaveTest, AWriteThatCannotFinishLeavesTheOldFileOrNone)
{
    const wxImage picture = noise(256, 256);
    const std::string old(1501, 'o');
    for (const Saver& s : kSavers) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (existed ? ", over a file" : ", no file before"));
            const fs::path file = m_dir / s.file;
            // The file left by the previous case is removed, so the no-file case starts empty.
            fs::remove(file);
            if (existed) std::ofstream(file, std::ios::binary) << old;
            std::string reason;
            bool saved = true;
            {
                // The limit lasts only for this block, so the checks below and the next case can
                // write freely.
                test_support::FileSizeLimit full(4096);
                saved = s.save(picture, file.string(), reason);
            }
            EXPECT_FALSE(saved);
            // The reason carries the system's error text for a write past the limit.
            EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
            EXPECT_EQ(fs::exists(file), existed);
            if (existed) {
                EXPECT_EQ(content(file), old);
            }
            // Only the old file, or nothing, may remain in the folder.
            EXPECT_EQ(entries(m_dir), existed ? 1u : 0u) << "no temporary left";
        }
    }
}

TEST_F(PictureSaveTest, ASavedPictureReplacesTheFileAndKeepsItsMode)
{
    const wxImage picture = noise(64, 48);
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.name);
        const fs::path file = m_dir / s.file;
        std::ofstream(file, std::ios::binary) << "old";
        // A mode other than the usual default shows whether the replacing file takes over the old
        // file's mode.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        std::string reason;
        ASSERT_TRUE(s.save(picture, file.string(), reason)) << reason;
        wxImage back;
        ASSERT_TRUE(back.LoadFile(file.string()));
        EXPECT_EQ(back.GetWidth(), 64);
        EXPECT_EQ(back.GetHeight(), 48);
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask 07777 keeps the permission and special bits and drops the file type.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        fs::remove(file);
        EXPECT_EQ(entries(m_dir), 0u);
    }
    // No folder, no format: a clear failure, and nothing written.
    std::string reason;
    // The parent folder does not exist, so the reason gives the system's error for the missing
    // path.
    EXPECT_FALSE(savePictureFile(picture, (m_dir / "gone" / "a.png").string(), reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    // An unknown extension fails too; its reason is not checked.
    EXPECT_FALSE(savePictureFile(picture, (m_dir / "a.unknown").string(), reason));
    EXPECT_EQ(entries(m_dir), 0u);
}

TEST_F(PictureSaveTest, AThumbnailCopyThatCannotBeWrittenIsMadeAgainNextTime)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "bitmaps need a display";
    auto view = std::make_shared<test::FakeHostView>(4, 4);
    // Thumbnail copies go into a Thumbnails folder inside the host view's temporary folder.
    view->m_temporaryFolder = m_dir.string();
    setHostView(view);
    const fs::path source = m_dir / "photo.png";
    ASSERT_TRUE(noise(400, 300).SaveFile(source.string(), wxBITMAP_TYPE_PNG));
    const fs::path thumbnails = m_dir / "Thumbnails";
    wxBitmap bitmap;
    {
        test_support::FileSizeLimit full(4096);
        EXPECT_FALSE(getImageThumbnail(source, 96, 64, bitmap));
    }
    EXPECT_FALSE(bitmap.IsOk());
    EXPECT_EQ(entries(thumbnails), 0u) << "no cut copy is kept";
    // Without the limit the same call succeeds, so the earlier failure was not remembered as a
    // result.
    ASSERT_TRUE(getImageThumbnail(source, 96, 64, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 96);
    EXPECT_EQ(bitmap.GetHeight(), 64);
    EXPECT_EQ(entries(thumbnails), 1u);
    setHostView(nullptr);
}

}  // namespace
}  // namespace inkwave
