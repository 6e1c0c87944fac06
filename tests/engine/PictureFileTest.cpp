// Pictures from outside: their declared size is read from the header of every
// format the toolkit reads, a picture larger than the bound is refused before
// it is decoded (with a log line), and made thumbnails serve while the file is
// unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "FakeHostView.h"
#include "engine/InstalledImages.h"
#include "engine/PictureCache.h"
#include "engine/PictureFile.h"
#include "support/BlankPng.h"
#include "support/PeakResident.h"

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

    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    fs::path m_root;
    std::shared_ptr<test::FakeHostView> m_view;
};

// Little-endian fields.
std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// LZW data blocks of `pixels` pixels of colour 0 (minimum code size 2): each
// code stands for a run one longer than the one before, so that a large
// picture takes a few kilobytes.
std::string constantLzw(long long pixels)
{
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](unsigned code, int width) {
        bits |= code << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8) bytes += char(bits & 0xFF);
    };
    int width = 3;
    unsigned next = 6;
    long long run = 1;
    put(4, width);  // clear
    for (long long left = pixels; left > 0;) {
        const long long n = std::min(run, left);
        put(n == 1 ? 0 : unsigned(6 + n - 2), width);
        left -= n;
        if (next < 4096) {
            ++next;
            if (next > (1u << width) && width < 12) ++width;
            run = n + 1;
        } else {
            put(4, width);
            width = 3, next = 6, run = 1;
        }
    }
    put(5, width);  // end
    if (count) bytes += char(bits & 0xFF);
    std::string blocks(1, char(2));
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const std::string part = bytes.substr(at, 255);
        blocks += char(part.size()) + part;
    }
    return blocks + '\0';
}

// A GIF of red frames of the given sizes (each at the corner of a screen of
// the first frame's size, or the given one).
std::string gifFrames(const std::vector<std::pair<unsigned, unsigned>>& frames, std::pair<unsigned, unsigned> screen = {})
{
    if (screen.first == 0) screen = frames[0];
    std::string gif = "GIF89a" + le16(screen.first) + le16(screen.second) + "\x81" + std::string(2, '\0');
    gif += std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12);
    for (const auto& f : frames)
        gif += "," + le16(0) + le16(0) + le16(f.first) + le16(f.second) + std::string(1, '\0') + constantLzw(1LL * f.first * f.second);
    return gif + ";";
}

// A TIFF whose first directory holds `entries` (tag, type, count, value),
// one grey byte a pixel in one uncompressed strip at offset 8.
std::string tiff(const std::vector<std::array<std::uint32_t, 4>>& entries)
{
    std::string t = "II*" + std::string(1, '\0') + le32(16) + std::string(8, '\x80') + le16(entries.size());
    for (const auto& e : entries) t += le16(e[0]) + le16(e[1]) + le32(e[2]) + le32(e[3]);
    return t + le32(0);
}

std::string tiffOf(unsigned width, unsigned height, const std::vector<std::array<std::uint32_t, 4>>& sizes)
{
    std::vector<std::array<std::uint32_t, 4>> entries = sizes;
    for (std::array<std::uint32_t, 4> e : std::vector<std::array<std::uint32_t, 4>>{
             {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 8}, {277, 3, 1, 1},
             {278, 3, 1, height}, {279, 4, 1, width * height}})
        entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    return tiff(entries);
}

// A TGA header (18 bytes): colour-mapped flag, kind, palette start, length
// and bits, origin, size and bits a pixel, rows top down.
std::string tgaHeader(int mapped, int kind, unsigned paletteStart, unsigned paletteLength, int paletteBits,
                      unsigned x0, unsigned y0, unsigned width, unsigned height, int bits)
{
    return std::string(1, '\0') + char(mapped) + char(kind) + le16(paletteStart) + le16(paletteLength) +
           char(paletteBits) + le16(x0) + le16(y0) + le16(width) + le16(height) + char(bits) + char(0x20);
}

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
        // A file of its own: a refusal is logged once for each version of a file.
        const std::string file = pngHeader("h" + std::to_string(&c - cases) + ".png", c.width, c.height);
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

// Files made to get past the size check, or to crash the toolkit's readers
// through it: each is refused, or decoded at exactly the size the check read,
// by every loader of pictures from outside.
TEST_F(PictureFileTest, HostileFilesAreRefusedOrDecodedAtTheSizeTheCheckRead)
{
    // An icon entry of 1x1 whose bitmap the icon reader refuses (3 bits a
    // pixel), in bytes that also read as a 4000x4000 TGA with a palette
    // length but no palette: "any" handed it on to the TGA reader, which
    // crashed on it.
    std::string icoTga = le16(0) + le16(1) + le16(1) + char(1) + char(1) + char(0) + char(0) + le16(0) + le16(4000) +
                         le32(0x20080FA0) + le32(22) + le32(40) + le32(1) + le32(2) + le16(1) + le16(3);
    icoTga.resize(126, '\0');
    // Colour 0 of 4, in a text picture of 64x48.
    std::string xpm = "/* XPM */\nstatic const char *const picture_xpm[] = {\n/* columns rows colors chars */\n"
                      "\"64 48 2 1 \",\n\". c #FF0000\",\n\"# c #0000FF\",\n/* pixels */\n";
    for (int y = 0; y < 48; ++y) xpm += "\"" + std::string(64, y < 24 ? '.' : '#') + "\",\n";
    xpm += "};\n";
    std::string manyComments;
    for (int i = 0; i < 300000; ++i) manyComments += "#\n";

    const struct Case {
        const char* name;
        std::string bytes;
        int readWidth, readHeight;  // what the check reads: -1 nothing
        bool decoded;               // else refused
    } cases[] = {
        {"ico-tga.ico", icoTga, 1, 1, false},
        // TGA pictures the TGA reader is first to recognise: no palette for
        // an indexed picture (it reads through a null palette), a palette
        // that does not start at 0 (written past its end), 16 bits a pixel
        // with no alpha in the palette (written through a null alpha plane).
        {"no-palette.tga", tgaHeader(0, 1, 1, 256, 24, 0, 0, 64, 64, 8) + std::string(64, '\0'), -1, -1, false},
        {"palette-start.tga", tgaHeader(1, 1, 200, 10, 24, 0, 0, 4, 4, 8) + std::string(300, '\1'), -1, -1, false},
        {"no-alpha.tga", tgaHeader(1, 1, 0, 2, 24, 0, 0, 4, 4, 16) + std::string(64, '\0'), -1, -1, false},
        // The origin comes off the size, as the TGA reader takes it.
        {"origin.tga", tgaHeader(0, 2, 0, 0, 0, 2, 1, 6, 4, 24) + std::string(36, '\7'), 4, 3, true},
        // Two pairs of numbers: the reader skips the magic number's line.
        {"two-lines.ppm", "P6 1 1\n9000 9000\n255\n" + std::string(60, '\0'), 9000, 9000, false},
        {"comments.ppm", "P6\n# made\n# twice\n3 2\n255\n" + std::string(18, '\x40'), 3, 2, true},
        {"max-zero.ppm", "P6\n2 2\n0\n" + std::string(12, '\1'), -1, -1, false},
        {"max-zero.pgm", "P5\n2 2\n0\n" + std::string(4, '\1'), -1, -1, false},
        {"many-comments.ppm", manyComments + "P6\n2 2\n255\n" + std::string(12, '\1'), -1, -1, false},
        // Width and height given twice: libtiff keeps the first pair.
        {"twice.tif", tiffOf(1, 1, {{256, 4, 1, 9000}, {257, 4, 1, 9000}, {256, 3, 1, 1}, {257, 3, 1, 1}}), -1, -1, false},
        {"plain.tif", tiffOf(2, 2, {{256, 3, 1, 2}, {257, 4, 1, 2}}), 2, 2, true},
        {"gif-frames.gif", gifFrames({{30, 20}, {30, 20}, {30, 20}}), 30, 20, true},
        // A 12-byte (core) bitmap header: wx 3.2 reads 32-bit sizes there too.
        {"core.bmp", "BM" + le32(14 + 12 + 24) + le32(0) + le32(26) + le32(12) + le16(2) + le16(2000) + le16(1) +
                         le16(24) + std::string(24, '\0'),
         2 + (2000 << 16), 1 + (24 << 16), false},
        {"picture.xpm", xpm, 64, 48, true},
        {"open-comment.xpm", "/* XPM */\nstatic char* a[] = {\n\"1 1 1 1\",\n\". c #000000\",\n\".\"\n/* };", -1, -1, false},
        {"quote.xpm", "/* XPM */\nstatic char* a[] = {\n\"1 1 1 1\",\n'.' \". c #000000\",\n\".\"};\n", -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.bytes);
        int w = -1, h = -1;
        EXPECT_EQ(readPictureSize(file, w, h), c.readWidth >= 0);
        if (c.readWidth >= 0) {
            EXPECT_EQ(wxSize(w, h), wxSize(c.readWidth, c.readHeight));
        }
        const wxSize expected = c.decoded ? wxSize(c.readWidth, c.readHeight) : wxSize();

        wxImage picture;
        EXPECT_EQ(loadPictureFile(file, picture), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(picture.GetSize(), expected);
        }
        const std::shared_ptr<const Image> layerPicture = PictureCache::load(file, -1, -1, false);
        EXPECT_EQ(layerPicture != nullptr, c.decoded);
        if (layerPicture) {
            EXPECT_EQ(wxSize(layerPicture->m_iWidth, layerPicture->m_iHeight), expected);
        }
        wxImage tile;
        EXPECT_EQ(pictureThumbnail(file, 256, 256, tile), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(tile.GetSize(), expected);
        }
    }
    wxImage picture;
    ASSERT_TRUE(loadPictureFile(path("picture.xpm"), picture));
    EXPECT_EQ(wxColour(picture.GetRed(5, 5), picture.GetGreen(5, 5), picture.GetBlue(5, 5)), *wxRED);
    EXPECT_EQ(wxColour(picture.GetRed(5, 40), picture.GetGreen(5, 40), picture.GetBlue(5, 40)), *wxBLUE);
    ASSERT_TRUE(loadPictureFile(path("gif-frames.gif"), picture));
    EXPECT_EQ(picture.GetRed(29, 19), 255);
}

// Frames after the first of an animated GIF are never decoded: a small first
// picture followed by large ones (each within the bound) costs what the small
// one does.
TEST_F(PictureFileTest, OnlyTheFirstPictureOfAGifIsDecoded)
{
    const std::string file =
        write("frames.gif", gifFrames({{64, 48}, {8192, 4096}, {8192, 4096}, {8192, 4096}}, {8192, 4096}));
    EXPECT_LT(fs::file_size(file), 1u << 20);
    const long before = test_support::peakResidentKb(true);
    wxImage picture;
    ASSERT_TRUE(loadPictureFile(file, picture));
    const long grown = test_support::peakResidentKb(false) - before;
    EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
    if (before > 0) {
        EXPECT_LT(grown, 24 * 1024) << "kB: three frames of 32 MB each were decoded";
    }
}

// A refused picture is logged once for each version of its file, however
// often a render asks for it.
TEST_F(PictureFileTest, ARefusedPictureIsLoggedOncePerVersionOfItsFile)
{
    const std::string file = pngHeader("huge.png", 20000, 20000);
    m_view->m_log.clear();
    for (int i = 0; i < 3; ++i) {
        PictureCache::prefetch(file);
        EXPECT_EQ(PictureCache::load(file, 320, 240, false), nullptr);
        wxImage picture;
        EXPECT_FALSE(loadPictureFile(file, picture));
    }
    EXPECT_EQ(m_view->m_log.size(), 1u);
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_EQ(PictureCache::load(file, 320, 240, false), nullptr);
    EXPECT_EQ(m_view->m_log.size(), 2u) << "a changed file is logged again";
}

// A version of a file the decoder failed on is not decoded again (wx's GIF
// reader keeps the frame of a failed decode): only a changed file is.
TEST_F(PictureFileTest, AFileTheDecoderFailedOnIsNotDecodedAgainUntilItChanges)
{
    const std::string good = gifFrames({{30, 20}});
    std::string bad = good;
    ASSERT_EQ(bad[35], 2) << "the first picture's code size";
    bad[35] = 0;
    const std::string file = write("bad.gif", bad);
    wxImage picture;
    EXPECT_FALSE(loadPictureFile(file, picture));
    // The same version (time and size) with other bytes: not read again.
    const auto modified = fs::last_write_time(file);
    write("bad.gif", good);
    fs::last_write_time(file, modified);
    EXPECT_FALSE(loadPictureFile(file, picture));
    EXPECT_EQ(PictureCache::load(file, -1, -1, false), nullptr);
    fs::last_write_time(file, modified + std::chrono::seconds(2));
    ASSERT_TRUE(loadPictureFile(file, picture));
    EXPECT_EQ(picture.GetSize(), wxSize(30, 20));
}
