// Icons and cursors the tests write: the picture chosen (largest, then
// deepest, by the picture's own header where a cursor's directory holds the
// hotspot), decoded with its alpha or AND mask or as a PNG; directories
// that lie refused or bounded by the picture's own header.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "BmpFiles.h"
#include "PictureChecks.h"
#include "engine/pictures/PictureFormats.h"

namespace inkwave {
namespace {

using namespace bmp_files;
using namespace picture_checks;

// The colour of pixel (x, y) of the tests' icons, seeded so that two icons differ.
Rgba colour(int x, int y, int seed)
{
    return {static_cast<unsigned char>(x * 50 + seed), static_cast<unsigned char>(y * 90 + 2 * seed),
            static_cast<unsigned char>(200 - x * 30 - seed), 255};
}

// An icon's bitmap: the header with the height doubled, then the colour
// rows, then the AND mask (1 = transparent) unless `mask` is empty.
Bytes iconDib(DibForm f, int width, int height, const std::vector<std::uint32_t>& values,
              const std::vector<std::uint32_t>& mask)
{
    f.width = width;
    f.height = 2 * height;
    Bytes out = dibHeader(f);
    out.add(packRows(values, width, height, f.bits));
    if (!mask.empty()) out.add(packRows(mask, width, height, 1));
    return out;
}

struct Icon {
    Bytes dib;
    Expected want;
};

// A 32-bit icon of the seeded colours with the alphas given (3 a row).
Icon icon32(const std::vector<unsigned char>& alphas, const std::vector<std::uint32_t>& mask, int seed = 0)
{
    const int w = 3, h = static_cast<int>(alphas.size()) / 3;
    Icon i{{}, {w, h, {}}};
    bool anyAlpha = false;
    for (unsigned char a : alphas) anyAlpha = anyAlpha || a;
    std::vector<std::uint32_t> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = colour(x, y, seed);
            const unsigned char a = alphas[size_t(y) * w + x];
            values.push_back(std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16 |
                             std::uint32_t(a) << 24);
            // Alphas all 0: the AND mask decides, or the picture is opaque without one.
            c.a = anyAlpha ? a : (!mask.empty() && mask[size_t(y) * w + x] ? 0 : 255);
            i.want.pixels.push_back(c);
        }
    DibForm f;
    f.bits = 32;
    i.dib = iconDib(f, w, h, values, mask);
    return i;
}

// A palette icon whose pixel (x, y) has index x + y * width mod the
// entries: `used` of them (the pixels follow them), or 2^bits.
Icon iconPalette(unsigned bits, int w, int h, const std::vector<std::uint32_t>& mask, unsigned used = 0)
{
    const unsigned entries = used ? used : 1u << bits;
    DibForm f;
    f.bits = bits;
    f.colours = used;
    for (unsigned i = 0; i < entries; ++i)
        f.palette.push_back(colour(static_cast<int>(i % 5), static_cast<int>(i / 5), 3));
    Icon icon{{}, {w, h, {}}};
    std::vector<std::uint32_t> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned index = (x + y * w) % entries;
            values.push_back(index);
            Rgba c = f.palette[index];
            if (!mask.empty() && mask[size_t(y) * w + x]) c.a = 0;
            icon.want.pixels.push_back(c);
        }
    icon.dib = iconDib(f, w, h, values, mask);
    return icon;
}

// An 8-bit RGBA PNG, unfiltered rows compressed by zlib.
Icon pngIcon(int w, int h)
{
    auto chunk = [](Bytes& out, const char* type, const Bytes& body) {
        out.u8(body.size() >> 24).u8(body.size() >> 16 & 255).u8(body.size() >> 8 & 255).u8(body.size() & 255);
        Bytes typed;
        for (int i = 0; i < 4; ++i) typed.u8(static_cast<unsigned char>(type[i]));
        typed.add(body);
        const uLong crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
        out.add(typed).u8(crc >> 24 & 255).u8(crc >> 16 & 255).u8(crc >> 8 & 255).u8(crc & 255);
    };
    Icon icon{{}, {w, h, {}}};
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.u8(0);
        for (int x = 0; x < w; ++x) {
            Rgba c = colour(x, y, 9);
            c.a = static_cast<unsigned char>((x + y) % 3 * 120);
            raw.u8(c.r).u8(c.g).u8(c.b).u8(c.a);
            icon.want.pixels.push_back(c);
        }
    }
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    Bytes idat;
    idat.b.assign(packed.begin(), packed.begin() + packedSize);
    Bytes ihdr;
    ihdr.u8(0).u8(0).u8(w >> 8).u8(w & 255).u8(0).u8(0).u8(h >> 8).u8(h & 255).u8(8).u8(6).u8(0).u8(0).u8(0);
    icon.dib = Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(icon.dib, "IHDR", ihdr);
    chunk(icon.dib, "IDAT", idat);
    chunk(icon.dib, "IEND", {});
    return icon;
}

struct Case {
    std::string name;
    Bytes file;
    Expected want;
};

std::vector<Case> validIcons()
{
    const std::vector<std::uint32_t> allClear(6, 1), someClear = {1, 0, 0, 0, 1, 1};
    const Icon alpha = icon32({0, 128, 255, 7, 64, 200}, allClear);
    const Icon unsetAlpha = icon32({0, 0, 0, 0, 0, 0}, someClear);
    const Icon palette8 = iconPalette(8, 3, 2, someClear);
    const Icon used5 = iconPalette(8, 3, 2, someClear, 5);
    std::vector<std::uint32_t> wideMask(33 * 2);
    for (size_t i = 0; i < wideMask.size(); ++i) wideMask[i] = i % 7 == 0 || i == 32;
    const Icon palette4 = iconPalette(4, 33, 2, wideMask);
    const Icon noMask = icon32({0, 0, 0}, {});
    const Icon png = pngIcon(3, 2);
    const Icon small = icon32({255, 255, 255}, {}, 1), large = icon32({255, 255, 255, 255, 255, 255}, {}, 2);
    const Icon deep = icon32({255, 90, 255}, {}, 4), shallow = iconPalette(8, 2, 1, {0, 1});
    Bytes longEntry = icoFile(1, {{16, 16, 1, 32, alpha.dib, 100000}});

    return {
        {"32-bit with alpha: the AND mask unused", icoFile(1, {{3, 2, 1, 32, alpha.dib}}), alpha.want},
        {"32-bit, every alpha 0: the AND mask decides", icoFile(1, {{3, 2, 1, 32, unsetAlpha.dib}}),
         unsetAlpha.want},
        {"8-bit with an AND mask", icoFile(1, {{3, 2, 0, 8, palette8.dib}}), palette8.want},
        {"8-bit, 5 colours used", icoFile(1, {{3, 2, 0, 8, used5.dib}}), used5.want},
        {"4-bit 33 wide, AND mask rows of 8 bytes", icoFile(1, {{33, 2, 16, 4, palette4.dib}}), palette4.want},
        {"AND mask missing, file ending after the colour rows", icoFile(1, {{3, 1, 1, 32, noMask.dib}}),
         noMask.want},
        {"PNG entry", icoFile(1, {{3, 2, 1, 32, png.dib}}), png.want},
        // The directory only chooses: a width byte of 0 is 256, larger than
        // 255; the size decoded is the header's.
        {"width byte 0 is 256", icoFile(1, {{255, 255, 1, 32, small.dib}, {0, 0, 1, 32, large.dib}}), large.want},
        {"equal sizes: the most bits", icoFile(1, {{16, 16, 1, 8, shallow.dib}, {16, 16, 1, 32, deep.dib}}),
         deep.want},
        {"equal sizes and bits: the first", icoFile(1, {{16, 16, 1, 32, deep.dib}, {16, 16, 1, 32, small.dib}}),
         deep.want},
        // A cursor's directory holds the hotspot (here 99 and 40) where an
        // icon's holds the bits: those of the picture's header count.
        {"cursor: bits from the bitmap's header",
         icoFile(2, {{16, 16, 3, 99, shallow.dib}, {16, 16, 1, 1, deep.dib}}), deep.want},
        {"cursor: bits from the PNG's header", icoFile(2, {{16, 16, 40, 40, shallow.dib}, {16, 16, 0, 0, png.dib}}),
         png.want},
        {"length past the end of the file", longEntry, alpha.want},
    };
}

TEST(IcoDecoder, DecodesTheChosenPicture)
{
    for (const Case& c : validIcons()) {
        SCOPED_TRACE(c.name);
        expectPixels(decodeIco, c.file.b, c.want.width, c.want.height, c.want.pixels);
    }
}

TEST(IcoDecoder, RefusesWithAReason)
{
    const Icon good = icon32({255, 255, 255}, {});
    // The directory says 16x16, the header 16000x16000 (stored 32000 high).
    Bytes giant = Bytes().add(dibHeader([] {
                              DibForm f;
                              f.width = 16000;
                              f.height = 32000;
                              f.bits = 32;
                              return f;
                          }()))
                      .zeros(64);
    DibForm deep;
    deep.bits = 64;
    DibForm rle;
    rle.bits = 8;
    rle.compression = 1;
    rle.palette = {{1, 2, 3, 255}};
    Bytes cutMask = icon32({0, 0, 0, 0, 0, 0}, std::vector<std::uint32_t>(6, 1)).dib;
    cutMask.b.pop_back();
    cutMask.b.pop_back();
    cutMask.b.pop_back();
    cutMask.b.pop_back();
    cutMask.b.pop_back();
    Bytes countPast = icoFile(1, {{3, 1, 1, 32, good.dib}});
    countPast.b[4] = 200;

    const struct {
        std::string name;
        Bytes file;
        std::string reason;  // words the reason given holds
    } cases[] = {
        {"too short", Bytes{0, 0, 1}, "not an icon"},
        {"type 3", icoFile(3, {{3, 1, 1, 32, good.dib}}), "not an icon"},
        {"reserved field set", [&] {
             Bytes b = icoFile(1, {{3, 1, 1, 32, good.dib}});
             b.b[0] = 1;
             return b;
         }(),
         "not an icon"},
        {"no pictures", icoFile(1, {}), "without pictures"},
        {"count past the file", countPast, "directory past the end"},
        {"entry offset past the file", icoFile(1, {{3, 1, 1, 32, good.dib, -1, 1000000}}), "past the end"},
        {"directory 16x16, header 16000x16000", icoFile(1, {{16, 16, 1, 32, giant}}), "larger"},
        {"chosen picture broken, another fine",
         icoFile(1, {{3, 1, 1, 32, good.dib}, {64, 64, 1, 64, iconDib(deep, 2, 2, {0, 0, 0, 0}, {0, 0, 0, 0})}}),
         "bits"},
        {"RLE bitmap", icoFile(1, {{2, 1, 1, 8, iconDib(rle, 2, 1, {0, 0}, {0, 0})}}), "RLE"},
        {"AND mask cut short", icoFile(1, {{3, 2, 1, 32, cutMask}}), "mask"},
        {"empty entry", icoFile(1, {{3, 1, 1, 32, good.dib, 0}}), "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(decodeIco, c.file.b, c.reason);
    }
}

// A 3 x 2 icon of `bits` (16 or 32) with the channel masks given (none:
// BI_RGB's), its pixels the seeded colours at each channel's depth, and the
// AND mask (1 = transparent). Where the pixels hold no alpha of their own
// (no alpha mask, or every alpha 0) the AND mask decides.
Icon iconMasked(unsigned bits, std::uint32_t compression, std::vector<std::uint32_t> masks,
                const std::vector<std::uint32_t>& andMask)
{
    const int w = 3, h = 2;
    const std::vector<std::uint32_t> plain = bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                                                        : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
    const std::vector<std::uint32_t>& m = masks.empty() ? plain : masks;
    auto place = [](std::uint32_t mask, unsigned v8, unsigned& shown) {
        int shift = 0, depth = 0;
        while (!(mask >> shift & 1)) ++shift;
        while (mask >> (shift + depth) & 1) ++depth;
        const std::uint32_t v = v8 >> (8 - depth);
        shown = scaled(v, depth);
        return v << shift;
    };
    Icon icon{{}, {w, h, {}}};
    std::vector<std::uint32_t> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y, 5);
            Rgba want{0, 0, 0, andMask[size_t(y) * w + x] ? 0u : 255u};
            values.push_back(place(m[0], c.r, want.r) | place(m[1], c.g, want.g) | place(m[2], c.b, want.b));
            icon.want.pixels.push_back(want);
        }
    DibForm f;
    f.bits = bits;
    f.compression = compression;
    f.masks = std::move(masks);
    icon.dib = iconDib(f, w, h, values, andMask);
    return icon;
}

TEST(IcoDecoder, AndMaskClearsPixelsOfEveryDepthWithoutAlpha)
{
    const std::vector<std::uint32_t> mask = {1, 0, 0, 0, 1, 1};
    const struct {
        std::string name;
        unsigned bits;
        Icon icon;
    } cases[] = {
        {"16-bit 5-5-5", 16, iconMasked(16, 0, {}, mask)},
        {"16-bit bitfields 5-6-5", 16, iconMasked(16, 3, {0xF800, 0x07E0, 0x001F}, mask)},
        {"32-bit bitfields, no alpha mask", 32, iconMasked(32, 3, {0xFF0000, 0xFF00, 0xFF}, mask)},
        {"32-bit bitfields, every alpha 0", 32, iconMasked(32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, mask)},
        {"32-bit plain, every alpha 0", 32, iconMasked(32, 0, {}, mask)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = icoFile(1, {{3, 2, 1, c.bits, c.icon.dib}});
        expectPixels(decodeIco, file.b, c.icon.want.width, c.icon.want.height, c.icon.want.pixels);
    }
}

// Every cut of the valid files, and every byte of them set to 0, 128 or
// 255: refused or decoded, never a read outside the file.
TEST(IcoDecoder, CutAndDamagedFilesStayInBounds)
{
    for (const Case& c : validIcons()) {
        SCOPED_TRACE(c.name);
        expectCutAndDamagedReadOrRefused(decodeIco, c.file.b, everyByteSetTo({0x00, 0xFF, 0x80}));
    }
}

}  // namespace
}  // namespace inkwave
