// Pictures from outside: their declared size is read from the header of every
// format the toolkit reads, a picture larger than the bound is refused before
// it is decoded (with a log line), and made thumbnails serve while the file is
// unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "FakeHostView.h"
#include "engine/InstalledImages.h"
#include "engine/PictureCache.h"
#include "engine/PictureFile.h"
#include "support/BlankPng.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

class PictureFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("inkwave-picture-file-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "tmp");
        m_view = std::make_shared<test::FakeHostView>(4, 4);
        m_view->m_temporaryFolder = (m_root / "tmp").string();
        setHostView(m_view);
        PictureCache::clear();
        clearPictureThumbnails();
    }
    void TearDown() override
    {
        setHostView(nullptr);
        clearPictureThumbnails();
        fs::remove_all(m_root);
    }
    std::string path(const std::string& name) const { return (m_root / name).string(); }

    // A PNG signature and header declaring width x height, and nothing else.
    std::string pngHeader(const std::string& name, unsigned width, unsigned height) const
    {
        const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       (unsigned char)(width >> 24), (unsigned char)(width >> 16),
                                       (unsigned char)(width >> 8), (unsigned char)width,
                                       (unsigned char)(height >> 24), (unsigned char)(height >> 16),
                                       (unsigned char)(height >> 8), (unsigned char)height, 8, 2, 0, 0, 0};
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return path(name);
    }

    fs::path m_root;
    std::shared_ptr<test::FakeHostView> m_view;
};

}  // namespace

TEST_F(PictureFileTest, EveryFormatTheToolkitReadsDeclaresItsSize)
{
    wxImage picture(37, 23);
    picture.SetRGB(wxRect(0, 0, 37, 23), 10, 200, 30);
    const struct {
        const char* name;
        wxBitmapType type;
    } formats[] = {{"a.png", wxBITMAP_TYPE_PNG}, {"a.jpg", wxBITMAP_TYPE_JPEG}, {"a.bmp", wxBITMAP_TYPE_BMP},
                   {"a.tif", wxBITMAP_TYPE_TIFF}, {"a.pcx", wxBITMAP_TYPE_PCX},
                   {"a.pnm", wxBITMAP_TYPE_PNM},  {"a.tga", wxBITMAP_TYPE_TGA},  {"a.ico", wxBITMAP_TYPE_ICO},
                   {"a.cur", wxBITMAP_TYPE_CUR}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(picture.SaveFile(path(f.name), f.type));
        int w = 0, h = 0;
        ASSERT_TRUE(readPictureSize(path(f.name), w, h));
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
        wxImage loaded;
        EXPECT_TRUE(loadPictureFile(path(f.name), loaded));
        EXPECT_EQ(loaded.GetSize(), wxSize(37, 23));
    }
    // GIF (which wx writes only from a palette): the first picture counts
    // where it reaches past the screen the file declares.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
                          "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43);
    std::ofstream(path("a.gif"), std::ios::binary) << gif;
    std::string wide = gif;
    wide[32] = '\x88';  // the picture's width: 0x1388 = 5000
    wide[33] = '\x13';
    std::ofstream(path("wide.gif"), std::ios::binary) << wide;
    int gw = 0, gh = 0;
    ASSERT_TRUE(readPictureSize(path("a.gif"), gw, gh));
    EXPECT_EQ(wxSize(gw, gh), wxSize(1, 1));
    ASSERT_TRUE(readPictureSize(path("wide.gif"), gw, gh));
    EXPECT_EQ(wxSize(gw, gh), wxSize(5000, 1));

    // No picture, an empty file, a cut header, a missing file: no size.
    std::ofstream(path("text.png")) << "not a picture";
    std::ofstream(path("empty.png")).close();
    std::ofstream(path("cut.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    int w = -5, h = -5;
    for (const char* name : {"text.png", "empty.png", "cut.jpg", "missing.png"})
        EXPECT_FALSE(readPictureSize(path(name), w, h)) << name;
    EXPECT_EQ(w, -5);
}

TEST_F(PictureFileTest, PicturesAboveTheBoundAreRefusedWithALogLine)
{
    const struct {
        unsigned width, height;
        bool allowed;
    } cases[] = {
        {8192, 8192, true},  {16384, 4096, true}, {8193, 8192, false},        {16385, 1, false},
        {1, 16385, false},   {0, 10, false},      {0xFFFFFFFFu, 2, false},    {100, 100, true},
    };
    for (const auto& c : cases) {
        const std::string file = pngHeader("h.png", c.width, c.height);
        m_view->m_log.clear();
        EXPECT_EQ(pictureFileAllowed(file), c.allowed) << c.width << "x" << c.height;
        EXPECT_EQ(m_view->m_log.size(), c.allowed ? 0u : 1u);
    }
}

// 16000 x 16000 declared in a small file: a picture layer or mask gets the
// normal "cannot load" (no picture) at once instead of decoding 768 MB.
TEST_F(PictureFileTest, ALayersPictureAboveTheBoundIsNotDecoded)
{
    const std::string big = path("big.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(big, 16000, 16000));
    EXPECT_LT(fs::file_size(big), 2u << 20);
    EXPECT_EQ(PictureCache::load(big, -1, -1, false), nullptr);
    EXPECT_EQ(PictureCache::load(big, 64, 64, true), nullptr);
    ASSERT_FALSE(m_view->m_log.empty());
    EXPECT_NE(m_view->m_log.back().find("16000x16000"), std::string::npos) << m_view->m_log.back();
    wxBitmap thumbnail;
    EXPECT_FALSE(getImageThumbnail(big, 96, 64, thumbnail));

    const std::string small = path("small.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(small, 300, 200));
    EXPECT_NE(PictureCache::load(small, -1, -1, false), nullptr);
}

TEST_F(PictureFileTest, ThumbnailsServeWhileTheFileIsUnchanged)
{
    const std::string file = path("t.png");
    wxImage picture(400, 100);
    picture.SetRGB(wxRect(0, 0, 400, 100), 200, 100, 50);
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
    wxImage thumbnail;
    ASSERT_TRUE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetSize(), wxSize(128, 32)) << "fits the box, proportions kept";
    EXPECT_EQ(pictureThumbnailCount(), 1u);

    // Same size and time, other bytes: the made thumbnail serves (nothing is
    // decoded: these bytes would not decode).
    const auto modified = fs::last_write_time(file);
    const auto bytes = fs::file_size(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
    fs::last_write_time(file, modified);
    ASSERT_TRUE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetRed(5, 5), 200);
    // A changed file is read again.
    fs::last_write_time(file, modified + std::chrono::seconds(2));
    EXPECT_FALSE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(pictureThumbnailCount(), 0u);

    // A small picture is kept at its size.
    wxImage tiny(20, 10);
    ASSERT_TRUE(tiny.SaveFile(path("tiny.png"), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(pictureThumbnail(path("tiny.png"), 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetSize(), wxSize(20, 10));
}
