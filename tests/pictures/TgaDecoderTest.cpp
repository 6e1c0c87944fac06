/*
 * Builds TGA files byte by byte and checks what decodeTga makes of them: each pixel form (15- and
 * 16-bit, 24- and 32-bit, grey, grey with alpha, colour-mapped with 8- or 16-bit indexes), the
 * four row orders, run-length packets, and files that are cut short, too large or of forms that
 * are not read. Each file is a header from tgaHeader, given a colour map through withColourMap
 * where needed, wrapped by tgaFile and checked with expectPixels, expectRefused or
 * expectCutsRefused. As used here, the header arguments are type, width, height, pixel bits and
 * descriptor. looksLikeTga is then fed plausible TGA headers and the first bytes of other kinds of
 * file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/TgaSignature.h"
#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/TgaFiles.h"

using namespace inkwave;
using namespace inkwave::picture_checks;
using namespace inkwave::tgafiles;

namespace {

// An RLE packet: a run of count copies of one pixel, or count pixels as
// they are.
std::string runPacket(unsigned count, const std::string& pixel) { return char(0x80 | (count - 1)) + pixel; }
// The first byte keeps the top bit clear and holds count - 1, so rawPacket(6, p) is byte 0x05
// followed by all six pixels. runPacket sets the top bit instead: runPacket(3, p) is byte 0x82 and
// p once.
std::string rawPacket(unsigned count, const std::string& pixels) { return char(count - 1) + pixels; }

}  // namespace

TEST(TgaDecoder, SixteenBitPixelsTakeAlphaFromTheTopBitOnlyWithOneAlphaBit)
{
    const struct Case {
        unsigned bits, alphaBits;
        bool clearIsTransparent;
    } cases[] = {
        {16, 1, true},
        {16, 0, false},  // the top bit left at random by the writer
        {15, 1, false},  // no attribute bit at all
        {15, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, alpha bits " + std::to_string(c.alphaBits));
        // Type 2 is truecolour; 0x20 makes rows run top to bottom, and the descriptor's low four
        // bits give the alpha bits.
        const std::string file = tgaFile(tgaHeader(2, 3, 1, c.bits, 0x20 | c.alphaBits),
                                         rgb16(31, 0, 1, true) + rgb16(16, 15, 30, false) + rgb16(0, 31, 0, true));
        // Five-bit channels are widened with full5, so 31 gives 255. Only the middle pixel has the
        // top bit clear, and it is transparent only with 16 bits and one alpha bit; the other
        // pixels are opaque in every case.
        expectPixels(decodeTga, file, 3, 1,
                     {{255, 0, full5(1), 255},
                      {full5(16), full5(15), full5(30), c.clearIsTransparent ? 0u : 255u},
                      {0, 255, 0, 255}});
    }
}

TEST(TgaDecoder, ThirtyTwoBitPixelsKeepTheirAlphaUnlessAllOfItIsZero)
{
    const struct Case {
        unsigned alphaBits;
        unsigned alphas[3];
    } cases[] = {
        {8, {255, 128, 0}},
        {0, {255, 128, 0}},  // alpha bits left out of the header: the alpha is there all the same
        {8, {0, 0, 0}},      // writers that leave the fourth byte at 0
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha bits " + std::to_string(c.alphaBits) + ", first alpha " + std::to_string(c.alphas[0]));
        const std::string file =
            tgaFile(tgaHeader(2, 3, 1, 32, 0x20 | c.alphaBits),
                    bgra32(10, 20, 30, c.alphas[0]) + bgra32(40, 50, 60, c.alphas[1]) + bgra32(255, 0, 7, c.alphas[2]));
        // When every pixel's alpha byte is 0, the alphas are dropped and the pixels are opaque.
        // Otherwise the fourth byte is alpha even when the header declares no alpha bits.
        const bool allZero = c.alphas[0] == 0 && c.alphas[1] == 0 && c.alphas[2] == 0;
        expectPixels(decodeTga, file, 3, 1,
                     {{10, 20, 30, allZero ? 255u : c.alphas[0]},
                      {40, 50, 60, allZero ? 255u : c.alphas[1]},
                      {255, 0, 7, allZero ? 255u : c.alphas[2]}});
    }
}

TEST(TgaDecoder, GreyAndTwentyFourBitPixels)
{
    // bgr24 takes red, green and blue and stores them blue first, so {1, 2, 3} in means {1, 2, 3}
    // out. Type 3 below is grey.
    expectPixels(decodeTga, tgaFile(tgaHeader(2, 2, 1), bgr24(1, 2, 3) + bgr24(250, 128, 0)), 2, 1,
                 {{1, 2, 3, 255}, {250, 128, 0, 255}});
    expectPixels(decodeTga, tgaFile(tgaHeader(3, 2, 1, 8), "\x10\xF0"), 2, 1,
                 {{16, 16, 16, 255}, {240, 240, 240, 255}});
    // Grey and alpha.
    expectPixels(decodeTga, tgaFile(tgaHeader(3, 2, 1, 16, 0x28), std::string("\x10\xFF\xF0\x40", 4)), 2, 1,
                 {{16, 16, 16, 255}, {240, 240, 240, 64}});
}

TEST(TgaDecoder, ColourMapsOfEachEntrySizeFromTheirFirstIndex)
{
    // Three colours from index 10; the pixels use each, the first twice.
    const struct Case {
        unsigned mapBits, alphaBits, indexBits;
        std::string map;
        std::vector<Rgba> colours;
    } cases[] = {
        {15, 0, 8, rgb16(31, 0, 0, true) + rgb16(0, 31, 4, false) + rgb16(10, 20, 30, false),
         {{255, 0, 0, 255}, {0, 255, full5(4), 255}, {full5(10), full5(20), full5(30), 255}}},
        {16, 1, 8, rgb16(31, 0, 0, true) + rgb16(0, 31, 4, true) + rgb16(10, 20, 30, false),
         {{255, 0, 0, 255}, {0, 255, full5(4), 255}, {full5(10), full5(20), full5(30), 0}}},
        {16, 0, 8, rgb16(31, 0, 0, true) + rgb16(0, 31, 4, true) + rgb16(10, 20, 30, false),
         {{255, 0, 0, 255}, {0, 255, full5(4), 255}, {full5(10), full5(20), full5(30), 255}}},
        {24, 0, 8, bgr24(200, 10, 0) + bgr24(1, 2, 3) + bgr24(250, 251, 252),
         {{200, 10, 0, 255}, {1, 2, 3, 255}, {250, 251, 252, 255}}},
        {32, 8, 8, bgra32(200, 10, 0, 255) + bgra32(1, 2, 3, 128) + bgra32(250, 251, 252, 0),
         {{200, 10, 0, 255}, {1, 2, 3, 128}, {250, 251, 252, 0}}},
        {24, 0, 16, bgr24(200, 10, 0) + bgr24(1, 2, 3) + bgr24(250, 251, 252),
         {{200, 10, 0, 255}, {1, 2, 3, 255}, {250, 251, 252, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mapBits) + "-bit entries, " + std::to_string(c.indexBits) + "-bit indexes");
        const TgaHeader h = withColourMap(tgaHeader(1, 2, 2, c.indexBits, 0x20 | c.alphaBits), 10, 3, c.mapBits);
        std::string indexes;
        // Indexes 12, 10, 11 and 10 against a map starting at 10 pick entries 2, 0, 1 and 0. Hence
        // the expected order below.
        for (unsigned i : {12, 10, 11, 10}) indexes += c.indexBits == 8 ? std::string(1, char(i)) : le16(i);
        // Fifteen-bit entries are always opaque. Sixteen-bit entries take alpha from the top bit
        // only with one alpha bit, which makes the third, top-bit-clear entry transparent.
        expectPixels(decodeTga, tgaFile(h, c.map + indexes), 2, 2,
                     {c.colours[2], c.colours[0], c.colours[1], c.colours[0]});
    }
}

TEST(TgaDecoder, UnusedColourMapAndImageIdArePassedOver)
{
    TgaHeader h = withColourMap(tgaHeader(2, 2, 1), 0, 5, 24);
    h.idLength = 7;
    // The 15 bytes of 0xEE are the five 3-byte map entries a truecolour picture does not use; the
    // pixels follow them.
    expectPixels(decodeTga, tgaFile(h, std::string(15, '\xEE') + bgr24(1, 2, 3) + bgr24(4, 5, 6)), 2, 1,
                 {{1, 2, 3, 255}, {4, 5, 6, 255}});
    // A 15-bit map rounds up to two bytes an entry.
    h.type = 3;
    h.mapBits = 15;
    h.pixelBits = 8;
    // Five 15-bit entries take 10 bytes, not 75 bits.
    expectPixels(decodeTga, tgaFile(h, std::string(10, '\xEE') + "\x07\x09"), 2, 1, {{7, 7, 7, 255}, {9, 9, 9, 255}});
}

TEST(TgaDecoder, AllFourOrientationsAndTheOriginLeavesThePictureAlone)
{
    // The picture as seen: A B C over D E F.
    const std::string A = bgr24(255, 0, 0), B = bgr24(0, 255, 0), C = bgr24(0, 0, 255), D = bgr24(1, 1, 1),
                      E = bgr24(2, 2, 2), F = bgr24(3, 3, 3);
    const std::vector<Rgba> seen = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                    {1, 1, 1, 255},   {2, 2, 2, 255},   {3, 3, 3, 255}};
    const struct Case {
        unsigned descriptor;
        std::string stored;
    } cases[] = {
        {0x00, D + E + F + A + B + C},  // bottom to top
        {0x10, F + E + D + C + B + A},  // bottom to top, right to left
        {0x20, A + B + C + D + E + F},  // top to bottom
        {0x30, C + B + A + F + E + D},  // top to bottom, right to left
    };
    for (const Case& c : cases)
        for (const bool rle : {false, true})
            for (const unsigned origin : {0, 5}) {
                SCOPED_TRACE("descriptor " + std::to_string(c.descriptor) + (rle ? " RLE" : "") + " origin " +
                             std::to_string(origin));
                // Type 10 is run-length truecolour. Bit 0x10 stores each row right to left and bit
                // 0x20 stores rows top to bottom; x and y of 5 and 10 must not move anything.
                TgaHeader h = tgaHeader(rle ? 10 : 2, 3, 2, 24, c.descriptor);
                h.x = origin;
                h.y = origin * 2;
                // In the RLE case one raw packet holds all six pixels, running across the row's
                // end.
                expectPixels(decodeTga, tgaFile(h, rle ? rawPacket(6, c.stored) : c.stored), 3, 2, seen);
            }
}

TEST(TgaDecoder, RlePacketsRunOnAcrossRows)
{
    const struct Case {
        const char* name;
        TgaHeader header;
        std::string body;
        std::vector<Rgba> pixels;
    } cases[] = {
        // Three red, then green and white across the row's end, then three blue.
        {"24-bit",
         tgaHeader(10, 4, 2),
         runPacket(3, bgr24(255, 0, 0)) + rawPacket(2, bgr24(0, 255, 0) + bgr24(255, 255, 255)) +
             runPacket(3, bgr24(0, 0, 255)),
         {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255},
          {255, 255, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}},
        {"32-bit",
         tgaHeader(10, 3, 1, 32, 0x28),
         rawPacket(1, bgra32(9, 8, 7, 0)) + runPacket(2, bgra32(1, 2, 3, 200)),
         {{9, 8, 7, 0}, {1, 2, 3, 200}, {1, 2, 3, 200}}},
        {"16-bit",
         tgaHeader(10, 3, 1, 16, 0x21),
         runPacket(2, rgb16(31, 31, 0, false)) + rawPacket(1, rgb16(0, 0, 2, true)),
         {{255, 255, 0, 0}, {255, 255, 0, 0}, {0, 0, full5(2), 255}}},
        {"grey",
         tgaHeader(11, 3, 1, 8),
         runPacket(2, "\x40") + rawPacket(1, "\x80"),
         {{64, 64, 64, 255}, {64, 64, 64, 255}, {128, 128, 128, 255}}},
        {"indexes",
         withColourMap(tgaHeader(9, 3, 1, 8), 1, 2, 24),
         bgr24(10, 20, 30) + bgr24(40, 50, 60) + rawPacket(1, "\x02") + runPacket(2, "\x01"),
         {{40, 50, 60, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the 24-bit case (4 x 2), the raw packet's green ends row 0 and its white starts row
        // 1. In the 32-bit case the first alpha of 0 is kept, since 200 follows. In the 16-bit
        // case the run with the top bit clear is transparent. In the index case, the map starts at
        // 1, so index 2 picks (40, 50, 60).
        expectPixels(decodeTga, tgaFile(c.header, c.body), int(c.header.width), int(c.header.height), c.pixels);
    }
}

TEST(TgaDecoder, RlePacketsPastThePictureAreCut)
{
    // Type 10, 2 x 1, 24-bit: the picture needs only two pixels.
    const TgaHeader h = tgaHeader(10, 2, 1);
    // A run of 128 for two pixels, and packets after the end.
    expectPixels(decodeTga, tgaFile(h, runPacket(128, bgr24(1, 2, 3)) + runPacket(128, bgr24(4, 5, 6))), 2, 1,
                 {{1, 2, 3, 255}, {1, 2, 3, 255}});
    // A raw packet of five whose last three pixels the file no longer has.
    expectPixels(decodeTga, tgaFile(h, rawPacket(5, bgr24(1, 2, 3) + bgr24(4, 5, 6))), 2, 1,
                 {{1, 2, 3, 255}, {4, 5, 6, 255}});
}

TEST(TgaDecoder, CutFilesAreRefused)
{
    TgaHeader mapped = withColourMap(tgaHeader(1, 2, 2, 8), 0, 2, 24);
    mapped.idLength = 3;
    // A 2 x 2 picture needs 12 bytes of 24-bit pixels. The RLE file's packets give 3 + 1 = 4
    // pixels, and the mapped file has a 3-byte ID, two map entries and four one-byte indexes.
    const std::string files[] = {
        tgaFile(tgaHeader(2, 2, 2), std::string(12, '\x11')),
        tgaFile(tgaHeader(10, 2, 2), runPacket(3, bgr24(1, 2, 3)) + rawPacket(1, bgr24(4, 5, 6))),
        tgaFile(mapped, bgr24(1, 2, 3) + bgr24(4, 5, 6) + std::string("\0\1\1\0", 4)),
    };
    for (const std::string& file : files) expectCutsRefused(decodeTga, file, "cut short");
}

TEST(TgaDecoder, SizesOutOfTheBoundAreRefusedBeforeReadingPixels)
{
    TgaHeader h;
    h.width = 65535;
    h.height = 65535;
    // 100 bytes follow, but the sides alone are refused.
    expectRefused(decodeTga, tgaFile(h, std::string(100, '\0')), "larger");
    h.width = kMaxPictureSide + 1;
    h.height = 1;
    // Here every pixel's bytes are present, so the refusal comes from the side being past
    // kMaxPictureSide, not from the file's length.
    expectRefused(decodeTga, tgaFile(h, std::string(3 * (kMaxPictureSide + 1), '\0')), "larger");
    h.width = 0;
    expectRefused(decodeTga, tgaFile(h, std::string(100, '\0')));
    // 8192 x 8192 RLE in a hundred bytes: far too few for the packets.
    h = tgaHeader(10, 8192, 8192, 32);
    std::string packets;
    for (int i = 0; i < 20; ++i) packets += runPacket(128, bgra32(1, 2, 3, 4));
    // Twenty full runs give 2560 of the 67,108,864 pixels needed, and the expected reason is "cut
    // short".
    expectRefused(decodeTga, tgaFile(h, packets), "cut short");
}

TEST(TgaDecoder, ColourIndexesOutsideTheMapAreRefused)
{
    TgaHeader h = withColourMap(tgaHeader(1, 1, 1, 8), 10, 3, 24);
    const std::string map = bgr24(1, 1, 1) + bgr24(2, 2, 2) + bgr24(3, 3, 3);
    // The map's first index is 10 and it has 3 entries, so only 10 to 12 are valid: 0x0C takes the
    // third entry, while 13, 9 and 0 are refused.
    expectPixels(decodeTga, tgaFile(h, map + "\x0C"), 1, 1, {{3, 3, 3, 255}});
    expectRefused(decodeTga, tgaFile(h, map + "\x0D"), "colour map");
    expectRefused(decodeTga, tgaFile(h, map + "\x09"), "colour map");
    expectRefused(decodeTga, tgaFile(h, map + std::string(1, '\0')), "colour map");
    h.type = 9;
    expectRefused(decodeTga, tgaFile(h, map + runPacket(1, "\x0D")), "colour map");
    h.type = 1;
    h.pixelBits = 16;
    expectRefused(decodeTga, tgaFile(h, map + le16(65535)), "colour map");
    // A map longer than the file.
    h.mapLength = 60000;
    // 60000 entries of 3 bytes would take 180000 bytes, so the file ends inside the map.
    expectRefused(decodeTga, tgaFile(h, map + le16(10)), "cut short");
}

TEST(TgaDecoder, FormsNotReadAreRefused)
{
    TgaHeader indexesWithoutMap = withColourMap(tgaHeader(1, 1, 1, 8), 0, 0, 24);
    indexesWithoutMap.mapType = 0;
    TgaHeader unknownMapType = withColourMap(tgaHeader(2, 1, 1), 0, 2, 0);
    unknownMapType.mapType = 2;
    const struct Case {
        const char* name;
        TgaHeader header;
    } cases[] = {
        {"no picture data", tgaHeader(0, 1, 1)},
        {"Huffman", withColourMap(tgaHeader(32, 1, 1, 8), 0, 2, 24)},
        {"Huffman quadtree", withColourMap(tgaHeader(33, 1, 1, 8), 0, 2, 24)},
        {"unknown type", tgaHeader(4, 1, 1)},
        {"8-bit truecolour", tgaHeader(2, 1, 1, 8)},
        {"12-bit truecolour", tgaHeader(2, 1, 1, 12)},
        {"24-bit grey", tgaHeader(3, 1, 1)},
        {"24-bit indexes", withColourMap(tgaHeader(1, 1, 1, 24), 0, 2, 24)},
        {"indexes without a map", indexesWithoutMap},
        {"8-bit map entries", withColourMap(tgaHeader(1, 1, 1, 8), 0, 2, 8)},
        {"unknown map type", unknownMapType},
        {"two-way interleaving", tgaHeader(2, 1, 1, 24, 0x60)},
        {"four-way interleaving", tgaHeader(2, 1, 1, 24, 0xA0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every body is 64 zero bytes, the same for each case, so each refusal comes from the
        // header. Descriptors 0x60 and 0xA0 set the two top bits, which TGA uses for interleaving.
        expectRefused(decodeTga, tgaFile(c.header, std::string(64, '\0')));
    }
}

TEST(TgaDecoder, LooksLikeTgaTakesPlausibleHeadersOnly)
{
    const auto looks = [](const std::string& file) {
        return looksLikeTga(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    };
    TgaHeader truecolour;
    EXPECT_TRUE(looks(tgaFile(truecolour, bgr24(1, 2, 3))));
    const TgaHeader mapped = withColourMap(tgaHeader(9, 1, 1, 8), 0, 2, 16);
    EXPECT_TRUE(looks(tgaFile(mapped, std::string(6, '\0'))));
    TgaHeader grey = tgaHeader(11, 1, 1, 16, 0x08);
    grey.x = 300;
    // An x origin of 300 still passes as plausible.
    EXPECT_TRUE(looks(tgaFile(grey, "")));

    // Other kinds of file, and headers no TGA writer makes.
    const std::string others[] = {
        std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01", 24),
        std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20),
        std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!", 20),
        std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0", 22),
        "P6\n1 1\n255\n\x01\x02\x03\x04\x05\x06\x07\x08",
        "/* XPM */\nstatic char *x[] = {",
        std::string(17, '\0'),
    };
    // The openings of a PNG, a JPEG, a GIF, a BMP, a PNM and an XPM, and seventeen zero bytes.
    for (const std::string& file : others) EXPECT_FALSE(looks(file)) << file;

    TgaHeader h;
    h.width = 0;
    EXPECT_FALSE(looks(tgaFile(h, "")));
    h = truecolour;
    h.descriptor = 0x60;
    EXPECT_FALSE(looks(tgaFile(h, "")));
    h.descriptor = 0x2C;
    // 0x2C claims 12 alpha bits for 24-bit pixels.
    EXPECT_FALSE(looks(tgaFile(h, "")));
    h = truecolour;
    h.mapBits = 7;
    // A map entry size of 7 bits is refused even on a truecolour header.
    EXPECT_FALSE(looks(tgaFile(h, "")));
    h = mapped;
    h.mapBits = 8;
    EXPECT_FALSE(looks(tgaFile(h, std::string(6, '\0'))));
    h = mapped;
    h.mapType = 0;
    EXPECT_FALSE(looks(tgaFile(h, std::string(6, '\0'))));
    h = mapped;
    h.mapLength = 300;
    // 300 entries is more than the 256 an 8-bit index can reach.
    EXPECT_FALSE(looks(tgaFile(h, std::string(6, '\0'))));
}
