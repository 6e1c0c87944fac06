// Bitmaps the tests write, in every header, depth and compression read,
// decoded to the pixels written; hostile ones refused with a reason or
// decoded within the picture, and every cut or damaged copy of the valid
// ones read without a fault (run under the address sanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "PictureChecks.h"
#include "engine/pictures/PictureFormats.h"

namespace inkwave {
namespace {

using namespace bmp_files;
using namespace picture_checks;

constexpr Rgba kBlack{0, 0, 0, 255};

// Palette entry i of the tests' palettes: every channel differs from entry
// to entry and from the others.
Rgba entry(unsigned i)
{
    return {static_cast<unsigned char>(i * 37 + 5), static_cast<unsigned char>(255 - i * 11),
            static_cast<unsigned char>(i * 3 + 1), 255};
}

std::vector<Rgba> palette(unsigned n)
{
    std::vector<Rgba> p;
    for (unsigned i = 0; i < n; ++i) p.push_back(entry(i));
    return p;
}

struct Case {
    std::string name;
    Bytes file;
    Expected want;
};

// A palette bitmap of indexes (x * 3 + y * 5 + 1) mod `indexes`, where an
// index past the palette written is black.
Case paletteCase(const std::string& name, DibForm f, int width, int height, unsigned indexes)
{
    const bool topDown = f.height < 0;
    f.width = width;
    f.height = topDown ? -height : height;
    Expected want{width, height, {}};
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned i = (x * 3 + y * 5 + 1) % indexes;
            values.push_back(i);
            want.pixels.push_back(i < f.palette.size() ? f.palette[i] : kBlack);
        }
    return {name, bmpFile(dibHeader(f), packRows(values, width, height, f.bits, topDown)), want};
}

// A 24-bit bitmap of a colour ramp.
Case rgbCase(const std::string& name, DibForm f, int width, int height)
{
    const bool topDown = f.height < 0;
    f.width = width;
    f.height = topDown ? -height : height;
    f.bits = 24;
    Expected want{width, height, {}};
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c{static_cast<unsigned char>(x * 40 + 3), static_cast<unsigned char>(y * 80 + 1),
                         static_cast<unsigned char>((x + y) * 20 + 7), 255};
            values.push_back(std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16);
            want.pixels.push_back(c);
        }
    return {name, bmpFile(dibHeader(f), packRows(values, width, height, 24, topDown)), want};
}

// A pixel of a 16- or 32-bit bitmap: its channels' values, in as many bits
// as their masks hold.
struct Packed {
    std::uint32_t r, g, b, a;
};

// A 16- or 32-bit bitmap of the given pixels (3 a row), whose masks are
// `masks` (red, green, blue, alpha, each contiguous) and whose value for
// the bits outside them is `filler`.
Case maskedCase(const std::string& name, DibForm f, const std::vector<std::uint32_t>& masks,
                const std::vector<Packed>& pixels, std::uint32_t filler, bool alphaRead)
{
    const int width = 3, height = static_cast<int>(pixels.size()) / 3;
    f.width = width;
    f.height = height;
    auto shiftOf = [](std::uint32_t m) {
        int s = 0;
        while (m && !(m >> s & 1)) ++s;
        return s;
    };
    auto bitsOf = [](std::uint32_t m) {
        int n = 0;
        for (; m; m &= m - 1) ++n;
        return n;
    };
    std::uint32_t used = 0;
    for (std::uint32_t m : masks) used |= m;
    Expected want{width, height, {}};
    std::vector<std::uint32_t> values;
    for (const Packed& p : pixels) {
        const std::uint32_t channel[4] = {p.r, p.g, p.b, p.a};
        std::uint32_t v = filler & ~used;
        unsigned char out[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < masks.size(); ++i) {
            if (!masks[i]) continue;
            v |= channel[i] << shiftOf(masks[i]);
            if (i < 3 || alphaRead) out[i] = scaled(channel[i], bitsOf(masks[i]));
        }
        values.push_back(v);
        want.pixels.push_back({out[0], out[1], out[2], out[3]});
    }
    return {name, bmpFile(dibHeader(f), packRows(values, width, height, f.bits)), want};
}

const std::vector<std::uint32_t> k555 = {0x7C00, 0x03E0, 0x001F};
const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
const std::vector<std::uint32_t> kBgra = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// Values where rounding, bit copying and truncation give different bytes
// (a 5-bit 3 is 25, a 6-bit 5 is 20).
const std::vector<Packed> k5Bit = {{31, 0, 3, 0}, {3, 31, 16, 1}, {1, 2, 30, 0}, {16, 5, 0, 1}, {0, 0, 0, 0},
                                   {31, 31, 31, 1}};
const std::vector<Packed> k565Values = {{31, 63, 0, 0}, {3, 5, 31, 0}, {16, 32, 1, 0},
                                        {0, 1, 2, 0},   {29, 3, 4, 0}, {31, 62, 30, 0}};
const std::vector<Packed> k8BitAlpha = {{10, 20, 30, 0},   {200, 100, 50, 128}, {1, 2, 3, 255},
                                        {255, 0, 128, 7}, {90, 91, 92, 64},    {5, 250, 6, 200}};

DibForm form(std::uint32_t headerSize, unsigned bits, std::uint32_t compression = 0)
{
    DibForm f;
    f.headerSize = headerSize;
    f.bits = bits;
    f.compression = compression;
    return f;
}

DibForm withPalette(DibForm f, unsigned entries, std::uint32_t colours = 0)
{
    f.palette = palette(entries);
    f.colours = colours;
    return f;
}

DibForm withMasks(DibForm f, std::vector<std::uint32_t> masks)
{
    f.masks = std::move(masks);
    return f;
}

DibForm topDown(DibForm f)
{
    f.height = -1;
    return f;
}

// An 8-bit RLE bitmap of the 256-entry palette, or a 4-bit one of 16.
Bytes rleFile(unsigned bits, int width, int height, const Bytes& stream, std::int32_t storedHeight = 0)
{
    DibForm f = withPalette(form(40, bits, bits == 8 ? 1 : 2), bits == 8 ? 256 : 16);
    f.width = width;
    f.height = storedHeight ? storedHeight : height;
    return bmpFile(dibHeader(f), stream);
}

// Rows of pixels from palette indexes (-1: never reached, transparent), top row first.
Expected rlePixels(int width, const std::vector<int>& indexes)
{
    Expected e{width, static_cast<int>(indexes.size()) / width, {}};
    for (int i : indexes) e.pixels.push_back(i < 0 ? kClear : entry(static_cast<unsigned>(i)));
    return e;
}

constexpr int T = -1;

std::vector<Case> validBitmaps()
{
    std::vector<Case> cases = {
        rgbCase("core header, 24-bit", form(12, 24), 5, 3),
        paletteCase("core header, 8-bit, palette of 3-byte entries", withPalette(form(12, 8), 256), 4, 3, 256),
        // The file's palette ends where its pixels start: 4 entries, and indexes past them black.
        paletteCase("core header, palette shorter than the bits allow", withPalette(form(12, 8), 4), 5, 2, 7),
        paletteCase("OS/2 2.x 64-byte header, 8-bit", withPalette(form(64, 8), 256), 3, 2, 256),
        rgbCase("OS/2 2.x 16-byte header, 24-bit", form(16, 24), 2, 2),
        paletteCase("1-bit, 9 wide", withPalette(form(40, 1), 2, 2), 9, 3, 2),
        paletteCase("1-bit, 33 wide (rows of 8 bytes)", withPalette(form(40, 1), 2), 33, 2, 2),
        paletteCase("4-bit", withPalette(form(40, 4), 16), 5, 2, 16),
        paletteCase("8-bit", withPalette(form(40, 8), 256), 3, 2, 256),
        paletteCase("8-bit, 3 colours used, indexes past them black", withPalette(form(40, 8), 3, 3), 4, 2, 8),
        paletteCase("8-bit, V5 header", withPalette(form(124, 8), 256), 3, 3, 256),
        rgbCase("24-bit, rows padded", form(40, 24), 3, 2),
        rgbCase("24-bit, V4 header", form(108, 24), 2, 2),
        rgbCase("24-bit top-down", topDown(form(40, 24)), 3, 3),
        paletteCase("4-bit top-down", topDown(withPalette(form(40, 4), 16)), 5, 3, 16),
        // The unused top bit set, in a 16-bit BI_RGB: 5-5-5.
        maskedCase("16-bit 5-5-5", form(40, 16), k555, k5Bit, 0x8000, false),
        maskedCase("16-bit 5-6-5 bitfields after the header", withMasks(form(40, 16, 3), k565), k565, k565Values, 0,
                   false),
        maskedCase("16-bit 5-6-5 bitfields in a V3 header", withMasks(form(56, 16, 3), k565), k565, k565Values, 0,
                   false),
        maskedCase("16-bit 1-5-5-5 with its alpha in a V4 header",
                   withMasks(form(108, 16, 3), {0x7C00, 0x03E0, 0x001F, 0x8000}), {0x7C00, 0x03E0, 0x001F, 0x8000},
                   k5Bit, 0, true),
        // The fourth byte of a 32-bit BI_RGB is not alpha, whatever the header.
        maskedCase("32-bit BI_RGB", form(40, 32), kBgra, k8BitAlpha, 0, false),
        maskedCase("32-bit BI_RGB, V5 header", form(124, 32), kBgra, k8BitAlpha, 0, false),
        maskedCase("32-bit with alpha in a V5 header", withMasks(form(124, 32, 3), kBgra), kBgra, k8BitAlpha, 0, true),
        maskedCase("32-bit R,G,B,x bitfields in a V2 header", withMasks(form(52, 32, 3), {0xFF, 0xFF00, 0xFF0000}),
                   {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, k8BitAlpha, 0, false),
        maskedCase("32-bit 10-10-10-2 alpha bitfields after the header",
                   withMasks(form(40, 32, 6), {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}),
                   {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                   {{1023, 0, 512, 3}, {1, 2, 1021, 0}, {100, 200, 300, 1}, {511, 513, 3, 2}, {0, 0, 0, 3},
                    {1023, 1023, 1023, 1}},
                   0, true),
        // One mask over the whole pixel: its 32 bits rounded to 8.
        maskedCase("32-bit, red mask of all ones", withMasks(form(40, 32, 3), {0xFFFFFFFF, 0, 0}), {0xFFFFFFFF, 0, 0},
                   {{0xFFFFFFFF, 0, 0, 0}, {0x80000000, 0, 0, 0}, {0x7FFFFFFF, 0, 0, 0}, {0x00800000, 0, 0, 0},
                    {0, 0, 0, 0}, {0x01000000, 0, 0, 0}},
                   0, false),
    };

    // Every alpha 0 under an alpha mask: a writer that left it unset; opaque.
    Case unset = maskedCase("32-bit, alpha mask but every alpha 0", withMasks(form(124, 32, 3), kBgra), kBgra,
                            {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}, 0, true);
    for (Rgba& p : unset.want.pixels) p.a = 255;
    cases.push_back(unset);

    // RLE8: an encoded run, an odd absolute run (padded), end of line, a
    // delta over the end of one row into the next, end of bitmap.
    cases.push_back({"RLE8",
                     rleFile(8, 6, 4,
                             {3, 10, 0, 3, 5, 6, 7, 0, 0, 0,  //
                              0, 4, 1, 2, 3, 4, 0, 2, 1, 1,  //
                              1, 9, 0, 0,                    //
                              2, 32, 0, 1}),
                     rlePixels(6, {32, 32, T, T, T, T,  //
                                   T, T, T, T, T, 9,    //
                                   1, 2, 3, 4, T, T,    //
                                   10, 10, 10, 5, 6, 7})});
    // RLE4: an encoded run of two alternating colours, an even and an odd
    // absolute run, a delta along a row.
    cases.push_back({"RLE4",
                     rleFile(4, 5, 3,
                             {5, 0x12, 0, 0,                        //
                              0, 3, 0x34, 0x50, 0, 2, 1, 0, 1, 0x70, 0, 0,  //
                              0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1}),
                     rlePixels(5, {10, 11, 12, 13, 14,  //
                                   3, 4, 5, T, 7,       //
                                   1, 2, 1, 2, 1})});
    cases.push_back({"RLE8 reaching every pixel", rleFile(8, 3, 2, {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
                     rlePixels(3, {1, 2, 3, 7, 7, 7})});
    return cases;
}

void expectDecoded(const Case& c)
{
    SCOPED_TRACE(c.name);
    expectPixels(decodeBmp, c.file.b, c.want.width, c.want.height, c.want.pixels);
}

TEST(BmpDecoder, DecodesThePixelsWritten)
{
    for (const Case& c : validBitmaps()) expectDecoded(c);
}

// Runs and moves that would leave the picture, and data that ends before
// the bitmap does, have no right pixels: refused, never written outside.
TEST(BmpDecoder, RleLeavingThePictureIsRefused)
{
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } refused[] = {
        {"RLE8 absolute run longer than the row", rleFile(8, 3, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 9, 0, 1}),
         "past the end of a row"},
        {"RLE4 absolute run longer than the row", rleFile(4, 3, 2, {0, 6, 0x12, 0x34, 0x56, 0, 0, 0, 1, 0x90, 0, 1}),
         "past the end of a row"},
        {"RLE8 encoded run longer than the row", rleFile(8, 3, 2, {10, 4, 0, 0, 1, 5, 0, 1}), "past the end of a row"},
        {"RLE4 encoded run longer than the row", rleFile(4, 3, 2, {200, 0x45, 1, 0x60}), "past the end of a row"},
        {"delta past the right edge", rleFile(8, 3, 2, {1, 1, 0, 2, 5, 0, 0, 0, 3, 2}), "out of the picture"},
        {"delta past the top", rleFile(8, 3, 2, {1, 1, 0, 2, 0, 2, 3, 2}), "out of the picture"},
        {"delta cut short", rleFile(8, 3, 2, {1, 1, 0, 2, 1}), "cut short"},
        {"absolute run past the end of the file", rleFile(8, 3, 2, {1, 1, 0, 10, 1, 2}), "cut short"},
        {"RLE4 absolute run past the end of the file", rleFile(4, 3, 2, {1, 0x10, 0, 5, 0x12}), "cut short"},
        {"file cut inside a command", rleFile(8, 3, 2, {2, 6, 0}), "cut short"},
        {"no end of the bitmap", rleFile(8, 3, 2, {2, 6}), "cut short"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectRefused(decodeBmp, c.file.b, c.reason);
    }
    // Ends of lines that run past the last row end the bitmap as its mark
    // does; an index past a 4-entry palette is black.
    const Case cases[] = {
        {"ends of lines past the last row", rleFile(8, 2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3}), rlePixels(2, {1, 1})},
        {"RLE8 index past the palette",
         [] {
             DibForm f = withPalette(form(40, 8, 1), 4, 4);
             f.width = 2;
             return bmpFile(dibHeader(f), {1, 3, 1, 200, 0, 1});
         }(),
         {2, 1, {entry(3), kBlack}}},
    };
    for (const Case& c : cases) expectDecoded(c);
}

struct Refused {
    std::string name;
    Bytes file;
    std::string reason;  // words the reason given holds
};

Bytes withDib(DibForm f, int width, int height, size_t pixelBytes)
{
    f.width = width;
    f.height = height;
    return bmpFile(dibHeader(f), Bytes().zeros(pixelBytes));
}

// A bitmap without its file header, as a clipboard holds it (no icon masks).
bool decodeBareDib(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    return decodeDib(data, size, false, out, reason);
}

TEST(BmpDecoder, RefusesWithAReason)
{
    Bytes offsetPast = withDib(form(40, 24), 2, 2, 16);
    offsetPast.b[10] = 200;
    Bytes hugePalette = withDib(withPalette(form(40, 8), 2, 0x80000000u), 2, 2, 8);
    const std::vector<Refused> cases = {
        {"not a bitmap", Bytes{'G', 'I', 'F', '8'}, "not a BMP"},
        {"file header only", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}, "cut short"},
        {"info header cut short", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0},
         "cut short"},
        {"unknown header size", withDib(form(100, 24), 1, 1, 4), "header"},
        {"2 bits a pixel", withDib(withPalette(form(40, 2), 4), 4, 1, 4), "bits"},
        {"64 bits a pixel", withDib(form(40, 64), 1, 1, 8), "bits"},
        {"holding a JPEG", withDib(form(40, 24, 4), 1, 1, 4), "JPEG"},
        {"holding a PNG", withDib(form(40, 24, 5), 1, 1, 4), "PNG"},
        {"OS/2 Huffman compression", withDib(form(64, 1, 3), 1, 1, 4), "OS/2"},
        {"unknown compression", withDib(form(40, 24, 11), 1, 1, 4), "compression"},
        {"RLE8 with 4 bits", withDib(withPalette(form(40, 4, 1), 16), 1, 1, 4), "RLE"},
        {"RLE top-down", rleFile(8, 2, 2, {2, 1, 0, 1}, -2), "top-down"},
        {"100000 x 100000", withDib(form(40, 24), 100000, 100000, 16), "larger"},
        {"16384 x 4096 in a few bytes", withDib(form(40, 24), 16384, 4096, 16), "cut short"},
        {"height INT32_MIN", withDib(form(40, 24), 1, INT32_MIN, 16), "height"},
        {"negative width", withDib(form(40, 24), -4, 1, 16), "width"},
        {"side of 0", withDib(form(40, 24), 0, 4, 16), "no picture"},
        {"pixel offset past the end", offsetPast, "past the end"},
        // The last row without its padding is read; one byte fewer is not.
        {"pixel data cut short", withDib(form(40, 24), 3, 2, 12 + 8), "cut short"},
        {"bitfield masks all 0", withDib(withMasks(form(40, 16, 3), {0, 0, 0}), 1, 1, 4), "mask"},
        {"bitfield masks all ones", withDib(withMasks(form(40, 32, 3), {~0u, ~0u, ~0u}), 1, 1, 4), "overlapping"},
        {"bitfield masks overlapping", withDib(withMasks(form(40, 16, 3), {0xFC00, 0x07E0, 0x1F}), 1, 1, 4),
         "overlapping"},
        {"alpha mask overlapping", withDib(withMasks(form(124, 32, 3), {0xFF0000, 0xFF00, 0xFF, 0x1FF}), 1, 1, 4),
         "overlapping"},
        {"bitfield mask of scattered bits", withDib(withMasks(form(40, 16, 3), {0xF00F, 0x0F00, 0xF0}), 1, 1, 4),
         "scattered"},
        {"16-bit mask wider than the pixel", withDib(withMasks(form(40, 16, 3), {0x1F0000, 0x7E0, 0x1F}), 1, 1, 4),
         "wider"},
        {"bitfields with 24 bits", withDib(withMasks(form(40, 24, 3), {0xFF0000, 0xFF00, 0xFF}), 1, 1, 4),
         "bitfields"},
        {"masks cut short", bmpFile(dibHeader(form(40, 16, 3)), Bytes{0, 0xF8}), "masks"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(decodeBmp, c.file.b, c.reason);
    }

    // A claim of 2^31 colours: a file's palette ends where its pixels start
    // (black beyond it); a bitmap without a file header, whose pixels follow
    // the palette, has them past its end.
    DecodedPicture pic;
    std::string reason;
    ASSERT_TRUE(decode(decodeBmp, hugePalette.b, pic, reason)) << reason;
    EXPECT_EQ(pic.width, 2);
    DibForm f = withPalette(form(40, 8), 2, 0x80000000u);
    f.width = f.height = 2;
    expectRefused(decodeBareDib, Bytes().add(dibHeader(f)).zeros(8).b, "past the end");
}

// The file header's pixel offset written as `offset`.
Bytes withOffset(Bytes file, std::uint32_t offset)
{
    for (int i = 0; i < 4; ++i) file.b[10 + i] = static_cast<unsigned char>(offset >> (8 * i));
    return file;
}

// Pixels said to start inside the headers or the colour table the header
// declares would come out shifted: refused. An offset of 0 (pixels after
// the palette), a gap before the pixels, and the table of a header that
// does not count its colours are read.
TEST(BmpDecoder, PixelOffsetInsideHeadersOrColourTableIsRefused)
{
    // 14 + 40 bytes of headers, then 4 entries of 4 bytes: the pixels at 70.
    const Case fourColours = paletteCase("8-bit, 4 colours", withPalette(form(40, 8), 4, 4), 3, 2, 4);
    // 14 + 40, then 256 entries (a count of 0): the pixels at 1078.
    const Case allColours = paletteCase("8-bit, 256 colours", withPalette(form(40, 8), 256), 3, 2, 256);
    const Case rgb = rgbCase("24-bit", form(40, 24), 3, 2);
    // Masks of 12 bytes after the 40-byte header: the pixels at 66.
    const Case masked = maskedCase("16-bit 5-6-5", withMasks(form(40, 16, 3), k565), k565, k565Values, 0, false);
    const std::string kHeaders = "pixel data offset inside the headers";
    const std::string kTable = "pixel data offset inside the colour table";
    const Refused refused[] = {
        {"in the file header", withOffset(fourColours.file, 10), kHeaders},
        {"in the info header", withOffset(rgb.file, 30), kHeaders},
        {"in the masks after the header", withOffset(masked.file, 54), kHeaders},
        {"at the colour table", withOffset(fourColours.file, 54), kTable},
        {"two entries into a table of 4", withOffset(fourColours.file, 62), kTable},
        {"a byte short of the end of a table of 4", withOffset(fourColours.file, 69), kTable},
        {"16 entries into a table of 256", withOffset(allColours.file, 54 + 64), kTable},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        expectRefusedSaying(decodeBmp, c.file.b, c.reason);
    }

    // A gap of 6 bytes between the table and the pixels.
    DibForm gapForm = withPalette(form(40, 8), 4, 4);
    gapForm.width = 2;
    gapForm.height = 1;
    Bytes gap = bmpFile(Bytes().add(dibHeader(gapForm)).zeros(6), Bytes{3, 1, 0, 0});
    // A 24-bit picture's table goes unused: its pixels may start where the
    // 2 colours it counts would.
    DibForm unusedForm = form(40, 24);
    unusedForm.colours = 2;
    unusedForm.width = 1;
    unusedForm.height = 1;
    const Bytes unused = bmpFile(dibHeader(unusedForm), Bytes{30, 20, 10, 0});
    const Case read[] = {
        {"offset 0", withOffset(fourColours.file, 0), fourColours.want},
        {"offset 0, 256 colours", withOffset(allColours.file, 0), allColours.want},
        {"a gap after the table", gap, {2, 1, {entry(3), entry(1)}}},
        {"a 24-bit picture's unused table", unused, {1, 1, {{10, 20, 30, 255}}}},
    };
    for (const Case& c : read) expectDecoded(c);
}

// Without a file header the pixels follow the palette, which a 24-bit
// picture may have too.
TEST(BmpDecoder, DibPixelsFollowItsPalette)
{
    for (unsigned colours : {0u, 2u, 5u}) {
        DibForm f = withPalette(form(40, 24), colours, colours);
        f.width = 2;
        f.height = 1;
        SCOPED_TRACE(std::to_string(colours) + " colours");
        expectPixels(decodeBareDib, Bytes().add(dibHeader(f)).add(Bytes{1, 2, 3, 4, 5, 6, 0, 0}).b, 2, 1,
                     {{3, 2, 1, 255}, {6, 5, 4, 255}});
    }
}

// Every cut of the valid files, and every byte of them set to 0, 128 or 255:
// refused or decoded, never a read outside the file (the sanitizers tell).
TEST(BmpDecoder, CutAndDamagedFilesStayInBounds)
{
    for (const Case& c : validBitmaps()) {
        SCOPED_TRACE(c.name);
        expectCutAndDamagedReadOrRefused(decodeBmp, c.file.b, everyByteSetTo({0x00, 0xFF, 0x80}));
    }
}

}  // namespace
}  // namespace inkwave
