// Plain PNG files (8-bit grey or RGB, no transparency, not interlaced) read
// straight into bottom-up rows give the bytes of wx's reader followed by
// the mirror the Image file constructor makes (a grey file one byte a pixel,
// which wx repeats into red, green and blue); every other form, and broken
// files, is left to wx; and what libpng refuses is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>
#include <wx/image.h>
#include <wx/log.h>

#include "engine/Image.h"
#include "engine/PlainPng.h"
#include "engine/PngReader.h"
#include "PngFiles.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

using inkwave_test::PngForm;
using inkwave_test::writePng;

// Each test gets a fresh folder of its own, reached through path(), which is removed again
// afterwards.
class PlainPngTest : public inkwave_test::PngFolderTest {};

}  // namespace

TEST_F(PlainPngTest, SameBytesAsWxThenMirrorOrLeftToWx)
{
    // Fields are name, colour type, depth, interlaced, transparent, gamma and plain; only the four
    // 8-bit grey or RGB forms with no tRNS and no interlacing are expected to be read plainly, and
    // a gAMA chunk does not change that.
    const PngForm forms[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, false, true},
        {"grey gamma", PNG_COLOR_TYPE_GRAY, 8, false, false, true, true},
        {"rgb gamma", PNG_COLOR_TYPE_RGB, 8, false, false, true, true},
        {"grey transparent", PNG_COLOR_TYPE_GRAY, 8, false, true, false, false},
        {"rgb transparent", PNG_COLOR_TYPE_RGB, 8, false, true, false, false},
        {"grey interlaced", PNG_COLOR_TYPE_GRAY, 8, true, false, false, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, false, false},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false, false, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false, false, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, false, false, false},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false, false},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false, false},
    };
    // Every form is written at every size, so 1 x 1 and a wide 300 x 200 file both reach the
    // reader.
    for (const PngForm& form : forms)
        for (auto size : {std::pair<int, int>{37, 23}, {1, 1}, {64, 3}, {300, 200}}) {  // several IDAT chunks
            const std::string file = path(std::string(form.name) + ".png");
            writePng(file, size.first, size.second, form);
            // The -5 sentinels show whether readPlainPng wrote its outputs; a refused file must
            // leave them as they are.
            int w = -5, h = -5, channels = -5;
            const std::unique_ptr<unsigned char[]> plain =
                readPlainPng(wxString::FromUTF8(file.c_str()), w, h, channels);
            // The reader's refusal must match the form's plain flag exactly; a mismatch stops this
            // form at once.
            ASSERT_EQ(plain != nullptr, form.plain) << form.name;
            // What the Image file constructor made before: wx's bytes, mirrored.
            wxImage picture;
            ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(file.c_str()))) << form.name;
            // Mirror(false) flips top to bottom, turning wx's top-down rows into the bottom-up
            // rows readPlainPng is compared against.
            picture = picture.Mirror(false);
            const Image image(wxString::FromUTF8(file.c_str()), -1, -1, nullptr, false);
            ASSERT_EQ(image.m_iWidth, size.first);
            // Pictures with alpha are skipped here, since only alpha-free ones are expected as
            // three bytes a pixel equal to wx's.
            if (!picture.HasAlpha()) {
                ASSERT_EQ(image.m_iChannels, 3) << form.name;
                // When readPlainPng refused, w is still -5, so the width falls back to the size
                // the file was written at.
                EXPECT_EQ(std::memcmp(image.m_pData, picture.GetData(), static_cast<size_t>(w < 0 ? size.first : w) *
                                                                              size.second * 3),
                          0)
                    << form.name;
            }
            // A refusal is checked through the untouched sentinels, then the next size is tried.
            if (!plain) {
                EXPECT_EQ(w, -5);
                EXPECT_EQ(channels, -5);
                continue;
            }
            ASSERT_EQ(w, size.first);
            ASSERT_EQ(h, size.second);
            // Grey files come back one byte a pixel, RGB files three.
            ASSERT_EQ(channels, form.colour == PNG_COLOR_TYPE_GRAY ? 1 : 3) << form.name;
            const size_t n = static_cast<size_t>(w) * h;
            // RGB bytes must equal wx's mirrored buffer directly, n * 3 bytes long.
            if (channels == 3) {
                EXPECT_EQ(std::memcmp(plain.get(), picture.GetData(), n * 3), 0) << form.name;
                continue;
            }
            // Each grey byte must equal all three of wx's samples at that pixel; for 37 x 23 that
            // is 851 pixels and 2553 comparisons, and differ counts the ones that fail.
            size_t differ = 0;
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) differ += plain[i] != picture.GetData()[i * 3 + c];
            EXPECT_EQ(differ, 0u) << form.name;
        }
}

TEST_F(PlainPngTest, BrokenAndOtherFilesAreLeftToWx)
{
    // A valid 50 x 40 grey file is written once, and its bytes become the source for the broken
    // copies below.
    const PngForm grey{"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true};
    const std::string whole = path("whole.png");
    writePng(whole, 50, 40, grey);
    // The whole file is held in memory so that shortened and altered copies can be written from
    // it.
    const auto bytes = fs::file_size(whole);
    std::vector<char> data(bytes);
    std::ifstream(whole, std::ios::binary).read(data.data(), static_cast<std::streamsize>(bytes));
    // Cut inside the header, inside the pixel data, and one byte short.
    for (size_t keep : {size_t(4), size_t(20), size_t(bytes / 2), size_t(bytes - 13)}) {
        // Each cut rewrites the same file with only the first keep bytes; 4 ends inside the 8-byte
        // signature, 20 inside the IHDR chunk, and bytes - 13 drops the 12-byte IEND chunk and one
        // byte more.
        const std::string cut = path("cut.png");
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(keep));
        int w = -1, h = -1, c = -1;
        EXPECT_EQ(readPlainPng(wxString::FromUTF8(cut.c_str()), w, h, c), nullptr) << keep;
        // A refusal must leave the width sentinel as it was.
        EXPECT_EQ(w, -1);
    }
    // A byte changed inside the image data: its chunk's CRC no longer holds.
    data[bytes / 2] = static_cast<char>(data[bytes / 2] ^ 0x10);
    // The changed copy keeps the full length, so only the flipped bit in the middle byte tells it
    // from the whole file.
    const std::string changed = path("changed.png");
    std::ofstream(changed, std::ios::binary).write(data.data(), static_cast<std::streamsize>(bytes));
    int cw = -1, ch = -1, cc = -1;
    EXPECT_EQ(readPlainPng(wxString::FromUTF8(changed.c_str()), cw, ch, cc), nullptr);
    // A text file without the PNG signature, then a file never written, must both be refused.
    std::ofstream(path("text.png")) << "not a picture";
    int w = -1, h = -1, c = -1;
    EXPECT_EQ(readPlainPng(wxString::FromUTF8(path("text.png").c_str()), w, h, c), nullptr);
    EXPECT_EQ(readPlainPng(wxString::FromUTF8(path("missing.png").c_str()), w, h, c), nullptr);
}

// Files libpng refuses are refused here too, so that the picture never
// depends on which reader ran; wx (through libpng) refuses them as well.
TEST_F(PlainPngTest, WhatLibpngRefusesIsRefused)
{
    using namespace inkwave_test;
    // A 100 x 10 RGB picture whose rows repeat: the stream refers 301 bytes back.
    std::string row(1, '\0');
    // Each row is a filter byte of 0 followed by 300 bytes for 100 RGB pixels, so ten equal rows
    // of 301 bytes compress into back references 301 bytes long.
    for (int i = 0; i < 300; ++i) row += static_cast<char>(i * 7 + i / 11);
    std::string raw;
    for (int y = 0; y < 10; ++y) raw += row;
    // Compressed at level 9; its first two bytes are the zlib header and its last four the
    // Adler-32 checksum.
    const std::string stream = zlibCompressed(raw);
    // The signature and an 8-bit RGB IHDR for 100 x 10 open every case.
    const std::string head = pngSignature() + pngHeader(100, 10);
    const std::string idat = pngChunk("IDAT", stream);
    const std::string end = pngChunk("IEND", "");
    // The stream with another zlib header: `window` the CINFO field, FDICT set or not.
    const auto header = [&](int window, bool dictionary) {
        // CINFO sits in the high nibble and compression method 8 in the low one; CINFO 0 means a
        // 256-byte window, 6 a 16 KB one and 7 a 32 KB one.
        const int cmf = window << 4 | 8;
        // FLEVEL 2 goes in the top two bits, with the FDICT bit 0x20 when a preset dictionary is
        // claimed.
        int flg = 2 << 6 | (dictionary ? 0x20 : 0);
        // FCHECK makes cmf * 256 + flg a multiple of 31; for window 6 without a dictionary, 104 *
        // 256 + 128 = 26752 leaves 30, so flg becomes 129.
        flg += 31 - (cmf * 256 + flg) % 31;
        // Only the two header bytes change, so the deflate data and Adler-32 stay as compressed;
        // 301-byte references then reach past a 256-byte window but fit a 16 KB one.
        std::string s = stream;
        s[0] = static_cast<char>(cmf);
        s[1] = static_cast<char>(flg);
        return pngChunk("IDAT", s);
    };
    std::string badAdler = stream;
    // Flipping the low bit of the last byte breaks the Adler-32 trailer while every chunk CRC,
    // computed later by pngChunk, still holds.
    badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
    const size_t half = stream.size() / 2;
    // A ten-entry PLTE, which an RGB file may carry as a suggestion.
    const std::string palette = pngChunk("PLTE", std::string(30, '\x40'));
    const struct {
        const char* name;
        std::string bytes;
        bool plain;  // read by readPlainPng (and by libpng to the same bytes)
    } cases[] = {
        {"whole", head + idat + end, true},
        {"a suggested palette", head + palette + idat + end, true},
        {"image data in two chunks", head + pngChunk("IDAT", stream.substr(0, half)) +
                                         pngChunk("IDAT", stream.substr(half)) + end,
         true},
        {"image data interrupted by text", head + pngChunk("IDAT", stream.substr(0, half)) +
                                               pngChunk("tEXt", std::string("Comment\0x", 9)) +
                                               pngChunk("IDAT", stream.substr(half)) + end,
         false},
        {"a chunk named a1b2", head + pngChunk("a1b2", "x") + idat + end, false},
        {"a chunk named with 0x7f", head + pngChunk("a\x7f\x7f" "b", "x") + idat + end, false},
        {"a chunk named with a space", head + idat + pngChunk("ab d", "") + end, false},
        {"a 256-byte window", head + header(0, false) + end, false},
        {"a 16 KB window", head + header(6, false) + end, true},
        {"a preset dictionary", head + header(7, true) + end, false},
        {"a wrong adler32", head + pngChunk("IDAT", badAdler) + end, false},
        {"two palettes", head + palette + palette + idat + end, false},
        {"no image data", head + pngChunk("IDAT", "") + end, false},
    };
    // Each case goes through readPlainPng, readPngPicture and wx's own loader, and all three must
    // accept or refuse as c.plain says.
    for (const auto& c : cases) {
        const std::string file = path("case.png");
        writeBytes(file, c.bytes);
        int w = -1, h = -1, channels = -1;
        const std::unique_ptr<unsigned char[]> plain = readPlainPng(wxString::FromUTF8(file.c_str()), w, h, channels);
        EXPECT_EQ(plain != nullptr, c.plain) << c.name;
        wxImage viaLibpng;
        EXPECT_EQ(readPngPicture(file, viaLibpng), c.plain) << c.name;
        wxImage viaWx;
        {
            // wxLogNull keeps wx from reporting the refused files while the quiet object lives.
            wxLogNull quiet;
            EXPECT_EQ(viaWx.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG), c.plain) << c.name;
        }
        // Rows are compared only when both readPlainPng and libpng gave a picture.
        if (!plain || !viaLibpng.IsOk()) continue;
        ASSERT_EQ(w, 100);
        ASSERT_EQ(h, 10);
        // Without alpha, libpng's buffer is three bytes a pixel, the same layout as the plain one.
        ASSERT_FALSE(viaLibpng.HasAlpha());
        // Bottom row first against top row first.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(plain.get() + static_cast<size_t>(y) * w * 3,
                                  viaLibpng.GetData() + static_cast<size_t>(h - 1 - y) * w * 3, static_cast<size_t>(w) * 3),
                      0)
                << c.name << " row " << y;
    }
}
