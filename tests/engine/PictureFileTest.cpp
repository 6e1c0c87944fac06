// Pictures from outside, read through the picture reader process: every
// format the toolkit writes is read back, a picture larger than the bound or
// a hostile file is refused with one log line and costs the host nothing, a
// reader that dies or runs out of its limits costs one picture, and made
// thumbnails serve while the file is unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "FakeHostView.h"
#include "ReaderProgram.h"
#include "engine/IdlePictureReaders.h"
#include "engine/InstalledImages.h"
#include "engine/PictureCache.h"
#include "engine/PictureFile.h"
#include "engine/PictureReader.h"
#include "engine/pictures/PictureReaderProtocol.h"
#include "support/BlankPng.h"
#include "support/Sanitized.h"
#include "support/WaitUntil.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

using test_support::waitUntil;

using test_support::kSanitized;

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

// A BigTIFF (64-bit offsets) of one grey strip whose directory declares
// width x height.
std::string bigTiff(std::uint32_t width, std::uint32_t height)
{
    auto le64 = [](std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); };
    const std::vector<std::array<std::uint32_t, 3>> entries = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                                               {259, 3, 1},     {262, 3, 1},      {273, 4, 8},
                                                               {277, 3, 1},     {278, 4, height}, {279, 4, 4}};
    std::string t = "II+" + std::string(1, '\0') + le16(8) + le16(0) + le64(16);
    t += le64(entries.size());
    for (const auto& e : entries) t += le16(e[0]) + le16(e[1]) + le64(1) + le64(e[2]);
    return t + le64(0);
}

// A bitmap of 4x4 with 8 or 4 bits a pixel, RLE-compressed with `data`.
std::string rleBmp(int bits, const std::string& data)
{
    const std::string palette = std::string("\0\0\0\0\xff\xff\xff\0", 8);
    const std::uint32_t offset = 14 + 40 + 8;
    return "BM" + le32(offset + data.size()) + le32(0) + le32(offset) + le32(40) + le32(4) + le32(4) + le16(1) +
           le16(bits) + le32(bits == 8 ? 1 : 2) + le32(data.size()) + le32(0) + le32(0) + le32(2) + le32(0) + palette +
           data;
}

// A one-entry icon holding `entry` (a PNG or a bitmap without its file
// header), and the directory's own claims about it.
std::string icon(const std::string& entry, int directoryWidth, int directoryBits)
{
    return le16(0) + le16(1) + le16(1) + char(directoryWidth) + char(directoryWidth) + char(0) + char(0) + le16(1) +
           le16(directoryBits) + le32(entry.size()) + le32(22) + entry;
}

// Does `change` until the file's change time moves (the system keeps it to
// a clock tick): a change within the tick of the one before keeps the time.
bool changeTimeMoves(const std::string& file, const std::function<void()>& change)
{
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) return false;
    bool statFailed = false;
    const bool moved = waitUntil([&] {
        change();
        struct stat after {};
        if (::stat(file.c_str(), &after) != 0) return statFailed = true;
        return after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
    });
    return moved && !statFailed;
}

// A field of a process's /proc/<pid>/status, in kB ("VmRSS"), or -1.
long statusKb(int pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The pages a process has faulted in without reading a disk so far, or -1.
long minorFaults(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; ++i) {
    }
    return std::stol(field);  // the tenth field
}

// A program on the search path, or empty.
std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}


}  // namespace

// What the toolkit writes is read back at its size and with its colours.
TEST_F(PictureFileTest, EveryFormatTheToolkitWritesIsReadBack)
{
    wxImage picture(37, 23);
    picture.SetRGB(wxRect(0, 0, 37, 23), 10, 200, 30);
    picture.SetRGB(wxRect(0, 0, 5, 3), 250, 20, 90);
    const struct {
        const char* name;
        wxBitmapType type;
        int tolerance;  // JPEG is lossy; the toolkit writes icons through a reduced palette
    } formats[] = {{"a.png", wxBITMAP_TYPE_PNG, 0}, {"a.jpg", wxBITMAP_TYPE_JPEG, 40}, {"a.bmp", wxBITMAP_TYPE_BMP, 0},
                   {"a.tif", wxBITMAP_TYPE_TIFF, 0}, {"a.pnm", wxBITMAP_TYPE_PNM, 0},  {"a.tga", wxBITMAP_TYPE_TGA, 0},
                   {"a.ico", wxBITMAP_TYPE_ICO, 2},  {"a.cur", wxBITMAP_TYPE_CUR, 2},  {"a.xpm", wxBITMAP_TYPE_XPM, 0}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(picture.SaveFile(path(f.name), f.type));
        wxImage loaded;
        ASSERT_TRUE(loadPictureFile(path(f.name), loaded));
        ASSERT_EQ(loaded.GetSize(), wxSize(37, 23));
        for (const wxPoint p : {wxPoint(1, 1), wxPoint(30, 20)}) {
            EXPECT_NEAR(loaded.GetRed(p.x, p.y), picture.GetRed(p.x, p.y), f.tolerance);
            EXPECT_NEAR(loaded.GetGreen(p.x, p.y), picture.GetGreen(p.x, p.y), f.tolerance);
            EXPECT_NEAR(loaded.GetBlue(p.x, p.y), picture.GetBlue(p.x, p.y), f.tolerance);
        }
        const std::shared_ptr<const Image> layerPicture = PictureCache::load(path(f.name), -1, -1, false);
        ASSERT_NE(layerPicture, nullptr);
        EXPECT_EQ(wxSize(layerPicture->m_iWidth, layerPicture->m_iHeight), wxSize(37, 23));
    }
    EXPECT_TRUE(m_view->m_log.empty());
    EXPECT_GE(idlePictureReaders(), 1u) << "a reader stays for the next picture";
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
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // A file of its own: a refusal is logged once for each version of a file.
        const std::string file = path("h" + std::to_string(&c - cases) + ".png");
        if (c.allowed) {
            ASSERT_TRUE(inkwave_test::writeBlankPng(file, c.width, c.height));
        } else {
            pngHeader("h" + std::to_string(&c - cases) + ".png", c.width, c.height);
        }
        m_view->m_log.clear();
        wxImage picture;
        EXPECT_EQ(loadPictureFile(file, picture), c.allowed);
        EXPECT_EQ(m_view->m_log.size(), c.allowed ? 0u : 1u);
        if (c.allowed) {
            EXPECT_EQ(picture.GetSize(), wxSize(c.width, c.height));
        }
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
    ASSERT_EQ(m_view->m_log.size(), 1u);
    EXPECT_NE(m_view->m_log.back().find(big), std::string::npos) << m_view->m_log.back();
    wxBitmap thumbnail;
    EXPECT_FALSE(getImageThumbnail(big, 96, 64, thumbnail));

    const std::string small = path("small.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(small, 300, 200));
    EXPECT_NE(PictureCache::load(small, -1, -1, false), nullptr);
}

TEST_F(PictureFileTest, ThumbnailsServeWhileTheSameFileIsAtTheName)
{
    const std::string file = path("t.bmp");
    wxImage picture(400, 100);
    picture.SetRGB(wxRect(0, 0, 400, 100), 200, 100, 50);
    ASSERT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_BMP));
    wxImage thumbnail;
    ASSERT_TRUE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetSize(), wxSize(128, 32)) << "fits the box, proportions kept";
    EXPECT_EQ(pictureThumbnailCount(), 1u);

    // Shown again: served, nothing is asked of the reader.
    const size_t asked = pictureReaderRequests();
    ASSERT_TRUE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetRed(5, 5), 200);
    EXPECT_EQ(pictureReaderRequests(), asked);

    // Another picture of the same size given the same modification time and
    // moved over the name (as a copy that keeps times leaves it): read anew.
    // (BMPs of one size have one byte size.)
    wxImage other(400, 100);
    other.SetRGB(wxRect(0, 0, 400, 100), 10, 20, 250);
    const std::string otherFile = path("other.bmp");
    ASSERT_TRUE(other.SaveFile(otherFile, wxBITMAP_TYPE_BMP));
    const auto modified = fs::last_write_time(file);
    ASSERT_EQ(fs::file_size(otherFile), fs::file_size(file));
    fs::last_write_time(otherFile, modified);
    fs::rename(otherFile, file);
    ASSERT_TRUE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetBlue(5, 5), 250);
    EXPECT_EQ(pictureThumbnailCount(), 1u);
    // Rewritten in place with bytes that do not decode, size and time kept:
    // read again, and refused.
    const auto bytes = fs::file_size(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
    fs::last_write_time(file, modified);
    EXPECT_FALSE(pictureThumbnail(file, 128, 96, thumbnail));
    EXPECT_EQ(pictureThumbnailCount(), 0u);

    // A small picture is kept at its size.
    wxImage tiny(20, 10);
    ASSERT_TRUE(tiny.SaveFile(path("tiny.png"), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(pictureThumbnail(path("tiny.png"), 128, 96, thumbnail));
    EXPECT_EQ(thumbnail.GetSize(), wxSize(20, 10));
}

// Files made to crash a decoder, to cost gigabytes or to hang the host: each
// is refused with a log line, or read within the bound, by every loader of
// pictures from outside (the picture layer's and the mask's cache, the
// preset browser's tiles); the reader itself never dies on them.
TEST_F(PictureFileTest, HostileFilesAreRefusedOrReadWithinTheBound)
{
    const std::string png1x1("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde", 33);
    std::string manyBlocks = "GIF89a" + le16(1) + le16(1) + "\x80" + std::string(2, '\0') + std::string("\0\0\0\xff\xff\xff", 6);
    manyBlocks.reserve(3100000);
    for (int i = 0; i < 1000000; ++i) manyBlocks += std::string("\x21\xfe\0", 3);
    manyBlocks += "," + le16(0) + le16(0) + le16(1) + le16(1) + std::string(1, '\0') + constantLzw(1) + ";";
    std::string pcx(128, '\0');
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 99, pcx[10] = 99, pcx[65] = 3;
    pcx += std::string(300, '\x55');

    const struct Case {
        const char* name;
        std::string bytes;
        int width, height;  // read at this size; 0: refused
    } cases[] = {
        // Absolute runs longer than the row, moves out of the picture, a run
        // past the end of the file.
        {"rle8-run.bmp", rleBmp(8, std::string("\0\xff", 2) + std::string(255, '\1') + std::string("\0\1", 2)), 0, 0},
        {"rle4-run.bmp", rleBmp(4, std::string("\0\xfe", 2) + std::string(127, '\x11') + std::string("\0\1", 2)), 0, 0},
        {"rle8-delta.bmp", rleBmp(8, std::string("\0\2\xff\xff\2\1\0\1", 8)), 0, 0},
        {"rle4-delta.bmp", rleBmp(4, std::string("\0\2\3\xf0\4\x11\0\1", 8)), 0, 0},
        {"rle8-cut.bmp", rleBmp(8, std::string("\0\xff\1\1", 4)), 0, 0},
        // A picture descriptor and then the end; LZW code sizes no GIF has.
        {"no-code-size.gif", "GIF89a" + le16(1) + le16(1) + std::string(3, '\0') + "," + std::string(4, '\0') + le16(1) + le16(1) + std::string(1, '\0'), 0, 0},
        {"code-size-23.gif", "GIF89a" + le16(1) + le16(1) + "\x80" + std::string(2, '\0') + std::string(6, '\0') + "," + std::string(4, '\0') + le16(1) + le16(1) + std::string(1, '\0') + "\x17\x01\x00\x00;", 0, 0},
        {"code-size-127.gif", "GIF89a" + le16(1) + le16(1) + "\x80" + std::string(2, '\0') + std::string(6, '\0') + "," + std::string(4, '\0') + le16(1) + le16(1) + std::string(1, '\0') + "\x7f\x01\x00\x00;", 0, 0},
        {"many-blocks.gif", manyBlocks, 1, 1},
        // An icon whose directory says 16x16 of 8 bits while its bitmap
        // declares 16000 x 16000 (twice as high, with its mask).
        {"disagree.ico", icon(le32(40) + le32(16000) + le32(32000) + le16(1) + le16(32) + std::string(24, '\0') + std::string(64, '\0'), 16, 8), 0, 0},
        {"width-0.cur", icon(le32(40) + le32(16000) + le32(32000) + le16(1) + le16(32) + std::string(24, '\0'), 0, 1), 0, 0},
        // A PNG in an icon whose text chunk claims 2 GB.
        {"text-chunk.ico", icon(png1x1 + std::string("\x7f\xff\xff\xfftEXt", 8) + "Comment", 1, 32), 0, 0},
        {"big.tif", bigTiff(30000, 30000), 0, 0},
        {"pcx.pcx", pcx, 0, 0},
        {"empty.png", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.bytes);
        m_view->m_log.clear();
        const wxSize expected(c.width, c.height);
        wxImage picture;
        EXPECT_EQ(loadPictureFile(file, picture), c.width > 0);
        if (c.width > 0) {
            EXPECT_EQ(picture.GetSize(), expected);
        }
        forgetPictureRefusals();
        const std::shared_ptr<const Image> layerPicture = PictureCache::load(file, -1, -1, false);
        EXPECT_EQ(layerPicture != nullptr, c.width > 0);
        if (layerPicture) {
            EXPECT_EQ(wxSize(layerPicture->m_iWidth, layerPicture->m_iHeight), expected);
        }
        forgetPictureRefusals();
        wxImage tile;
        EXPECT_EQ(pictureThumbnail(file, 256, 256, tile), c.width > 0);
        if (c.width > 0) {
            EXPECT_EQ(tile.GetSize(), expected);
        }
        // Refused by the reader with a reason: never by its death.
        for (const std::string& line : m_view->m_log) {
            EXPECT_EQ(line.find("picture reader"), std::string::npos) << line;
            EXPECT_NE(line.find(file), std::string::npos) << line;
        }
        EXPECT_EQ(m_view->m_log.size(), c.width > 0 ? 0u : 3u);
    }
}

// What is not a regular file is refused before it is read, without waiting:
// a FIFO nobody writes to, a folder, a device without end. A reader that
// waited for one would be ended at its time limit, and say so instead.
TEST_F(PictureFileTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    const std::string fifo = path("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(path("folder.png"));
    for (const std::string& file : {fifo, path("folder.png"), std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        m_view->m_log.clear();
        wxImage picture;
        EXPECT_FALSE(loadPictureFile(file, picture));
        ASSERT_FALSE(m_view->m_log.empty());
        ASSERT_NE(m_view->m_log.front().find("not a regular file"), std::string::npos) << m_view->m_log.front();
        EXPECT_EQ(PictureCache::load(file, 64, 64, false), nullptr);
    }
}

// A reader that dies, runs out of memory or runs for ever costs the one
// picture it was reading: the caller gets a refusal, and the next picture is
// read by a fresh reader.
TEST_F(PictureFileTest, AReaderThatFailsCostsOnePicture)
{
    const std::string good = path("good.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(good, 64, 48));
    const struct {
        ReaderRequest request;
        const char* reason;  // what the caller is told, in part
    } cases[] = {
        {ReaderRequest::TestAbort, "ended without an answer"},
        {ReaderRequest::TestSpin, "took too long"},
        {ReaderRequest::TestExhaustMemory, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string reason;
        // A short limit for the reader that runs for ever; the good picture
        // after it has the usual one.
        const double before = setPictureReaderTimeLimit(3);
        stopPictureReaders();
        resetPictureReaderCounts();
        EXPECT_FALSE(sendPictureReaderTestRequest(c.request, reason));
        setPictureReaderTimeLimit(before);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // Its own fault, or out of time: not asked of another reader.
        EXPECT_EQ(pictureReadersStarted(), 1u);
        wxImage picture;
        ASSERT_TRUE(loadPictureFile(good, picture));
        EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
        clearPictureThumbnails();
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

// A file whose content the decoder refused is not read again while it is
// the same file; any change to it, even one that keeps its time and size
// (a chmod, other bytes with the old time), reads it again.
TEST_F(PictureFileTest, AFileTheDecoderRefusedIsNotReadAgainUntilItChanges)
{
    const std::string good = gifFrames({{30, 20}});
    std::string bad = good;
    ASSERT_EQ(bad[35], 2) << "the first picture's code size";
    bad[35] = 0;
    const std::string file = write("bad.gif", bad);
    wxImage picture;
    EXPECT_FALSE(loadPictureFile(file, picture));
    size_t asked = pictureReaderRequests();
    EXPECT_FALSE(loadPictureFile(file, picture));
    EXPECT_EQ(PictureCache::load(file, -1, -1, false), nullptr);
    EXPECT_EQ(pictureReaderRequests(), asked) << "the same file is not read again";
    // A chmod changes its change time alone: read again, and refused again.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(changeTimeMoves(file, [&] { ::chmod(file.c_str(), before.st_mode & 07777); }));
    EXPECT_FALSE(loadPictureFile(file, picture));
    EXPECT_EQ(pictureReaderRequests(), asked + 1);
    asked = pictureReaderRequests();
    EXPECT_FALSE(loadPictureFile(file, picture));
    EXPECT_EQ(pictureReaderRequests(), asked);
    // Other bytes with the old time and size.
    const auto modified = fs::last_write_time(file);
    ASSERT_TRUE(changeTimeMoves(file, [&] {
        write("bad.gif", good);
        fs::last_write_time(file, modified);
    }));
    ASSERT_EQ(fs::file_size(file), bad.size());
    ASSERT_TRUE(loadPictureFile(file, picture));
    EXPECT_EQ(picture.GetSize(), wxSize(30, 20));
    EXPECT_EQ(m_view->m_log.size(), 2u) << "one line for each state of the file refused";
}

namespace {

// A script in `folder` that starts the picture reader as the unprivileged
// user nobody, for the superuser, whom no permission stops; empty, with the
// reason, where nobody cannot run the reader or read `readable` (a picture
// in that folder).
std::string readerAsNobody(const fs::path& folder, const std::string& readable, std::string& why)
{
    const std::string setpriv = programOnPath("setpriv");
    if (setpriv.empty()) {
        why = "no setpriv to start the reader as another user";
        return std::string();
    }
    const std::string asNobody = setpriv + " --reuid=65534 --regid=65534 --clear-groups ";
    const std::string script = (folder / "reader-as-nobody").string();
    std::ofstream(script) << "#!/bin/sh\nexec " << asNobody << "'" << pictureReaderPath() << "' \"$@\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // A reader without a request ends at once, answering nothing.
    const std::string probe = "'" + script + "' </dev/null >/dev/null && " + asNobody + "test -r '" + readable + "'";
    if (std::system(probe.c_str()) != 0) {
        why = "the user nobody cannot run the reader or read the test's pictures";
        return std::string();
    }
    return script;
}

}  // namespace

// A file that could not be read (not a regular file, over the size bound,
// not opened) says nothing of its content: it is tried again at every
// render, logged once for each state, and read as soon as the right file is
// back, with its old time and size. A file without read permission is
// opened by the superuser: for the superuser, its reader runs as nobody.
TEST_F(PictureFileTest, AFileThatCouldNotBeReadIsTriedAgainAndReadWhenItIsBack)
{
    const struct {
        const char* name;
        const char* reason;
        std::function<void(const std::string&)> makeBad;  // in the place of the file
        bool unprivileged;  // read by a reader without the superuser's rights
    } cases[] = {
        {"a pipe", "not a regular file", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         false},
        {"a link to a device", "not a regular file",
         [](const std::string& at) { fs::create_symlink("/dev/zero", at); }, false},
        {"a sparse file over the bound", "file too large",
         [](const std::string& at) {
             std::ofstream(at).put('x');
             fs::resize_file(at, (std::uintmax_t(512) << 20) + 1);
         },
         false},
        {"a file that cannot be opened", "cannot be opened",
         [](const std::string& at) {
             std::ofstream(at).put('x');
             ::chmod(at.c_str(), 0);
         },
         true},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->m_log.clear();
        const std::string file = path("picture.png"), kept = path("kept.png");
        ASSERT_TRUE(inkwave_test::writeBlankPng(file, 40, 30));
        std::unique_ptr<test::ReaderProgram> unprivileged;
        if (c.unprivileged && ::geteuid() == 0) {
            std::string why;
            const std::string script = readerAsNobody(m_root, file, why);
            if (script.empty()) {
                skipped = std::string(c.name) + ": " + why;
                fs::remove(file);
                continue;
            }
            unprivileged = std::make_unique<test::ReaderProgram>(script);
        }
        // The original moved aside (mv keeps its times), the bad one in its place.
        fs::rename(file, kept);
        c.makeBad(file);
        const size_t asked = pictureReaderRequests();
        for (int render = 0; render < 2; ++render) {
            wxImage picture;
            EXPECT_FALSE(loadPictureFile(file, picture));
            EXPECT_EQ(PictureCache::load(file, 40, 30, false), nullptr);
        }
        EXPECT_EQ(pictureReaderRequests(), asked + 4) << "tried again at every render";
        ASSERT_EQ(m_view->m_log.size(), 1u) << "logged once for this state";
        EXPECT_NE(m_view->m_log[0].find(c.reason), std::string::npos) << m_view->m_log[0];
        EXPECT_NE(m_view->m_log[0].find("tried again"), std::string::npos) << m_view->m_log[0];
        // The original moved back.
        fs::remove(file);
        fs::rename(kept, file);
        wxImage picture;
        ASSERT_TRUE(loadPictureFile(file, picture));
        EXPECT_EQ(picture.GetSize(), wxSize(40, 30));
        const std::shared_ptr<const Image> layer = PictureCache::load(file, 40, 30, false);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(wxSize(layer->m_iWidth, layer->m_iHeight), wxSize(40, 30));
        EXPECT_EQ(m_view->m_log.size(), 1u);
        fs::remove(file);
        PictureCache::clear();
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

namespace {

// Waits until the process has ended (a zombie of ours, or gone); a watchdog
// only, against a hang.
bool waitUntilEnded(int pid)
{
    return waitUntil([pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    });
}

// Rows that count what the host was asked to hold, and hold one row.
struct CountingRows : PictureRows {
    bool start(int width, int height, int channels) override
    {
        ++starts;
        this->channels = channels;
        bytes = static_cast<size_t>(width) * height * channels;
        m_row.resize(static_cast<size_t>(width) * channels);
        size = wxSize(width, height);
        return true;
    }
    unsigned char* row(int) override { return m_row.data(); }
    int starts = 0, channels = 0;
    size_t bytes = 0;
    wxSize size;
    std::vector<unsigned char> m_row;
};

}  // namespace

// A kept reader that was killed while it waited (a terminal's signal, the
// OOM killer) costs no picture: the request goes to one fresh reader.
TEST_F(PictureFileTest, AReaderKilledWhileIdleCostsNoPicture)
{
    const std::string good = path("good.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(good, 64, 48));
    wxImage picture;
    ASSERT_TRUE(loadPictureFile(good, picture));
    const std::vector<int> idle = idlePictureReaderIds();
    ASSERT_FALSE(idle.empty());
    for (const int pid : idle) {
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(waitUntilEnded(pid));
    }
    resetPictureReaderCounts();
    ASSERT_TRUE(loadPictureFile(good, picture));
    EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
    EXPECT_EQ(pictureReadersStarted(), 1u);
    EXPECT_TRUE(m_view->m_log.empty());
}

// A reader ended from outside (killed, or found stopped) at any step before
// its whole answer costs no picture: the request goes once more to a fresh
// reader. Idle, it is dead (or stopped) but not yet known to be when the
// request goes to it. Every signal that ends a process from outside counts
// (a terminal's hang-up, interrupt or quit, a system's shutdown, the OOM
// killer), not only KILL.
TEST_F(PictureFileTest, AReaderEndedAtAnyStepCostsNoPicture)
{
    const std::string good = path("good.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(good, 64, 48));
    const struct {
        const char* name;
        PictureReaderStep step;
    } steps[] = {
        {"idle", PictureReaderStep::Idle},
        {"waiting for its memory file", PictureReaderStep::Shared},
        {"in its answer", PictureReaderStep::Answering},
    };
    const struct {
        const char* name;
        int signal;
    } signals[] = {
        {"killed", SIGKILL},     {"stopped", SIGSTOP},        {"hung up", SIGHUP},
        {"terminated", SIGTERM}, {"interrupted", SIGINT},     {"quit", SIGQUIT},
    };
    stopPictureReaders();
    for (const auto& s : steps)
        for (const auto& g : signals) {
            SCOPED_TRACE(std::string(s.name) + ", " + g.name);
            CountingRows warm;
            ASSERT_TRUE(readPictureFile(good, warm, 64, 48));
            ASSERT_GE(idlePictureReaders(), 1u) << "a kept reader takes the request";
            resetPictureReaderCounts();
            bool signalled = false;
            setPictureReaderStepHook([&](PictureReaderStep step, int reader) {
                if (step != s.step || signalled) return;
                signalled = true;
                ::kill(reader, g.signal);
            });
            CountingRows rows;
            const bool read = readPictureFile(good, rows, 64, 48);
            setPictureReaderStepHook(nullptr);
            EXPECT_TRUE(signalled);
            ASSERT_TRUE(read) << (m_view->m_log.empty() ? "" : m_view->m_log.back());
            EXPECT_EQ(rows.size, wxSize(64, 48));
            EXPECT_EQ(pictureReadersStarted(), 1u) << "one fresh reader";
            EXPECT_TRUE(m_view->m_log.empty());
        }
}

// An idle reader that does not take its request (alive, not stopped, but
// not reading) is replaced within a short time instead of being waited on
// for the reader's whole time limit.
TEST_F(PictureFileTest, AnIdleReaderThatDoesNotTakeTheRequestIsReplaced)
{
    const std::string good = path("good.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(good, 64, 48));
    const std::string deaf = path("deaf-reader");
    std::ofstream(deaf) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(deaf, fs::perms::owner_all);
    stopPictureReaders();
    const std::string program = setPictureReaderProgram(deaf);
    startPictureReaderAhead();
    setPictureReaderProgram(program);
    const std::vector<int> idle = idlePictureReaderIds();
    ASSERT_EQ(idle.size(), 1u);
    resetPictureReaderCounts();
    CountingRows rows;
    ASSERT_TRUE(readPictureFile(good, rows)) << (m_view->m_log.empty() ? "" : m_view->m_log.back());
    EXPECT_EQ(rows.size, wxSize(64, 48));
    EXPECT_EQ(pictureReadersStarted(), 1u);
    EXPECT_TRUE(waitUntilEnded(idle[0]));
    EXPECT_TRUE(m_view->m_log.empty());
}

// Readers have a session of their own: a terminal's Ctrl-C or hang-up to the
// host's group does not reach them.
TEST_F(PictureFileTest, ReadersRunInASessionOfTheirOwn)
{
    stopPictureReaders();
    startPictureReaderAhead();
    const std::vector<int> idle = idlePictureReaderIds();
    ASSERT_EQ(idle.size(), 1u);
    const pid_t session = ::getsid(idle[0]);
    ASSERT_GT(session, 0);
    EXPECT_NE(session, ::getsid(0));
    EXPECT_EQ(session, idle[0]) << "it leads its session";
}

// A relative name is the file the host sees from its current folder now,
// whatever folder the reader was started in.
TEST_F(PictureFileTest, ARelativeNameIsReadFromTheHostsCurrentFolder)
{
    fs::create_directories(m_root / "a");
    fs::create_directories(m_root / "b");
    ASSERT_TRUE(inkwave_test::writeBlankPng((m_root / "a" / "pic.png").string(), 64, 48));
    ASSERT_TRUE(inkwave_test::writeBlankPng((m_root / "b" / "pic.png").string(), 32, 16));
    const fs::path before = fs::current_path();
    stopPictureReaders();
    fs::current_path(m_root / "a");
    startPictureReaderAhead();  // a reader started in a
    fs::current_path(m_root / "b");
    wxImage picture;
    const bool read = loadPictureFile("pic.png", picture);
    const std::shared_ptr<const Image> layerPicture = PictureCache::load("pic.png", -1, -1, false);
    fs::current_path(before);
    ASSERT_TRUE(read);
    EXPECT_EQ(picture.GetSize(), wxSize(32, 16));
    ASSERT_NE(layerPicture, nullptr);
    EXPECT_EQ(wxSize(layerPicture->m_iWidth, layerPicture->m_iHeight), wxSize(32, 16));
}

// A reading that went wrong without the decoder's say (a reader out of
// time) is not remembered: the next attempt reads the file. The decoder's
// own refusal is (AFileTheDecoderRefusedIsNotReadAgainUntilItChanges). The
// reader here takes the request and never answers.
TEST_F(PictureFileTest, AReaderOutOfTimeIsNotRememberedAsARefusal)
{
    const std::string good = path("good.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(good, 64, 48));
    const std::string silent = programOnPath("cat");  // reads its input, answers nothing
    ASSERT_FALSE(silent.empty());
    stopPictureReaders();
    const std::string program = setPictureReaderProgram(silent);
    const double before = setPictureReaderTimeLimit(1);
    resetPictureReaderCounts();
    wxImage picture;
    const bool readInNoTime = loadPictureFile(good, picture);
    const std::shared_ptr<const Image> layerInNoTime = PictureCache::load(good, 16, 12, false);
    setPictureReaderTimeLimit(before);
    setPictureReaderProgram(program);
    EXPECT_FALSE(readInNoTime);
    EXPECT_EQ(layerInNoTime, nullptr);
    EXPECT_EQ(pictureReadersStarted(), 2u) << "one for each attempt, none asked twice";
    ASSERT_EQ(m_view->m_log.size(), 1u);
    EXPECT_NE(m_view->m_log[0].find("took too long"), std::string::npos) << m_view->m_log[0];
    ASSERT_TRUE(loadPictureFile(good, picture));
    EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
    EXPECT_NE(PictureCache::load(good, 16, 12, false), nullptr);
}

// A picture is the file's at its name when it was read: a file replaced
// while a reader read it is read again, and one that keeps changing is not
// read, with a log line, never kept as the wrong picture.
TEST_F(PictureFileTest, AFileReplacedWhileItIsReadIsReadAgain)
{
    const std::string file = path("picture.png"), next = path("next.png");
    for (const bool changesAgain : {false, true}) {
        SCOPED_TRACE(changesAgain ? "changes at each reading" : "changes once");
        m_view->m_log.clear();
        ASSERT_TRUE(inkwave_test::writeBlankPng(file, 40, 30));
        int replaced = 0;
        setPictureReaderStepHook([&](PictureReaderStep step, int) {
            if (step != PictureReaderStep::Answering || (replaced && !changesAgain)) return;
            // Another picture moved over it, after the reader opened it.
            EXPECT_TRUE(inkwave_test::writeBlankPng(next, 20 + replaced, 10));
            fs::rename(next, file);
            ++replaced;
        });
        const size_t asked = pictureReaderRequests();
        CountingRows rows;
        const bool read = readPictureFile(file, rows);
        setPictureReaderStepHook(nullptr);
        EXPECT_EQ(pictureReaderRequests(), asked + 2);
        if (!changesAgain) {
            ASSERT_TRUE(read);
            EXPECT_EQ(rows.size, wxSize(20, 10)) << "the file at the name now";
            EXPECT_TRUE(m_view->m_log.empty());
        } else {
            EXPECT_FALSE(read);
            ASSERT_EQ(m_view->m_log.size(), 1u);
            EXPECT_NE(m_view->m_log[0].find("changed while it was read"), std::string::npos) << m_view->m_log[0];
        }
    }
}

// A file past the reader's 512 MB bound is refused with its reason before
// the host is asked to hold anything.
TEST_F(PictureFileTest, AFileOverTheReadersSizeBoundIsRefused)
{
    const std::string file = pngHeader("sparse.png", 64, 64);
    fs::resize_file(file, (std::uintmax_t(512) << 20) + 1);  // sparse: nothing written
    CountingRows rows;
    EXPECT_FALSE(readPictureFile(file, rows));
    EXPECT_EQ(rows.starts, 0);
    ASSERT_EQ(m_view->m_log.size(), 1u);
    EXPECT_NE(m_view->m_log[0].find("file too large"), std::string::npos) << m_view->m_log[0];
}

// A JPEG read past damaged data is shown and logged as such, once for each
// version of the file.
TEST_F(PictureFileTest, AJpegReadWithWarningsIsLoggedOnce)
{
    wxImage source(64, 48);
    source.SetRGB(wxRect(0, 0, 64, 48), 90, 120, 200);
    const std::string clean = path("clean.jpg");
    ASSERT_TRUE(source.SaveFile(clean, wxBITMAP_TYPE_JPEG));
    std::ifstream in(clean, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.substr(0, 4), "\xff\xd8\xff\xe0") << "a JFIF segment first";
    // Two stray bytes after the first segment, before the next marker.
    const size_t next = 4 + (static_cast<unsigned char>(bytes[4]) << 8 | static_cast<unsigned char>(bytes[5]));
    ASSERT_LT(next, bytes.size());
    ASSERT_EQ(bytes[next], '\xff');
    const std::string file = write("damaged.jpg", bytes.substr(0, next) + std::string("\x12\x34", 2) + bytes.substr(next));
    char marker[3];
    std::snprintf(marker, sizeof marker, "%02x", static_cast<unsigned char>(bytes[next + 1]));
    wxImage picture;
    ASSERT_TRUE(loadPictureFile(clean, picture));
    EXPECT_TRUE(m_view->m_log.empty()) << "a clean file reads without a word";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(loadPictureFile(file, picture)) << (m_view->m_log.empty() ? "" : m_view->m_log.back());
        EXPECT_EQ(picture.GetSize(), wxSize(64, 48));
    }
    ASSERT_EQ(m_view->m_log.size(), 1u);
    EXPECT_EQ(m_view->m_log[0],
              std::string("Picture read with warnings (corrupt JPEG data: 2 extraneous bytes before marker 0x") + marker + "): " + file);
}

// A render's pictures are handed to the host at the size the render needs,
// not the file's: eight pictures of 8192 x 8192 for a 640 x 480 render hold
// a few megabytes. A picture no larger than the render comes whole.
TEST_F(PictureFileTest, PicturesComeAtTheSizeARenderNeeds)
{
    const struct {
        int width, height;
        wxSize expected;
    } cases[] = {
        {8192, 8192, wxSize(640, 640)},  // covers 640 x 480, proportions kept
        {8192, 2048, wxSize(1920, 480)},
        {600, 400, wxSize(600, 400)},  // smaller on a side: whole
        {640, 480, wxSize(640, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string file = path("big" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
        ASSERT_TRUE(inkwave_test::writeBlankPng(file, c.width, c.height));
        CountingRows rows;
        ASSERT_TRUE(readPictureFile(file, rows, 640, 480));
        EXPECT_EQ(rows.size, c.expected);
        EXPECT_EQ(rows.bytes, static_cast<size_t>(c.expected.x) * c.expected.y * rows.channels);
    }
    // A render larger than any picture (a poster's) reads it whole.
    CountingRows poster;
    ASSERT_TRUE(readPictureFile(path("big640x480.png"), poster, 20000, 100));
    EXPECT_EQ(poster.size, wxSize(640, 480));
    // Eight layers' pictures read ahead and loaded, as a run does.
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(path("layer" + std::to_string(i) + ".png"));
        ASSERT_TRUE(inkwave_test::writeBlankPng(files.back(), 8192, 8192));
    }
    for (const std::string& f : files) PictureCache::prefetch(f, 640, 480);
    for (const std::string& f : files) {
        const std::shared_ptr<const Image> picture = PictureCache::load(f, 640, 480, false);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(wxSize(picture->m_iWidth, picture->m_iHeight), wxSize(640, 480));
    }
    // JPEG decodes at libjpeg's smallest scale that still covers the size.
    wxImage photo(1024, 768);
    photo.SetRGB(wxRect(0, 0, 1024, 768), 200, 100, 50);
    const std::string jpeg = path("photo.jpg");
    ASSERT_TRUE(photo.SaveFile(jpeg, wxBITMAP_TYPE_JPEG));
    for (const auto& fit : {std::make_pair(128, 96), std::make_pair(129, 96), std::make_pair(1000, 10)}) {
        CountingRows rows;
        ASSERT_TRUE(readPictureFile(jpeg, rows, fit.first, fit.second));
        EXPECT_GE(rows.size.x, fit.first);
        EXPECT_GE(rows.size.y, fit.second);
        EXPECT_LE(rows.size.x, fit.first == 128 ? 128 : fit.first == 129 ? 256 : 1024);
    }
    EXPECT_TRUE(m_view->m_log.empty());
}

// No more readers run at once than the limit, however many threads ask
// (the preset browser's tiles), and every thread gets its picture.
TEST_F(PictureFileTest, ReadsAtOnceStayWithinTheLimit)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(path("tile" + std::to_string(i) + ".png"));
        ASSERT_TRUE(inkwave_test::writeBlankPng(files.back(), 2048, 1536 + i));
    }
    stopPictureReaders();
    const size_t before = setPictureReadLimit(2);
    resetPictureReaderCounts();
    std::vector<wxSize> sizes(files.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            wxImage tile;
            if (pictureThumbnail(files[i], 128, 96, tile)) sizes[i] = tile.GetSize();
        });
    for (std::thread& t : threads) t.join();
    setPictureReadLimit(before);
    EXPECT_LE(mostPictureReadersAlive(), 2u);
    for (const wxSize& s : sizes) EXPECT_EQ(s.y, 96);
    EXPECT_EQ(pictureThumbnailCount(), files.size());
}

// After a render's burst of readers, the idle ones end down to one, and the
// host keeps no memory file but that one's: eight layers' pictures at the
// bound leave one reader holding under 100 MB. Judged once the ending has
// nothing left to do, not at a moment it passes by: one is left, and a later
// burst, after more idle time, ends down to one again.
TEST_F(PictureFileTest, IdleReadersEndDownToOneAndGiveTheirMemoryBack)
{
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(path("layer" + std::to_string(i) + ".png"));
        if (i == 0)
            ASSERT_TRUE(inkwave_test::writeBlankPng(files.back(), 8192, 8192));
        else
            fs::copy_file(files.front(), files.back());
    }
    const std::string small = path("small.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(small, 64, 48));
    stopPictureReaders();
    const size_t limit = setPictureReadLimit(4);
    const double idleTime = setPictureReaderIdleTime(1);
    resetPictureReaderCounts();
    for (const std::string& f : files) PictureCache::prefetch(f, 640, 480);
    for (const std::string& f : files) EXPECT_NE(PictureCache::load(f, 640, 480, false), nullptr);
    const size_t most = mostPictureReadersAlive();
    const bool ended = waitUntil([] { return !endingIdlePictureReaders(); });
    const size_t idleAfterBurst = idlePictureReaders(), aliveAfterBurst = pictureReadersAlive();
    const std::vector<int> idle = idlePictureReaderIds();
    const long resident = idle.size() == 1 ? statusKb(idle[0], "VmRSS") : -1;
    size_t memoryFiles = 0, memoryBytes = 0;
    pictureMemoryFilesKept(memoryFiles, memoryBytes);

    // Two pictures read at once (each waits for the other before its
    // request) leave two readers idle.
    resetPictureReaderCounts();
    std::atomic<int> asking{0};
    setPictureReaderStepHook([&](PictureReaderStep step, int) {
        if (step != PictureReaderStep::Idle) return;
        ++asking;
        waitUntil([&] { return asking >= 2; });
    });
    std::vector<wxSize> sizes(2);
    std::vector<std::thread> both;
    for (size_t i = 0; i < sizes.size(); ++i)
        both.emplace_back([&, i] {
            CountingRows rows;
            if (readPictureFile(small, rows)) sizes[i] = rows.size;
        });
    for (std::thread& t : both) t.join();
    setPictureReaderStepHook(nullptr);
    const size_t mostAgain = mostPictureReadersAlive();
    const bool endedAgain = waitUntil([] { return !endingIdlePictureReaders(); });
    const size_t idleAgain = idlePictureReaders(), aliveAgain = pictureReadersAlive();
    setPictureReaderIdleTime(idleTime);
    setPictureReadLimit(limit);

    EXPECT_GT(most, 1u) << "readers read at once";
    ASSERT_TRUE(ended) << "idle readers still ending after a minute";
    EXPECT_EQ(idleAfterBurst, 1u) << "readers kept after the burst";
    EXPECT_EQ(aliveAfterBurst, 1u) << "readers alive after the burst";
    ASSERT_EQ(idle.size(), 1u);
    ASSERT_GT(resident, 0);
    // A sanitized reader keeps what it freed in the sanitizer's quarantine:
    // its memory is the sanitizer's, and the bound is the product's.
    if (!kSanitized)
        EXPECT_LT(resident, 100 * 1024) << "kB held by the reader kept";
    else
        std::cout << "the kept reader's resident memory is not bounded in a sanitized build\n";
    // The kept reader's own, kept for the next picture up to a 4K picture's
    // size; the others' and the spare ones are gone.
    EXPECT_LE(memoryFiles, 1u);
    EXPECT_LE(memoryBytes, size_t(3840) * 2160 * 4);
    std::cout << "readers at once " << most << ", kept reader " << resident / 1024 << " MB resident, host memory files "
              << memoryFiles << " of " << memoryBytes / 1024 << " kB\n";

    for (const wxSize& size : sizes) EXPECT_EQ(size, wxSize(64, 48));
    EXPECT_EQ(mostAgain, 2u) << "readers at once in the later burst";
    ASSERT_TRUE(endedAgain) << "idle readers still ending after a minute";
    EXPECT_EQ(idleAgain, 1u) << "readers kept after the later burst";
    EXPECT_EQ(aliveAgain, 1u) << "readers alive after the later burst";
}

// A picture larger than the memory kept for the next one (a 4K RGBA
// picture's): once it is read, neither the host nor the reader kept holds
// its memory file, whose pages would otherwise stay for the session.
TEST_F(PictureFileTest, AMemoryFileLargerThanTheKeptOneGoesOnceItsPictureIsRead)
{
    const std::string big = path("big.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(big, 4096, 4096));
    stopPictureReaders();
    CountingRows rows;
    ASSERT_TRUE(readPictureFile(big, rows));
    ASSERT_GT(rows.bytes, kKeptPictureMemoryBytes) << "the picture must cross in a memory file of its own";
    const std::vector<int> idle = idlePictureReaderIds();
    ASSERT_EQ(idle.size(), 1u);
    // The reader's mappings of memory files ("/memfd:inkwave-picture").
    size_t mapped = 0;
    std::ifstream maps("/proc/" + std::to_string(idle[0]) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:inkwave-picture") == std::string::npos) continue;
        const size_t dash = line.find('-');
        mapped += std::stoull(line.substr(dash + 1), nullptr, 16) - std::stoull(line.substr(0, dash), nullptr, 16);
    }
    EXPECT_LE(mapped, kKeptPictureMemoryBytes) << "bytes of memory files the reader kept mapped";
    size_t memoryFiles = 0, memoryBytes = 0;
    pictureMemoryFilesKept(memoryFiles, memoryBytes);
    EXPECT_LE(memoryBytes, kKeptPictureMemoryBytes) << "bytes of memory files the host kept";
}

// A reader started for a waiting picture faults in only what that picture
// needs; one started ahead of the pictures warms its memory while nothing
// waits.
TEST_F(PictureFileTest, OnlyAReaderStartedAheadWarmsItsMemory)
{
    const std::string small = path("small.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(small, 64, 64));
    stopPictureReaders();
    CountingRows rows;
    ASSERT_TRUE(readPictureFile(small, rows));
    std::vector<int> idle = idlePictureReaderIds();
    ASSERT_EQ(idle.size(), 1u);
    const long onRequest = minorFaults(idle[0]);
    // The warming is 40 MB: 10,240 pages.
    constexpr long kWarmPages = (40 << 20) / 4096;
    EXPECT_LT(onRequest, kWarmPages / 2) << "pages faulted in by a reader started for a picture";
    stopPictureReaders();
    startPictureReaderAhead();
    idle = idlePictureReaderIds();
    ASSERT_EQ(idle.size(), 1u);
    const int ahead = idle[0];
    EXPECT_TRUE(waitUntil([&] { return minorFaults(ahead) >= kWarmPages; })) << minorFaults(ahead);
    std::cout << "pages faulted in: started for a picture " << onRequest << ", started ahead " << minorFaults(ahead)
              << "\n";
}
