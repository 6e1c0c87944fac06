// The GIF decoder on files giflib's encoder writes from known indices (the
// expected pixels come from the indices and maps the test chose) and on
// hand-made hostile ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GifFiles.h"
#include "PictureChecks.h"
#include "engine/pictures/PictureFormats.h"
#include "support/PeakResident.h"

namespace inkwave {
namespace {

using namespace picture_checks;

using gif_files::Control;
using gif_files::File;
using gif_files::Frame;
using gif_files::Rgb;

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kMagenta{255, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0}, kYellow{255, 255, 0}, kCyan{0, 255, 255};
const std::vector<Rgb> kEight = {kRed, kGreen, kBlue, kMagenta, kWhite, kBlack, kYellow, kCyan};

std::vector<Rgb> sixteenColours()
{
    std::vector<Rgb> map;
    for (int i = 0; i < 16; ++i)
        map.push_back(Rgb{static_cast<unsigned char>(i * 16 + 1), static_cast<unsigned char>(250 - i * 15),
                          static_cast<unsigned char>(i * 7 + 3)});
    return map;
}

// A frame whose index at (x, y) is (x + 3y) % colours.
Frame pattern(int left, int top, int width, int height, int colours)
{
    Frame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.indices.push_back(static_cast<unsigned char>((x + 3 * y) % colours));
    return frame;
}

// What the first frame shows, worked out from the description: the canvas
// holds the screen and the frame, outside the frame it is transparent; the
// last control block's index (with its flag) is transparent, an index past
// the map is opaque black.
struct Expected {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
};

Expected expectedPicture(const File& file)
{
    const Frame& frame = file.frames.at(0);
    Expected e;
    e.width = std::max(file.screenWidth, frame.left + frame.width);
    e.height = std::max(file.screenHeight, frame.top + frame.height);
    e.pixels.assign(static_cast<size_t>(e.width) * e.height, Rgba{0, 0, 0, 0});
    const std::vector<Rgb>& map = frame.localMap.empty() ? file.globalMap : frame.localMap;
    int transparent = -1;
    if (!frame.controls.empty() && frame.controls.back().transparentFlag) transparent = frame.controls.back().index;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int index = frame.indices[static_cast<size_t>(y) * frame.width + x];
            if (index == transparent) continue;
            const Rgb c = index < static_cast<int>(map.size()) ? map[index] : kBlack;
            e.pixels[static_cast<size_t>(frame.top + y) * e.width + frame.left + x] = {c.r, c.g, c.b, 255};
        }
    return e;
}

// The bytes decode to the first frame of the description on its screen: the
// alpha of every pixel, and the colour of every pixel that shows.
void expectFirstFrame(FileBytes bytes, const File& file)
{
    const Expected want = expectedPicture(file);
    expectPixels(decodeGif, bytes, want.width, want.height, want.pixels, Match{0, true});
}

struct PictureCase {
    const char* name;
    File file;
};

File oneFrame(int screenWidth, int screenHeight, std::vector<Rgb> globalMap, Frame frame)
{
    File file;
    file.screenWidth = screenWidth;
    file.screenHeight = screenHeight;
    file.globalMap = std::move(globalMap);
    file.frames.push_back(std::move(frame));
    return file;
}

Frame withLocalMap(Frame frame, std::vector<Rgb> map)
{
    frame.localMap = std::move(map);
    return frame;
}

Frame withControls(Frame frame, std::vector<Control> controls)
{
    frame.controls = std::move(controls);
    return frame;
}

Frame interlaced(Frame frame, std::vector<int> rowOrder)
{
    frame.interlace = true;
    frame.rowOrder = std::move(rowOrder);
    return frame;
}

std::vector<PictureCase> pictureCases()
{
    const std::vector<Rgb> other = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    // Index 3 is magenta, index 4 the transparent one.
    Frame magenta = pattern(0, 0, 5, 4, 8);
    File animated = oneFrame(4, 3, kEight, pattern(0, 0, 4, 3, 8));
    Frame second = withControls(withLocalMap(pattern(0, 0, 4, 3, 4), other), {{true, 0}});
    animated.frames.push_back(second);
    return {
        {"global map, frame covering the screen", oneFrame(5, 3, kEight, pattern(0, 0, 5, 3, 8))},
        {"local map over the global one", oneFrame(4, 4, kEight, withLocalMap(pattern(0, 0, 4, 4, 4), other))},
        {"local map and no global one", oneFrame(4, 2, {}, withLocalMap(pattern(0, 0, 4, 2, 4), other))},
        {"transparent index beside real magenta", oneFrame(5, 4, kEight, withControls(magenta, {{true, 4}}))},
        {"frame smaller than its screen, at an offset", oneFrame(7, 6, kEight, pattern(2, 3, 3, 2, 8))},
        {"frame reaching outside its screen", oneFrame(4, 3, kEight, pattern(2, 1, 4, 4, 8))},
        {"screen of 0x0", oneFrame(0, 0, kEight, pattern(1, 2, 2, 2, 8))},
        {"interlaced, 1 row", oneFrame(3, 1, sixteenColours(), interlaced(pattern(0, 0, 3, 1, 16), {0}))},
        {"interlaced, 2 rows", oneFrame(3, 2, sixteenColours(), interlaced(pattern(0, 0, 3, 2, 16), {0, 1}))},
        {"interlaced, 5 rows",
         oneFrame(3, 5, sixteenColours(), interlaced(pattern(0, 0, 3, 5, 16), {0, 4, 2, 1, 3}))},
        {"interlaced, 11 rows",
         oneFrame(3, 11, sixteenColours(),
                  interlaced(pattern(0, 0, 3, 11, 16), {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}))},
        {"interlaced, 9 rows at an offset",
         oneFrame(6, 12, sixteenColours(), interlaced(pattern(2, 1, 3, 9, 16), {0, 8, 4, 2, 6, 1, 3, 5, 7}))},
        {"animated: the first frame only", animated},
        // A map of 2 colours is written at code size 2: indices 2 and 3 have no colour.
        {"indices past the map are opaque black", oneFrame(4, 2, {kRed, kGreen}, pattern(0, 0, 4, 2, 4))},
        {"transparent index past the map", oneFrame(4, 2, {kRed, kGreen}, withControls(pattern(0, 0, 4, 2, 4),
                                                                                        {{true, 3}}))},
        {"the last control block before the frame counts",
         oneFrame(4, 3, kEight, withControls(pattern(0, 0, 4, 3, 8), {{true, 1}, {true, 2}}))},
        {"a control block without the flag has no transparency",
         oneFrame(4, 3, kEight, withControls(pattern(0, 0, 4, 3, 8), {{true, 1}, {false, 1}}))},
    };
}

// Blocks of `bytes` written all over and freed: the allocator hands them out
// again for the next blocks of that size, as a small canvas's memory comes
// (not fresh from the kernel, so not zero unless cleared). Called through
// pointers the compiler cannot see through, so that the writing stays.
void reuseHeapBlocks(size_t bytes)
{
    void* (*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    void* blocks[16] = {};
    for (void*& block : blocks) {
        block = allocate(bytes);
        if (block) std::memset(block, 0xa5, bytes);
    }
    for (void* block : blocks) release(block);
}

TEST(GifDecoder, PixelsOfTheFirstFrameOnItsScreen)
{
    for (const PictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = gif_files::writeGif(c.file);
        ASSERT_FALSE(bytes.empty());
        // The canvas is transparent around the frame however its memory
        // came: here from blocks of its size left written.
        const Expected want = expectedPicture(c.file);
        reuseHeapBlocks(static_cast<size_t>(want.width) * want.height * 4);
        expectPixels(decodeGif, bytes, want.width, want.height, want.pixels, Match{0, true});
    }
}

// The file ends at every byte up to its trailer: refused with a reason
// (the frame is refused whole when its data is cut short), never read past
// its end. Without only the trailer, the frame is all there.
TEST(GifDecoder, FileCutShortAnywhere)
{
    const File file = oneFrame(6, 9, sixteenColours(),
                               withControls(interlaced(withLocalMap(pattern(1, 0, 5, 9, 16), sixteenColours()),
                                                       {0, 8, 4, 2, 6, 1, 3, 5, 7}),
                                            {{true, 2}}));
    const std::vector<unsigned char> bytes = gif_files::writeGif(file);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.back(), ';');
    const std::vector<unsigned char> withoutTrailer(bytes.begin(), bytes.end() - 1);
    expectCutsRefused(decodeGif, withoutTrailer, "");
    expectFirstFrame(withoutTrailer, file);
}

std::vector<unsigned char> onePixelGif(unsigned codeSize)
{
    std::vector<unsigned char> bytes = gif_files::screen(1, 1, 2);
    gif_files::putDescriptor(bytes, 0, 0, 1, 1);
    bytes.push_back(static_cast<unsigned char>(codeSize));
    bytes.insert(bytes.end(), {2, 0x44, 0x01, 0, ';'});
    return bytes;
}

struct HostileCase {
    std::string name;
    std::vector<unsigned char> bytes;
    const char* reasonHas;  // a word of the reason
};

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 0);
        gif_files::putDescriptor(bytes, 0, 0, 1, 1);
        EXPECT_EQ(bytes.size(), 23u);
        cases.push_back({"23 bytes: a 1x1 descriptor then the end", bytes, "cut short"});
    }
    for (unsigned codeSize : {0u, 1u, 12u, 13u, 23u, 127u, 255u})
        cases.push_back({"LZW code size " + std::to_string(codeSize), onePixelGif(codeSize), "code size"});
    {
        // The code size byte comes after a local map of 4 entries.
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 0);
        gif_files::putDescriptor(bytes, 0, 0, 1, 1, 0x81);
        bytes.insert(bytes.end(), 12, 0x80);
        bytes.insert(bytes.end(), {1, 2, 0x44, 0x01, 0, ';'});
        cases.push_back({"LZW code size 1 after a local map", bytes, "code size"});
    }
    // One pixel of data, in a frame that its screen or its own size rules out.
    const struct {
        const char* name;
        unsigned screenWidth, screenHeight, mapEntries, left, top, width, height;
        const char* reasonHas;
    } onePixel[] = {
        {"screen of 65535x65535", 65535, 65535, 2, 0, 0, 1, 1, "larger"},
        {"frame reaching 131070 pixels wide", 1, 1, 2, 65535, 0, 65535, 1, "larger"},
        {"frame of 16384x16384 on a screen of 0", 0, 0, 2, 0, 0, 16384, 16384, "larger"},
        {"frame of 0x0", 4, 4, 2, 0, 0, 0, 0, "no pixels"},
        {"frame of 0x5", 4, 4, 2, 0, 0, 0, 5, "no pixels"},
        {"frame of 5x0", 4, 4, 2, 0, 0, 5, 0, "no pixels"},
        {"LZW data ending before the last pixel", 2, 1, 2, 0, 0, 2, 1, "last pixel"},
    };
    for (const auto& c : onePixel) {
        std::vector<unsigned char> bytes = gif_files::screen(c.screenWidth, c.screenHeight, c.mapEntries);
        gif_files::putDescriptor(bytes, c.left, c.top, c.width, c.height);
        gif_files::putOnePixelData(bytes);
        bytes.push_back(';');
        cases.push_back({c.name, bytes, c.reasonHas});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 16);
        bytes.resize(13 + 20);
        cases.push_back({"file ending in the middle of the global map", bytes, "cut short"});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 0);
        gif_files::putDescriptor(bytes, 0, 0, 1, 1, 0x83);
        bytes.insert(bytes.end(), 7, 0x80);
        cases.push_back({"file ending in the middle of a local map", bytes, "cut short"});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 2);
        gif_files::putDescriptor(bytes, 0, 0, 1, 1);
        bytes.insert(bytes.end(), {2, 2, 0x44, 0x01});
        cases.push_back({"data without its closing block", bytes, "cut short"});
    }
    {
        // Code 7 at a table that holds 0 to 5: a code from the future.
        std::vector<unsigned char> bytes = gif_files::screen(4, 4, 4);
        gif_files::putDescriptor(bytes, 0, 0, 4, 4);
        bytes.insert(bytes.end(), {2, 4, 0xfc, 0xff, 0xff, 0xff, 0, ';'});
        cases.push_back({"LZW code past the table", bytes, ""});
    }
    {
        // 0, then code 7 where the table holds up to 5 and is about to take 6.
        std::vector<unsigned char> bytes = gif_files::screen(4, 1, 4);
        gif_files::putDescriptor(bytes, 0, 0, 4, 1);
        gif_files::putLzwData(bytes, 2, {{4, 3}, {0, 3}, {7, 3}, {5, 3}});
        bytes.push_back(';');
        cases.push_back({"LZW code past the next string", bytes, "damaged"});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 2);
        bytes.push_back(';');
        cases.push_back({"no picture before the trailer", bytes, "no picture"});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 2);
        bytes.insert(bytes.end(), {0x99, 1, 2, 3});
        cases.push_back({"unknown block before the picture", bytes, "unknown block"});
    }
    {
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 2);
        bytes.insert(bytes.end(), {0x21, 0xfe, 200, 'a', 'b'});
        cases.push_back({"comment cut short", bytes, "cut short"});
    }
    cases.push_back({"empty file", {}, "cut short"});
    cases.push_back({"not a GIF", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0, 0}, "not a GIF"});
    return cases;
}

TEST(GifDecoder, HostileFilesRefusedWithAReason)
{
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        expectRefused(decodeGif, c.bytes, c.reasonHas);
    }
}

// The codes after a clear code, at the widths a decoder reads them: each
// code but the first after the clear adds a string to the table, and codes
// are read a bit wider once the next string's code no longer fits, up to 12
// bits (a full table takes no more strings).
std::vector<gif_files::Code> afterClear(unsigned codeSize, const std::vector<unsigned>& values)
{
    const unsigned clear = 1u << codeSize;
    std::vector<gif_files::Code> codes = {{clear, codeSize + 1}};
    for (size_t k = 0; k < values.size(); ++k) {
        const size_t nextString = std::min<size_t>(clear + 2 + (k > 0 ? k - 1 : 0), 4096);
        unsigned width = codeSize + 1;
        while (width < 12 && nextString >= (size_t(1) << width)) ++width;
        codes.push_back({values[k], width});
    }
    return codes;
}

// A hand-made file: a screen of `width` x `height` with a table of
// `mapEntries` greys (entry i is i, i, i), one frame covering it, of this
// LZW data. Without the trailer: with it the file reads just as well.
std::vector<unsigned char> handMade(unsigned width, unsigned height, unsigned mapEntries, unsigned codeSize,
                                    const std::vector<gif_files::Code>& codes)
{
    std::vector<unsigned char> bytes = gif_files::screen(width, height, mapEntries);
    gif_files::putDescriptor(bytes, 0, 0, width, height);
    gif_files::putLzwData(bytes, codeSize, codes);
    return bytes;
}

Rgba grey(unsigned v) { return {v, v, v, 255}; }
const Rgba kOpaqueBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// Minimum code sizes of 9 to 11, codes of 10 to 12 bits from the start:
// pixel values, a string of the table, and the one it is about to hold (the
// last string and its own first pixel). Values past the table (here past
// 255) are opaque black. Cut anywhere, the file is refused.
TEST(GifDecoder, CodeSizesAbove8)
{
    const struct {
        unsigned codeSize, a, b;
        Rgba colourA, colourB;
    } cases[] = {
        {9, 1, 300, grey(1), kOpaqueBlack},
        {10, 2, 255, grey(2), grey(255)},
        {11, 2047, 4, kOpaqueBlack, grey(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code size " + std::to_string(c.codeSize));
        const unsigned clear = 1u << c.codeSize, w = c.codeSize + 1;
        // a; b, the table taking "a b" at clear + 2; that string, the table
        // taking "b a"; clear + 4, "a b a", as the table takes it; the end.
        const std::vector<gif_files::Code> codes = {{clear, w},     {c.a, w},       {c.b, w},
                                                    {clear + 2, w}, {clear + 4, w}, {clear + 1, w}};
        const std::vector<unsigned char> bytes = handMade(7, 1, 256, c.codeSize, codes);
        const Rgba a = c.colourA, b = c.colourB;
        expectPixels(decodeGif, bytes, 7, 1, {a, b, a, b, a, b, a});
        expectCutsRefused(decodeGif, bytes, "");
    }
}

// Long runs of codes at code sizes 9 and 11: the codes widen from 10 bits
// to 11 and 12 as the table fills, and a full table takes no more strings
// until a clear code, its codes staying 12 bits.
TEST(GifDecoder, CodesWidenAndTheTableFillsAboveCodeSize8)
{
    const struct {
        unsigned codeSize, values, string;  // pixel values, then the string of that code
        unsigned width, height;
    } cases[] = {
        // The table holds codes up to 2112 after 1600 values.
        {9, 1600, 2000, 89, 18},
        // The table is full (4095) after 2047 values; 53 more add nothing.
        {11, 2100, 4095, 421, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code size " + std::to_string(c.codeSize));
        const unsigned clear = 1u << c.codeSize;
        const auto colour = [](unsigned v) { return v < 256 ? grey(v) : kOpaqueBlack; };
        std::vector<unsigned> values;
        std::vector<Rgba> want;
        for (unsigned k = 0; k < c.values; ++k) {
            values.push_back(k * 37 % clear);
            want.push_back(colour(values.back()));
        }
        // The string of code e came with the value read (e - clear - 1)th
        // (counting from 0): the value before that one, then that one.
        const unsigned k = c.string - clear - 1;
        want.push_back(colour(values[k - 1]));
        want.push_back(colour(values[k]));
        values.push_back(c.string);
        std::vector<gif_files::Code> codes;
        if (c.codeSize == 9) {
            values.push_back(clear + 1);
            codes = afterClear(c.codeSize, values);
        } else {
            codes = afterClear(c.codeSize, values);
            // After a clear, the table starts again: 7, then its first
            // string before it holds it, "7 7".
            const std::vector<gif_files::Code> again = afterClear(c.codeSize, {7, clear + 2, clear + 1});
            codes.insert(codes.end(), again.begin(), again.end());
            want.insert(want.end(), 3, grey(7));
        }
        ASSERT_EQ(want.size(), size_t(c.width) * c.height);
        expectPixels(decodeGif, handMade(c.width, c.height, 256, c.codeSize, codes), c.width, c.height, want);
    }
}

// Without any colour table, pixel values are greys from black to white, as
// many as the screen's table would have held: its size field counts though
// the table is not there, the frame's does not where the frame has no table
// of its own. A value past them is opaque black; the transparent index is
// clear.
TEST(GifDecoder, NoColourTableReadsGreys)
{
    const struct {
        const char* name;
        unsigned screenSizeField, frameFlags, codeSize;
        int transparent;
        std::vector<unsigned> values;
        std::vector<Rgba> want;
    } cases[] = {
        {"2 greys", 0, 0, 2, -1, {0, 1, 2, 3}, {grey(0), grey(255), kOpaqueBlack, kOpaqueBlack}},
        {"4 greys", 1, 0, 2, -1, {0, 1, 2, 3}, {grey(0), grey(85), grey(170), grey(255)}},
        {"8 greys", 2, 0, 3, -1, {0, 1, 2, 3, 4, 5, 6, 7},
         {grey(0), grey(36), grey(73), grey(109), grey(146), grey(182), grey(219), grey(255)}},
        {"256 greys", 7, 0, 8, -1, {0, 1, 128, 254, 255}, {grey(0), grey(1), grey(128), grey(254), grey(255)}},
        {"a frame's size field without its table", 1, 0x07, 8, -1, {0, 1, 2, 3, 4},
         {grey(0), grey(85), grey(170), grey(255), kOpaqueBlack}},
        {"4 greys, one transparent", 1, 0, 2, 1, {0, 1, 2, 3}, {grey(0), kClear, grey(170), grey(255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned width = static_cast<unsigned>(c.values.size());
        std::vector<unsigned char> bytes = gif_files::screen(width, 1, 0);
        bytes.at(10) = static_cast<unsigned char>(0x70 | c.screenSizeField);
        if (c.transparent >= 0)
            bytes.insert(bytes.end(), {0x21, 0xf9, 4, 1, 0, 0, static_cast<unsigned char>(c.transparent), 0});
        gif_files::putDescriptor(bytes, 0, 0, width, 1, c.frameFlags);
        std::vector<unsigned> values = c.values;
        values.push_back((1u << c.codeSize) + 1);
        gif_files::putLzwData(bytes, c.codeSize, afterClear(c.codeSize, values));
        bytes.push_back(';');
        expectPixels(decodeGif, bytes, static_cast<int>(width), 1, c.want);
    }
}

// A million empty comment blocks between the control block and its frame:
// passed over in a loop that keeps nothing, and the control block still
// counts.
TEST(GifDecoder, MillionEmptyExtensionBlocks)
{
    const File file = oneFrame(3, 2, kEight, withControls(pattern(0, 0, 3, 2, 8), {{true, 1}}));
    std::vector<unsigned char> bytes = gif_files::writeGif(file);
    ASSERT_FALSE(bytes.empty());
    // The control block is the first block after the screen: 8 bytes.
    const size_t at = gif_files::blocksStart(bytes) + 8;
    ASSERT_EQ(bytes.at(at), ',');
    std::vector<unsigned char> empties;
    for (int i = 0; i < 1000000; ++i) empties.insert(empties.end(), {0x21, 0xfe, 0x00});
    bytes.insert(bytes.begin() + at, empties.begin(), empties.end());

    // Kept, the blocks would take tens of megabytes (a record and a block
    // each); passed over, nothing grows.
    const test_support::PeakResidentGrowth peak;
    expectFirstFrame(bytes, file);
    if (!peak.measures()) GTEST_SKIP() << test_support::kPeakNotMeasured;
    EXPECT_LT(peak.grownKb(), 8 << 10) << "kB touched";
}

// The file `small` describes, its first frame (placed at 0,0, without
// controls) claiming `width` x `height` and `flags`, its screen too when
// `screenAlso`: the data stays that of the small frame.
std::vector<unsigned char> claimingMore(const File& small, unsigned width, unsigned height, unsigned flags,
                                        bool screenAlso)
{
    std::vector<unsigned char> bytes = gif_files::writeGif(small);
    if (bytes.empty()) return bytes;
    const size_t at = gif_files::blocksStart(bytes);
    EXPECT_EQ(bytes.at(at), ',');
    const unsigned char claim[] = {static_cast<unsigned char>(width & 0xff), static_cast<unsigned char>(width >> 8),
                                   static_cast<unsigned char>(height & 0xff), static_cast<unsigned char>(height >> 8)};
    std::copy(claim, claim + 4, bytes.begin() + at + 5);
    bytes.at(at + 9) = static_cast<unsigned char>((bytes.at(at + 9) & ~0x40) | flags);
    if (screenAlso) std::copy(claim, claim + 4, bytes.begin() + 6);
    return bytes;
}

// A few bytes may claim a frame of 64 megapixels (256 MB of canvas). Where
// the data ends before the frame does, the file is refused after work that
// grows with its data: the canvas comes zeroed, untouched but for the rows
// the data reached, which the memory touched tells.
TEST(GifDecoder, FrameClaimingMoreThanItsDataIsRefusedAfterItsDatasWork)
{
    const File tiny = oneFrame(1, 1, kEight, pattern(0, 0, 8, 8, 8));
    // About a megapixel of data, 128 rows of the frame, before the refusal.
    const File megapixel = oneFrame(1, 1, kEight, pattern(0, 0, 1024, 1024, 8));
    std::vector<HostileCase> cases = {
        {"8192x8192 frame on a 1x1 screen", claimingMore(tiny, 8192, 8192, 0, false), "last pixel"},
        {"8192x8192 interlaced frame on a 1x1 screen", claimingMore(tiny, 8192, 8192, 0x40, false), "last pixel"},
        {"16384x4096 frame on a 1x1 screen", claimingMore(tiny, 16384, 4096, 0, false), "last pixel"},
        {"8192x8192 frame on a screen as large", claimingMore(tiny, 8192, 8192, 0, true), "last pixel"},
        {"a megapixel of data in an 8192x8192 frame", claimingMore(megapixel, 8192, 8192, 0, false), "last pixel"},
    };
    {
        // The file ends within the data, before the end code.
        std::vector<unsigned char> bytes = claimingMore(megapixel, 8192, 8192, 0, false);
        bytes.resize(bytes.size() / 2);
        cases.push_back({"8192x8192 frame whose file ends in its data", bytes, "cut short"});
    }
    {
        // Code 7 at a table that holds 0 to 5, after the first pixel.
        std::vector<unsigned char> bytes = gif_files::screen(1, 1, 4);
        gif_files::putDescriptor(bytes, 0, 0, 8192, 8192);
        bytes.insert(bytes.end(), {2, 4, 0xfc, 0xff, 0xff, 0xff, 0, ';'});
        cases.push_back({"8192x8192 frame whose data is damaged", bytes, ""});
    }
    bool measured = true;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 20u);
        const test_support::PeakResidentGrowth peak;
        expectRefused(decodeGif, c.bytes, c.reasonHas);
        measured = measured && peak.measures();
        if (peak.measures()) {
            EXPECT_LT(peak.grownKb(), 8 << 10) << "kB touched";
        }
    }
    if (!measured) GTEST_SKIP() << test_support::kPeakNotMeasured;
}

// A few bytes may claim a screen (or place a frame so far out that the
// canvas widens to hold it) of 64 megapixels around a small frame: a
// picture that size is given, transparent around the frame, after work that
// grows with the frame; the canvas outside it is never written, which the
// memory touched tells.
TEST(GifDecoder, SmallFrameOnALargeCanvasCostsTheFramesWork)
{
    const struct {
        const char* name;
        File file;
    } cases[] = {
        {"8x8 frame in the middle of an 8192x8192 screen", oneFrame(8192, 8192, kEight, pattern(4000, 4000, 8, 8, 8))},
        {"8x8 frame placed at 8000,8000 on a 1x1 screen", oneFrame(1, 1, kEight, pattern(8000, 8000, 8, 8, 8))},
    };
    bool measured = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame& frame = c.file.frames.at(0);
        const std::vector<unsigned char> bytes = gif_files::writeGif(c.file);
        ASSERT_LT(bytes.size(), 200u);
        const test_support::PeakResidentGrowth peak;
        DecodedPicture picture;
        std::string reason;
        ASSERT_TRUE(decodeGif(bytes.data(), bytes.size(), picture, reason)) << reason;
        measured = measured && peak.measures();
        // The canvas is 256 MB; under the sanitizers its shadow, an eighth
        // of it, is written all the same.
        if (peak.measures()) {
            EXPECT_LT(peak.grownKb(), 64 << 10) << "kB touched";
        }
        ASSERT_EQ(picture.channels, 4);
        EXPECT_EQ(picture.width, std::max(c.file.screenWidth, frame.left + frame.width));
        EXPECT_EQ(picture.height, std::max(c.file.screenHeight, frame.top + frame.height));
        const auto at = [&](int x, int y) { return picture.row(y) + static_cast<size_t>(x) * 4; };
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const Rgb want = kEight[frame.indices[static_cast<size_t>(y) * frame.width + x]];
                const unsigned char* p = at(frame.left + x, frame.top + y);
                EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), (Rgba{want.r, want.g, want.b, 255})) << x << "," << y;
            }
        // Around the frame, and at the canvas's corners: transparent black.
        const int xs[] = {0, frame.left - 1, frame.left + frame.width, picture.width - 1};
        const int ys[] = {0, frame.top - 1, frame.top + frame.height, picture.height - 1};
        for (int y : ys)
            for (int x : xs) {
                const bool inFrame = x >= frame.left && x < frame.left + frame.width && y >= frame.top &&
                                     y < frame.top + frame.height;
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || inFrame) continue;
                const unsigned char* p = at(x, y);
                EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), (Rgba{0, 0, 0, 0})) << x << "," << y;
            }
    }
    if (!measured) GTEST_SKIP() << test_support::kPeakNotMeasured;
}

}  // namespace
}  // namespace inkwave
