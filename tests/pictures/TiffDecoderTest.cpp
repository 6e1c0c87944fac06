// TIFF files libtiff's writer makes, in each colour form, depth, layout and
// orientation read, decoded to the pixels written (straight alpha, rows top
// down); hand-made hostile ones refused with a reason, and every cut or
// damaged copy of valid ones read without a fault (run under the address
// sanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "TiffFiles.h"
#include "engine/pictures/PictureFormats.h"

namespace inkwave {
namespace {

using namespace picture_checks;
using namespace tiff_files;

struct Case {
    std::string name;
    TiffForm form;
    std::vector<std::uint32_t> values;
    std::vector<Rgba> want;  // width x height, rows top down
    int tolerance = 0;       // on the colour channels of lossy or premultiplied files
};

// A 37 x 21 picture: in 16 x 16 tiles, the right and bottom ones are cut.
TiffForm sized(TiffForm f, std::uint32_t width = 37, std::uint32_t height = 21)
{
    f.width = width;
    f.height = height;
    return f;
}

// Varied samples of `bits`: every low bit pattern shows up.
unsigned sampleAt(std::uint32_t x, std::uint32_t y, int c, int bits)
{
    const unsigned v = x * 7919u + y * 104729u + static_cast<unsigned>(c) * 31337u + x * y * 13u;
    return bits == 32 ? v * 2654435761u : v % (1u << bits);
}

// An alpha of each kind: clear, half, nearly opaque, opaque.
unsigned alphaAt(std::uint32_t x, std::uint32_t y)
{
    static const unsigned kAlpha[] = {0, 128, 200, 255, 255, 131};
    return kAlpha[(x + y * 5) % 6];
}

// RGB of 8 or 16 bits, and straight alpha when `alpha` is given.
Case rgbCase(const std::string& name, TiffForm f, std::uint16_t alpha = 0)
{
    f.photometric = PHOTOMETRIC_RGB;
    f.samples = alpha ? 4 : 3;
    if (alpha) f.extraSamples = {alpha};
    Case c{name, f, {}, {}};
    const std::uint64_t max = (std::uint64_t(1) << f.bits) - 1;
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) {
            std::uint64_t s[3];
            for (int i = 0; i < 3; ++i) s[i] = sampleAt(x, y, i, f.bits);
            const unsigned a8 = alphaAt(x, y);
            const std::uint64_t a = alpha ? a8 * max / 255 : max;
            if (alpha == EXTRASAMPLE_ASSOCALPHA) {
                // Stored premultiplied; read back within a level of the
                // straight colour, which is 0 where it is clear.
                for (int i = 0; i < 3; ++i) c.values.push_back(static_cast<std::uint32_t>((s[i] * a + max / 2) / max));
                const bool clear = a8 == 0;
                c.want.push_back({clear ? 0 : scaled(s[0], f.bits), clear ? 0 : scaled(s[1], f.bits),
                                  clear ? 0 : scaled(s[2], f.bits), a8});
            } else {
                for (int i = 0; i < 3; ++i) c.values.push_back(static_cast<std::uint32_t>(s[i]));
                c.want.push_back({scaled(s[0], f.bits), scaled(s[1], f.bits), scaled(s[2], f.bits), alpha ? a8 : 255});
            }
            if (alpha) c.values.push_back(static_cast<std::uint32_t>(a));
        }
    if (alpha == EXTRASAMPLE_ASSOCALPHA) c.tolerance = 1;
    return c;
}

// Grey of 1 to 16 bits, black or white at 0, and alpha when given.
Case greyCase(const std::string& name, TiffForm f, bool minIsWhite = false, std::uint16_t alpha = 0)
{
    f.photometric = minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    f.samples = alpha ? 2 : 1;
    if (alpha) f.extraSamples = {alpha};
    Case c{name, f, {}, {}};
    const std::uint64_t max = (std::uint64_t(1) << f.bits) - 1;
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) {
            const std::uint32_t v = sampleAt(x, y, 0, f.bits);
            const unsigned grey = scaled(minIsWhite ? max - v : v, f.bits);
            c.values.push_back(v);
            const unsigned a8 = alphaAt(x, y);
            if (alpha) c.values.push_back(static_cast<std::uint32_t>(a8 * max / 255));
            c.want.push_back({grey, grey, grey, alpha ? a8 : 255});
        }
    return c;
}

// Palette of 2^bits entries; `shift8`: entries written as v << 8 (the
// other common way of widening a byte), `bytes`: written as bytes, which
// libtiff takes for an 8-bit palette.
Case paletteCase(const std::string& name, TiffForm f, bool shift8 = false, bool bytes = false)
{
    f.photometric = PHOTOMETRIC_PALETTE;
    f.samples = 1;
    const unsigned entries = 1u << f.bits;
    auto entry = [](unsigned i, unsigned c) { return (i * 37 + c * 101 + 5) % 256; };
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned i = 0; i < entries; ++i) {
            const unsigned v = entry(i, c);
            f.colormap.push_back(static_cast<std::uint16_t>(bytes ? v : shift8 ? v << 8 : v * 257));
        }
    Case c{name, f, {}, {}};
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) {
            const unsigned i = sampleAt(x, y, 0, f.bits);
            c.values.push_back(i);
            c.want.push_back({entry(i, 0), entry(i, 1), entry(i, 2), 255});
        }
    return c;
}

// CMYK, 0 no ink: RGB is (1 - c)(1 - k), rounded (libtiff rounds 8-bit
// ones down).
Case cmykCase(const std::string& name, TiffForm f)
{
    f.photometric = PHOTOMETRIC_SEPARATED;
    f.samples = 4;
    Case c{name, f, {}, {}};
    const double max = static_cast<double>((std::uint64_t(1) << f.bits) - 1);
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) {
            unsigned rgb[3];
            const std::uint32_t k = sampleAt(x, y, 3, f.bits);
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t ink = sampleAt(x, y, i, f.bits);
                c.values.push_back(ink);
                rgb[i] = static_cast<unsigned>(std::lround((1 - ink / max) * (1 - k / max) * 255));
            }
            c.values.push_back(k);
            c.want.push_back({rgb[0], rgb[1], rgb[2], 255});
        }
    c.tolerance = 1;
    return c;
}

// CIELab with straight alpha, of any samples: the pixels are not checked.
Case labCase(const std::string& name, TiffForm f)
{
    f.photometric = PHOTOMETRIC_CIELAB;
    f.samples = 4;
    f.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    Case c{name, f, {}, {}};
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x)
            for (int i = 0; i < 4; ++i) c.values.push_back(sampleAt(x, y, i, f.bits));
    return c;
}

// Smooth RGB: JPEG compression at quality 100 keeps it within a few levels,
// `tolerance` (more where the chroma is subsampled).
Case smoothCase(const std::string& name, TiffForm f, int tolerance)
{
    f.samples = 3;
    Case c{name, f, {}, {}};
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x) {
            const unsigned rgb[3] = {x * 5 + 20, y * 9 + 10, 200 - x * 2 - y * 3};
            for (unsigned v : rgb) c.values.push_back(v);
            c.want.push_back({rgb[0], rgb[1], rgb[2], 255});
        }
    c.tolerance = tolerance;
    return c;
}

// How the samples lie in the file.
enum Layout : unsigned { kStrips = 0, kTiled = 1, kPlanar = 2, kBigEndian = 4, kBigTiff = 8 };

// A picture of `bits` a sample, laid out and compressed as given, in strips
// of `rowsPerStrip` rows (0: libtiff's choice) or 16 x 16 tiles.
TiffForm form(int bits, unsigned layout = kStrips, std::uint16_t compression = COMPRESSION_NONE,
              std::uint32_t rowsPerStrip = 0)
{
    TiffForm f = sized({});
    f.bits = static_cast<std::uint16_t>(bits);
    f.tileSide = layout & kTiled ? 16 : 0;
    f.planar = layout & kPlanar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
    f.bigEndian = (layout & kBigEndian) != 0;
    f.bigTiff = (layout & kBigTiff) != 0;
    f.compression = compression;
    f.rowsPerStrip = rowsPerStrip;
    return f;
}

// JPEG-compressed at quality 100, in strips of 16 rows or in tiles.
TiffForm jpeg(std::uint16_t photometric, unsigned layout)
{
    TiffForm f = form(8, layout, COMPRESSION_JPEG, 16);
    f.photometric = photometric;
    f.jpegQuality = 100;
    return f;
}

std::vector<Case> validPictures()
{
    return {
        rgbCase("RGB 8-bit", form(8)),
        rgbCase("RGB 8-bit, a row a strip", form(8, kStrips, COMPRESSION_NONE, 1)),
        rgbCase("RGB 8-bit, LZW", form(8, kStrips, COMPRESSION_LZW)),
        rgbCase("RGB 8-bit, deflate", form(8, kStrips, COMPRESSION_ADOBE_DEFLATE)),
        rgbCase("RGB 8-bit, PackBits", form(8, kStrips, COMPRESSION_PACKBITS)),
        rgbCase("RGB 8-bit, big-endian", form(8, kBigEndian)),
        rgbCase("RGB 8-bit, tiled", form(8, kTiled)),
        rgbCase("RGB 8-bit, planar", form(8, kPlanar)),
        rgbCase("RGB 16-bit, rounded", form(16)),
        rgbCase("RGB 16-bit, big-endian", form(16, kBigEndian)),
        rgbCase("RGB 16-bit, tiled, LZW", form(16, kTiled, COMPRESSION_LZW)),
        rgbCase("RGBA unassociated, straight as written", form(8), EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA unassociated, tiled", form(8, kTiled), EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA unassociated, planar", form(8, kPlanar), EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA unassociated 16-bit", form(16), EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA associated, made straight", form(8), EXTRASAMPLE_ASSOCALPHA),
        rgbCase("RGBA associated, planar tiled", form(8, kPlanar | kTiled), EXTRASAMPLE_ASSOCALPHA),
        greyCase("grey 1-bit", form(1)),
        greyCase("grey 2-bit, white at 0", form(2), true),
        greyCase("grey 4-bit", form(4)),
        greyCase("grey 8-bit", form(8)),
        greyCase("grey 8-bit, white at 0, tiled", form(8, kTiled), true),
        greyCase("grey 16-bit, rounded", form(16)),
        greyCase("grey 16-bit, white at 0", form(16), true),
        greyCase("grey 16-bit, tiled", form(16, kTiled)),
        greyCase("grey 16-bit, big-endian BigTIFF", form(16, kBigTiff | kBigEndian)),
        greyCase("grey and alpha 8-bit", form(8), false, EXTRASAMPLE_UNASSALPHA),
        greyCase("grey and alpha 8-bit, tiled", form(8, kTiled), false, EXTRASAMPLE_UNASSALPHA),
        greyCase("grey and alpha 16-bit, tiled", form(16, kTiled), false, EXTRASAMPLE_UNASSALPHA),
        greyCase("grey and alpha 8-bit, planar", form(8, kPlanar), false, EXTRASAMPLE_UNASSALPHA),
        paletteCase("palette 1-bit", form(1)),
        paletteCase("palette 4-bit", form(4)),
        paletteCase("palette 8-bit, tiled", form(8, kTiled)),
        paletteCase("palette of entries shifted by 8 bits", form(8), true),
        paletteCase("palette of 8-bit entries", form(4), false, true),
        cmykCase("CMYK", form(8)),
        // Layouts libtiff's RGBA reading refuses or reads wrong.
        greyCase("grey 12-bit", form(12)),
        greyCase("grey 12-bit, white at 0, tiled", form(12, kTiled), true),
        greyCase("grey and alpha 12-bit, planar", form(12, kPlanar), false, EXTRASAMPLE_UNASSALPHA),
        greyCase("grey 32-bit, big-endian", form(32, kBigEndian)),
        rgbCase("RGB 12-bit, LZW", form(12, kStrips, COMPRESSION_LZW)),
        rgbCase("RGB 32-bit", form(32)),
        rgbCase("RGB 32-bit, big-endian, planar tiled", form(32, kBigEndian | kPlanar | kTiled)),
        rgbCase("RGBA unassociated 32-bit, tiled", form(32, kTiled), EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA associated 16-bit", form(16), EXTRASAMPLE_ASSOCALPHA),
        rgbCase("RGBA associated 16-bit, big-endian, planar tiled", form(16, kBigEndian | kPlanar | kTiled),
                EXTRASAMPLE_ASSOCALPHA),
        rgbCase("RGBA associated 32-bit", form(32), EXTRASAMPLE_ASSOCALPHA),
        cmykCase("CMYK 16-bit", form(16)),
        cmykCase("CMYK 16-bit, big-endian, tiled", form(16, kBigEndian | kTiled)),
        cmykCase("CMYK 16-bit, planar", form(16, kPlanar)),
        cmykCase("CMYK 12-bit", form(12)),
        cmykCase("CMYK 32-bit, deflate", form(32, kStrips, COMPRESSION_ADOBE_DEFLATE)),
        rgbCase("BigTIFF RGB", form(8, kBigTiff)),
        rgbCase("BigTIFF RGBA tiled, deflate", form(8, kBigTiff | kTiled, COMPRESSION_ADOBE_DEFLATE),
                EXTRASAMPLE_UNASSALPHA),
        smoothCase("JPEG-compressed RGB", jpeg(PHOTOMETRIC_RGB, kStrips), 2),
        smoothCase("JPEG-compressed YCbCr 4:2:0", jpeg(PHOTOMETRIC_YCBCR, kStrips), 8),
        smoothCase("JPEG-compressed YCbCr 4:2:0, tiled", jpeg(PHOTOMETRIC_YCBCR, kTiled), 8),
    };
}

TEST(TiffDecoder, EachFormGivesThePixelsWritten)
{
    for (const Case& c : validPictures()) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = writeTiff(c.form, c.values);
        ASSERT_FALSE(file.empty());
        expectPixels(decodeTiff, file, int(c.form.width), int(c.form.height), c.want, Match{c.tolerance});
    }
}

// A small picture of the samples given, pixel by pixel.
TiffForm small(std::uint16_t photometric, int bits, std::uint16_t samples, std::uint32_t width, std::uint32_t height,
               unsigned layout = kStrips)
{
    TiffForm f = sized(form(bits, layout), width, height);
    f.photometric = photometric;
    f.samples = samples;
    return f;
}

struct Fixture {
    std::string name;
    TiffForm form;
    std::vector<std::uint32_t> values;
    std::vector<Rgba> want;
};

void expectFixtures(const std::vector<Fixture>& fixtures, int tolerance)
{
    for (const Fixture& c : fixtures) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = writeTiff(c.form, c.values);
        ASSERT_FALSE(file.empty());
        expectPixels(decodeTiff, file, int(c.form.width), int(c.form.height), c.want, Match{tolerance});
    }
}

// Sample layouts libtiff's RGBA reading refuses, read to 8 bits: 12-bit
// grey, 16-bit CMYK and 32-bit RGB.
TEST(TiffDecoder, WideAndOddSamplesComeScaledToEightBits)
{
    TiffForm cmykPlanar = small(PHOTOMETRIC_SEPARATED, 16, 4, 3, 1, kPlanar);
    // Worked by hand: v * 255 / max rounded; CMYK (1 - c)(1 - k) * 255 rounded.
    expectFixtures(
        {
            {"grey 12-bit", small(PHOTOMETRIC_MINISBLACK, 12, 1, 5, 1), {0, 4095, 2048, 1234, 7},
             {{0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {77, 77, 77, 255}, {0, 0, 0, 255}}},
            {"CMYK 16-bit",
             small(PHOTOMETRIC_SEPARATED, 16, 4, 3, 1),
             {0, 0, 0, 0, 65535, 0, 0, 0, 32768, 0, 65535, 16384},
             {{255, 255, 255, 255}, {0, 255, 255, 255}, {96, 191, 0, 255}}},
            {"CMYK 16-bit, planar", cmykPlanar, {0, 0, 0, 0, 65535, 0, 0, 0, 32768, 0, 65535, 16384},
             {{255, 255, 255, 255}, {0, 255, 255, 255}, {96, 191, 0, 255}}},
            {"RGB 32-bit",
             small(PHOTOMETRIC_RGB, 32, 3, 2, 1),
             {0xFFFFFFFFu, 0x80000000u, 0x00FFFFFFu, 0, 0x01000000u, 0xFEFFFFFFu},
             {{255, 128, 1, 255}, {0, 1, 254, 255}}},
        },
        0);
}

// 16-bit colour premultiplied by a small alpha: made straight before the
// reduction to 8 bits, the colour is kept (reduced first, it was lost).
TEST(TiffDecoder, AssociatedAlphaIsMadeStraightBeforeTheReduction)
{
    TiffForm rgba = small(PHOTOMETRIC_RGB, 16, 4, 6, 1);
    rgba.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    TiffForm greyAlpha = small(PHOTOMETRIC_MINISBLACK, 16, 2, 3, 1);
    greyAlpha.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    // Worked by hand: straight v of 8 bits is v * 257 in 16; stored
    // premultiplied, round(v * 257 * A / 65535); alpha round(A * 255 / 65535).
    const std::vector<std::uint32_t> rgbaValues = {202, 101, 50, 257,     20,  258, 504, 514,  771, 112, 9, 771,
                                                   363, 726, 181, 1028,   2431, 931, 157, 3084, 0,   0,   0, 0};
    const std::vector<Rgba> rgbaWant = {{200, 100, 50, 1}, {10, 128, 250, 2}, {255, 37, 3, 3},
                                        {90, 180, 45, 4},  {201, 77, 13, 12}, {0, 0, 0, 0}};
    TiffForm planar = rgba;
    planar.planar = PLANARCONFIG_SEPARATE;
    planar.tileSide = 16;
    expectFixtures({{"RGBA", rgba, rgbaValues, rgbaWant},
                    {"RGBA, planar tiled", planar, rgbaValues, rgbaWant},
                    {"grey and alpha", greyAlpha, {181, 257, 242, 1028, 65535, 65535},
                     {{180, 180, 180, 1}, {60, 60, 60, 4}, {255, 255, 255, 255}}}},
                   1);
}

// CIELab: L from 0 to 100, a and b signed (8 bits: in units; 16 bits: in
// 1/256), to sRGB with the file's white, D65 where it names none.
TEST(TiffDecoder, CieLabComesOutInSrgb)
{
    // Worked by hand: Lab to XYZ (D65 white), the sRGB matrix of IEC
    // 61966-2-1 and its curve, rounded.
    const std::vector<std::uint32_t> lab8 = {255, 0, 0, 0, 0, 0, 128, 0, 0, 136, 80, 67, 100, 0xD8, 30, 180, 20, 0xC4};
    const std::vector<Rgba> lab8Want = {{255, 255, 255, 255}, {0, 0, 0, 255},     {119, 119, 119, 255},
                                        {255, 3, 1, 255},     {19, 107, 40, 255}, {134, 167, 255, 255}};
    std::vector<std::uint32_t> lab8Alpha;
    std::vector<Rgba> lab8AlphaWant = lab8Want;
    const unsigned alphas[] = {255, 0, 128, 200, 1, 64};
    for (size_t i = 0; i < 6; ++i) {
        const auto pixel = lab8.begin() + std::ptrdiff_t(i * 3);
        lab8Alpha.insert(lab8Alpha.end(), pixel, pixel + 3);
        lab8Alpha.push_back(alphas[i]);
        lab8AlphaWant[i].a = alphas[i];
    }
    TiffForm withAlpha = small(PHOTOMETRIC_CIELAB, 8, 4, 3, 2, kTiled);
    withAlpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    TiffForm withAlphaPlanar = small(PHOTOMETRIC_CIELAB, 8, 4, 3, 2, kPlanar);
    withAlphaPlanar.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    // The sRGB primaries and white at their published Lab (D65), in 16 bits:
    // L * 65535 / 100 and a, b * 256, rounded.
    const std::vector<std::uint32_t> lab16 = {34891, 20504,  17204, 57497, 0x10000 - 22063, 21294,
                                              21166, 20272, 0x10000 - 27612, 65535, 0, 0};
    const std::vector<Rgba> lab16Want = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // A D50 white named in the file: adapted to D65 (Bradford), its white and
    // greys come out neutral, as with D65.
    TiffForm d50 = small(PHOTOMETRIC_CIELAB, 8, 3, 2, 1);
    d50.whitePoint = {0.3457f, 0.3585f};
    expectFixtures({{"8-bit", small(PHOTOMETRIC_CIELAB, 8, 3, 3, 2), lab8, lab8Want},
                    {"8-bit and alpha, tiled", withAlpha, lab8Alpha, lab8AlphaWant},
                    {"8-bit and alpha, planar", withAlphaPlanar, lab8Alpha, lab8AlphaWant},
                    {"16-bit", small(PHOTOMETRIC_CIELAB, 16, 3, 4, 1), lab16, lab16Want},
                    {"16-bit, big-endian", small(PHOTOMETRIC_CIELAB, 16, 3, 4, 1, kBigEndian), lab16, lab16Want},
                    {"8-bit, D50 white", d50, {255, 0, 0, 128, 0, 0}, {{255, 255, 255, 255}, {119, 119, 119, 255}}}},
                   2);
}

// An extra sample the file calls unspecified is not alpha (libtiff would
// take it for associated alpha).
TEST(TiffDecoder, UnspecifiedExtraSampleLeavesThePictureOpaque)
{
    Case c = rgbCase("RGB", form(8));
    c.form.samples = 4;
    c.form.extraSamples = {EXTRASAMPLE_UNSPECIFIED};
    std::vector<std::uint32_t> values;
    for (size_t i = 0; i < c.values.size(); i += 3) {
        values.insert(values.end(), c.values.begin() + static_cast<std::ptrdiff_t>(i),
                      c.values.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        values.push_back(static_cast<std::uint32_t>(i % 200));
    }
    expectPixels(decodeTiff, writeTiff(c.form, values), int(c.form.width), int(c.form.height), c.want);
}

// Stored rows 1 2 3 / 4 5 6, seen as each orientation says.
TEST(TiffDecoder, EveryOrientationComesOutTopDown)
{
    struct Orientation {
        std::uint16_t tag;
        std::uint32_t width, height;
        std::vector<unsigned> seen;
    };
    const Orientation orientations[] = {
        {ORIENTATION_TOPLEFT, 3, 2, {1, 2, 3, 4, 5, 6}},  {ORIENTATION_TOPRIGHT, 3, 2, {3, 2, 1, 6, 5, 4}},
        {ORIENTATION_BOTRIGHT, 3, 2, {6, 5, 4, 3, 2, 1}}, {ORIENTATION_BOTLEFT, 3, 2, {4, 5, 6, 1, 2, 3}},
        {ORIENTATION_LEFTTOP, 2, 3, {1, 4, 2, 5, 3, 6}},  {ORIENTATION_RIGHTTOP, 2, 3, {4, 1, 5, 2, 6, 3}},
        {ORIENTATION_RIGHTBOT, 2, 3, {6, 3, 5, 2, 4, 1}}, {ORIENTATION_LEFTBOT, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (const Orientation& o : orientations)
        for (bool tiles : {false, true}) {
            SCOPED_TRACE(std::to_string(o.tag) + (tiles ? " tiled" : ""));
            // Pixel n is grey n * 10 with alpha 255 - n: the alpha moves with its pixel.
            TiffForm f = sized(form(8), 3, 2);
            f.samples = 2;
            f.photometric = PHOTOMETRIC_MINISBLACK;
            f.extraSamples = {EXTRASAMPLE_UNASSALPHA};
            f.orientation = o.tag;
            f.tileSide = tiles ? 16 : 0;
            std::vector<std::uint32_t> values;
            for (unsigned n = 1; n <= 6; ++n) {
                values.push_back(n * 10);
                values.push_back(255 - n);
            }
            std::vector<Rgba> want;
            for (unsigned n : o.seen) want.push_back({n * 10, n * 10, n * 10, 255 - n});
            expectPixels(decodeTiff, writeTiff(f, values), int(o.width), int(o.height), want);
        }
}

// The transposed orientations on a picture whose pixels move in many
// permutation cycles: stored row r, column c of a 37 x 21 picture.
TEST(TiffDecoder, TransposedOrientationsOfALargerPicture)
{
    const std::uint32_t w = 37, h = 21;
    for (std::uint16_t orientation = ORIENTATION_LEFTTOP; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
        SCOPED_TRACE(orientation);
        Case c = rgbCase("RGB", form(8, kTiled));
        c.form.orientation = orientation;
        std::vector<Rgba> want(c.want.size());
        for (std::uint32_t r = 0; r < h; ++r)
            for (std::uint32_t col = 0; col < w; ++col) {
                // Row 0 of the file is the picture's left (5, 8) or right (6, 7)
                // side; column 0 its top (5, 6) or bottom (7, 8).
                const std::uint32_t x = orientation == 5 || orientation == 8 ? r : h - 1 - r;
                const std::uint32_t y = orientation == 5 || orientation == 6 ? col : w - 1 - col;
                want[y * h + x] = c.want[r * w + col];
            }
        expectPixels(decodeTiff, writeTiff(c.form, c.values), int(h), int(w), want);
    }
}

// A classic file: header, then the directory at 8, then `after`.
std::vector<unsigned char> classicFile(const std::vector<Entry>& entries, std::uint32_t next = 0,
                                       size_t pixelBytes = 0)
{
    Bytes b;
    b.u8('I').u8('I').le16(42).le32(8);
    classicDirectory(b, entries, next);
    b.zeros(pixelBytes);
    return b.b;
}

TEST(TiffDecoder, HostileFilesAreRefusedWithAReason)
{
    // The pixel bytes of the small grey pictures follow a directory of 9
    // entries: 8 + 2 + 9 * 12 + 4.
    constexpr std::uint32_t kPixelsAt = 122;
    Bytes bigTiffFile;
    {
        // A BigTIFF whose directory declares 30000 x 30000; a classic
        // directory of a 16 x 16 picture lies right after the header.
        Bytes& b = bigTiffFile;
        b.u8('I').u8('I').le16(43).le16(8).le16(0).le64(16 + 114);
        classicDirectory(b, greyEntries(16, 16, 400, 256));
        ASSERT_EQ(b.size(), 16u + 114);
        bigDirectory(b, greyEntries(30000, 30000, 400, 900000000));
        b.zeros(300);
    }
    std::vector<Entry> floats = greyEntries(4, 4, kPixelsAt, 64);
    floats[2].value = 32;
    floats.push_back({TIFFTAG_SAMPLEFORMAT, kShort, 1, SAMPLEFORMAT_IEEEFP});
    std::vector<Entry> wide = greyEntries(4, 4, kPixelsAt, 48);
    wide[2].value = 24;
    std::vector<Entry> noOffsets = greyEntries(4, 4, kPixelsAt, 16);
    noOffsets.erase(noOffsets.begin() + 5);
    auto withCompression = [](std::uint16_t scheme) {
        std::vector<Entry> e = greyEntries(4, 4, kPixelsAt, 16);
        e[3].value = scheme;
        return e;
    };
    std::vector<Entry> logL = greyEntries(4, 4, kPixelsAt, 16);
    logL[4].value = PHOTOMETRIC_LOGL;

    // Sample sizes of a colour form neither libtiff nor the decoder reads.
    const Case rgb4 = rgbCase("", sized(form(4), 3, 2)), lab12 = labCase("", sized(form(12), 3, 2));

    struct Hostile {
        std::string name;
        std::vector<unsigned char> file;
        std::string reason;  // empty: any
    };
    const Hostile cases[] = {
        {"100000 x 100000", classicFile(greyEntries(100000, 100000, kPixelsAt, 16), 0, 16),
         "100000x100000 is larger than the pictures read"},
        {"16385 x 1", classicFile(greyEntries(16385, 1, kPixelsAt, 16), 0, 16),
         "16385x1 is larger than the pictures read"},
        {"width 0", classicFile(greyEntries(0, 4, kPixelsAt, 16), 0, 16), ""},
        {"BigTIFF read by its own directory", bigTiffFile.b, "30000x30000 is larger than the pictures read"},
        {"strip past the end of the file", classicFile(greyEntries(4, 4, 100000, 16), 0, 16), ""},
        {"strip running past the end of the file", classicFile(greyEntries(4, 4, kPixelsAt, 16), 0, 10), ""},
        {"no strip offsets", classicFile(noOffsets, 0, 16), ""},
        {"JPEG 2000 compression", classicFile(withCompression(34712), 0, 16), "TIFF compression JPEG 2000 is not read"},
        {"unknown compression", classicFile(withCompression(12345), 0, 16), "TIFF compression 12345 is not read"},
        // Codecs whose libraries are not fit for hostile input are not run,
        // nor codecs of pictures users do not meet.
        {"JBIG compression", classicFile(withCompression(COMPRESSION_JBIG), 0, 16), "TIFF compression JBIG is not read"},
        {"fax compression", classicFile(withCompression(COMPRESSION_CCITTFAX4), 0, 16),
         "TIFF compression CCITT fax is not read"},
        {"old-style JPEG", classicFile(withCompression(COMPRESSION_OJPEG), 0, 16),
         "TIFF compression old-style JPEG is not read"},
        {"floating-point samples", classicFile(floats, 0, 64), "floating-point or signed samples"},
        {"24-bit samples", classicFile(wide, 0, 48), "TIFF grey of 24-bit samples is not read"},
        {"4-bit RGB", writeTiff(rgb4.form, rgb4.values), "TIFF RGB of 4-bit samples is not read"},
        {"12-bit CIELab", writeTiff(lab12.form, lab12.values), "TIFF CIELab of 12-bit samples is not read"},
        {"LogL without its compression", classicFile(logL, 0, 16), ""},
        {"empty", {}, ""},
        {"not a TIFF file", {'B', 'M', 0, 0, 0, 0, 0, 0}, ""},
        {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}, ""},
        {"BigTIFF header only", {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reason.empty())
            expectRefused(decodeTiff, c.file);
        else
            expectRefusedSaying(decodeTiff, c.file, c.reason);
    }
}

// An 8-bit palette picture of 4 x 2 made byte by byte (classic or BigTIFF,
// little-endian): the pixels, then the colour map, unless `noMap`. The
// map's count and offset as given (0: the right ones); the file cut at
// `cutAt` (0: whole).
struct MapFault {
    std::uint64_t count, offset;
    size_t cutAt;
    bool noMap;
    bool bigTiff;
};

constexpr unsigned kMapEntries = 256;

unsigned mapEntry(unsigned i, unsigned c) { return (i * 29 + c * 83 + 11) % 256; }

std::vector<unsigned char> paletteFile(const MapFault& fault)
{
    const std::uint32_t width = 4, height = 2, pixelBytes = width * height;
    const size_t entries = fault.noMap ? 9 : 10;
    const size_t pixelsAt = fault.bigTiff ? 16 + 8 + entries * 20 + 8 : 8 + 2 + entries * 12 + 4;
    const std::uint64_t mapAt = pixelsAt + pixelBytes;
    std::vector<Entry> e = greyEntries(width, height, static_cast<std::uint32_t>(pixelsAt), pixelBytes);
    e[4].value = PHOTOMETRIC_PALETTE;
    if (!fault.noMap)
        e.push_back({TIFFTAG_COLORMAP, kShort, static_cast<std::uint32_t>(fault.count ? fault.count : 3 * kMapEntries),
                     fault.offset ? fault.offset : mapAt});
    Bytes b;
    if (fault.bigTiff) {
        b.u8('I').u8('I').le16(43).le16(8).le16(0).le64(16);
        bigDirectory(b, e);
    } else {
        b.u8('I').u8('I').le16(42).le32(8);
        classicDirectory(b, e);
    }
    EXPECT_EQ(b.size(), pixelsAt);
    for (unsigned i = 0; i < pixelBytes; ++i) b.u8(i * 30);
    if (!fault.noMap)
        for (unsigned c = 0; c < 3; ++c)
            for (unsigned i = 0; i < kMapEntries; ++i) b.le16(mapEntry(i, c) * 257);
    if (fault.cutAt) b.b.resize(fault.cutAt);
    return b.b;
}

// libtiff takes a palette picture whose colour map it cannot read for grey
// indexes: refused, not shown grey.
TEST(TiffDecoder, DamagedColourMapIsRefused)
{
    for (bool bigTiff : {false, true}) {
        SCOPED_TRACE(bigTiff ? "BigTIFF" : "classic");
        std::vector<Rgba> want;
        for (unsigned i = 0; i < 8; ++i)
            want.push_back({mapEntry(i * 30, 0), mapEntry(i * 30, 1), mapEntry(i * 30, 2), 255});
        const MapFault whole{0, 0, 0, false, bigTiff};
        expectPixels(decodeTiff, paletteFile(whole), 4, 2, want);
        const size_t size = paletteFile(whole).size();

        const std::string kDamaged = "TIFF colour map is damaged";
        const struct {
            std::string name;
            MapFault fault;
            std::string reason;
        } cases[] = {
            {"a colour short", {3 * kMapEntries - 3, 0, 0, false, bigTiff}, kDamaged},
            {"a 4-bit picture's count", {3 * 16, 0, 0, false, bigTiff}, kDamaged},
            {"twice the count", {6 * kMapEntries, 0, 0, false, bigTiff}, kDamaged},
            {"past the end of the file", {0, 100000, 0, false, bigTiff}, kDamaged},
            {"past the largest offset", {0, 0xFFFFFFF0u, 0, false, bigTiff}, kDamaged},
            {"cut in the blues", {0, 0, size - 100, false, bigTiff}, kDamaged},
            {"cut in the reds", {0, 0, size - 1000, false, bigTiff}, kDamaged},
            {"none", {0, 0, 0, true, bigTiff}, "TIFF palette picture without its colour map"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            expectRefusedSaying(decodeTiff, paletteFile(c.fault), c.reason);
        }
    }

    // As libtiff writes them, big-endian too: cut in the map, which follows
    // the directory.
    for (unsigned layout : {unsigned(kStrips), unsigned(kBigEndian), unsigned(kBigEndian | kBigTiff)}) {
        SCOPED_TRACE(layout);
        const Case c = paletteCase("palette 8-bit", form(8, layout));
        std::vector<unsigned char> file = writeTiff(c.form, c.values);
        ASSERT_FALSE(file.empty());
        expectPixels(decodeTiff, file, int(c.form.width), int(c.form.height), c.want);
        const bool big = layout & kBigEndian;
        std::vector<unsigned char> reds;
        for (unsigned i = 0; i < 4; ++i) {
            const unsigned v = c.form.colormap[i];
            reds.push_back(static_cast<unsigned char>(big ? v >> 8 : v & 255));
            reds.push_back(static_cast<unsigned char>(big ? v & 255 : v >> 8));
        }
        const auto map = std::search(file.begin(), file.end(), reds.begin(), reds.end());
        ASSERT_NE(map, file.end());
        const size_t mapAt = static_cast<size_t>(map - file.begin());
        const size_t directoryAt = big ? (layout & kBigTiff ? file[15] | file[14] << 8 : file[7] | file[6] << 8)
                                       : file[4] | file[5] << 8;
        ASSERT_LT(directoryAt, mapAt);
        file.resize(mapAt + 700);
        expectRefusedSaying(decodeTiff, file, "TIFF colour map is damaged");
    }
}

// Only the first directory is read: one naming itself as the next is no
// loop to follow.
TEST(TiffDecoder, DirectoryLoopReadsTheFirstPicture)
{
    std::vector<unsigned char> file = classicFile(greyEntries(4, 4, 122, 16), 8, 0);
    std::vector<Rgba> want;
    for (unsigned i = 0; i < 16; ++i) {
        file.push_back(static_cast<unsigned char>(i * 16));
        want.push_back({i * 16, i * 16, i * 16, 255});
    }
    expectPixels(decodeTiff, file, 4, 4, want);
}

// Under the address sanitizer: every cut, and bytes changed all through
// files of strips, tiles and BigTIFF, read in bounds or refused.
TEST(TiffDecoder, CutAndDamagedFilesStayInBounds)
{
    const Case sources[] = {
        rgbCase("RGB, LZW strips", sized(form(8, kStrips, COMPRESSION_LZW, 2), 9, 7)),
        rgbCase("RGBA tiled, deflate", sized(form(8, kTiled, COMPRESSION_ADOBE_DEFLATE), 20, 18),
                EXTRASAMPLE_ASSOCALPHA),
        greyCase("grey 16-bit BigTIFF, planar alpha", sized(form(16, kPlanar | kBigTiff), 5, 4), false,
                 EXTRASAMPLE_UNASSALPHA),
        paletteCase("palette 4-bit, PackBits", sized(form(4, kStrips, COMPRESSION_PACKBITS), 7, 5)),
        greyCase("grey and alpha 12-bit, planar tiled", sized(form(12, kPlanar | kTiled), 5, 4), false,
                 EXTRASAMPLE_UNASSALPHA),
        rgbCase("RGBA associated 16-bit, big-endian tiled", sized(form(16, kTiled | kBigEndian), 6, 5),
                EXTRASAMPLE_ASSOCALPHA),
        rgbCase("RGB 32-bit, planar, LZW", sized(form(32, kPlanar, COMPRESSION_LZW, 2), 4, 3)),
        cmykCase("CMYK 16-bit, planar", sized(form(16, kPlanar), 5, 3)),
        labCase("CIELab 16-bit and alpha, in strips of 2 rows", sized(form(16, kStrips, COMPRESSION_NONE, 2), 5, 4)),
    };
    for (const Case& source : sources) {
        SCOPED_TRACE(source.name);
        const std::vector<unsigned char> whole = writeTiff(source.form, source.values);
        ASSERT_FALSE(whole.empty());
        expectCutAndDamagedReadOrRefused(decodeTiff, whole, randomBytes(777, 1500, 3));
    }
}

}  // namespace
}  // namespace inkwave
