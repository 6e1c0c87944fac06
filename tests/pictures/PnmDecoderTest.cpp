#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/pictures/PictureFormats.h"
#include "tests/pictures/PictureChecks.h"
#include "support/Watchdog.h"

using namespace inkwave;
using namespace inkwave::picture_checks;

namespace {

// Opaque pixels of the RGB triples given, row after row.
std::vector<Rgba> rgb(const std::vector<unsigned>& triples)
{
    std::vector<Rgba> pixels;
    for (size_t i = 0; i + 2 < triples.size(); i += 3)
        pixels.push_back({triples[i], triples[i + 1], triples[i + 2], 255});
    return pixels;
}

// Opaque pixels of the grey values given.
std::vector<Rgba> grey(const std::vector<unsigned>& values)
{
    std::vector<Rgba> pixels;
    for (unsigned v : values) pixels.push_back({v, v, v, 255});
    return pixels;
}

// A sample of 0..maxval to the nearest 8-bit value.
unsigned to8(unsigned v, unsigned maxval) { return static_cast<unsigned>(std::lround(v * 255.0 / maxval)); }

std::string be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }

}  // namespace

TEST(PnmDecoder, EachFormOfEightBitSamples)
{
    // One picture of 3 x 2 in colour, in grey and in black and white.
    const std::vector<Rgba> colour = rgb({0, 0, 0, 255, 128, 1, 10, 20, 30, 255, 255, 255, 7, 8, 9, 100, 0, 200});
    const std::vector<unsigned> greys = {0, 128, 255, 7, 200, 31};
    const std::vector<Rgba> bits = grey({0, 255, 0, 255, 255, 0});  // 1 is black
    const struct Case {
        const char* name;
        std::string file;
        int width, height;
        std::vector<Rgba> pixels;
    } cases[] = {
        {"P1", "P1\n3 2\n1 0 1\n0 0 1\n", 3, 2, bits},
        {"P1 without spaces", "P1 3 2 101001", 3, 2, bits},
        {"P2", "P2\n3 2\n255\n0 128 255\n7 200 31\n", 3, 2, grey(greys)},
        {"P3", "P3\n3 2\n255\n0 0 0 255 128 1 10 20 30\n255 255 255 7 8 9 100 0 200\n", 3, 2, colour},
        {"P4", std::string("P4\n3 2\n\xA0\x20", 9), 3, 2, bits},
        {"P5", std::string("P5\n3 2\n255\n\x00\x80\xFF\x07\xC8\x1F", 17), 3, 2, grey(greys)},
        {"P6", "P6 3 2 255\t" + std::string("\0\0\0\xFF\x80\x01\x0A\x14\x1E\xFF\xFF\xFF\7\10\11\x64\0\xC8", 18), 3, 2,
         colour},
        // P4 rows padded to whole bytes, the padding bits left at random.
        {"P4 of width 10", std::string("P4\n10 2\n\xFF\xC0\x80\x7F", 12), 10, 2,
         grey({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0})},
        {"maxval 1", std::string("P5\n3 2\n1\n\0\1\0\1\1\0", 15), 3, 2, grey({0, 255, 0, 255, 255, 0})},
        {"maxval 3", "P2\n3 2\n3\n0 1 2\n3 3 0\n", 3, 2, grey({0, to8(1, 3), to8(2, 3), 255, 255, 0})},
        // Data after the picture (a second picture) is not read.
        {"more after", std::string("P5 1 1 255\n\x40P5 1 1 255\n\x41", 24), 1, 1, grey({64})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPixels(decodePnm, c.file, c.width, c.height, c.pixels);
    }
}

TEST(PnmDecoder, SamplesOfMoreThanEightBitsAreRounded)
{
    const std::vector<unsigned> values = {0, 65535, 32768, 257, 128, 65534};
    std::string raw, plain;
    for (unsigned v : values) {
        raw += be16(v);
        plain += std::to_string(v) + " ";
    }
    std::vector<unsigned> expected;
    for (unsigned v : values) expected.push_back(to8(v, 65535));
    expectPixels(decodePnm, "P5\n3 2\n65535\n" + raw, 3, 2, grey(expected));
    expectPixels(decodePnm, "P2\n3 2\n65535\n" + plain, 3, 2, grey(expected));
    expectPixels(decodePnm, "P6\n1 2\n65535\n" + raw, 1, 2, rgb(expected));
    expectPixels(decodePnm, "P3\n1 2\n65535\n" + plain, 1, 2, rgb(expected));

    // Two bytes a sample from a largest value of 256 on, whatever it is.
    const std::vector<unsigned> thousandths = {0, 1000, 2, 998, 100, 501};
    raw.clear();
    plain.clear();
    expected.clear();
    for (unsigned v : thousandths) {
        raw += be16(v);
        plain += std::to_string(v) + "\n";
        expected.push_back(to8(v, 1000));
    }
    expectPixels(decodePnm, "P6\n1 2\n1000\n" + raw, 1, 2, rgb(expected));
    expectPixels(decodePnm, "P3\n1 2\n1000\n" + plain, 1, 2, rgb(expected));
    expectPixels(decodePnm, "P5 3 2 256 " + be16(0) + be16(256) + be16(128) + be16(1) + be16(255) + be16(129), 3, 2,
                 grey({0, 255, to8(128, 256), to8(1, 256), to8(255, 256), to8(129, 256)}));
}

TEST(PnmDecoder, CommentsBetweenAnyWords)
{
    // Comments after the magic number, inside the header anywhere, and
    // ending the maxval's line, whose end is then the one byte before the
    // raster.
    expectPixels(decodePnm, "P6#a\n# b\n\n 2#c\n#d\r1 #e\n255#f\n" + std::string("\x01\x02\x03\x04\x05\x06"), 2, 1,
                 rgb({1, 2, 3, 4, 5, 6}));
    expectPixels(decodePnm, "P5\n1 1 255\n#", 1, 1, grey({35}));  // '#' as the raster's only byte
    expectPixels(decodePnm, "P2\n# x\n2 1\n# y\n9\n# z 1 2\n9 # w\n0\n", 2, 1, grey({255, 0}));
    expectPixels(decodePnm, "P1\n2 1\n1#c\n0", 2, 1, grey({0, 255}));
}

TEST(PnmDecoder, AMillionCommentLinesAreReadInOnePass)
{
    std::string file = "P5\n";
    file.reserve(11000000);
    for (int i = 0; i < 1000000; ++i) file += "# comment\n";
    file += "1 1\n255\n\x7F";
    // Read comment by comment in one pass; a comment skipped by recursion
    // would overflow the stack, and one that moved the rest of the file
    // along would take hours.
    test_support::Watchdog watchdog("a million comment lines");
    expectPixels(decodePnm, file, 1, 1, grey({127}));
}

TEST(PnmDecoder, NumbersOfManyDigits)
{
    const std::string fifty(49, '9');
    expectRefused(decodePnm, "P5\n" + fifty + "9 1\n255\n\1", "larger");
    expectRefused(decodePnm, "P5\n1 1\n" + fifty + "9\n\1", "largest");
    expectRefused(decodePnm, "P2\n1 1\n255\n" + fifty + "9\n", "above the largest");
    // Leading zeros do not make a number large.
    expectPixels(decodePnm, "P2\n" + std::string(49, '0') + "1 1\n255\n" + std::string(60, '0') + "200\n", 1, 1,
                 grey({200}));
}

TEST(PnmDecoder, HeadersAndSamplesOutOfRangeAreRefused)
{
    const struct Case {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"maxval 0", std::string("P5\n1 1\n0\n\0", 10), "largest"},
        {"maxval 70000", "P5\n1 1\n70000\n\1\1", "largest"},
        {"maxval 65536", "P5\n1 1\n65536\n\1\1", "largest"},
        {"raw sample above maxval", "P5\n2 1\n100\n\x64\x65", "above"},
        {"raw 16-bit sample above maxval", "P6\n1 1\n1000\n" + be16(1000) + be16(1001) + be16(0), "above"},
        {"plain sample above maxval", "P3\n1 1\n100\n100 100 101\n", "above"},
        {"PAM", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\1\2\3", "PAM"},
        {"P8", "P8\n1 1\n255\n\1", "not a PNM"},
        {"lower-case p", "p6\n1 1\n255\n\1\2\3", "not a PNM"},
        {"width with letters", "P6\n3x 2\n255\n" + std::string(18, '\1'), "header"},
        {"negative width", "P6\n-3 2\n255\n" + std::string(18, '\1'), "header"},
        {"magic run into a number", "P61 1\n255\n\1\2\3", "header"},
        {"no space before the raster", "P5\n1 1\n255\x01", "header"},
        {"plain bitmap digit 2", "P1\n2 1\n0 2\n", "digit"},
        {"plain letter", "P2\n2 1\n255\n0 x\n", "number"},
        {"width 0", "P5\n0 1\n255\n\1", "side of 0"},
        {"65535 x 65535", "P6\n65535 65535\n255\n\1\2\3", "larger"},
        {"8192 x 8192 in a few bytes", "P6\n8192 8192\n255\n\1\2\3", "cut short"},
        {"empty", "", "not a PNM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(decodePnm, c.file, c.reason);
    }
}

TEST(PnmDecoder, CutFilesAreRefused)
{
    const std::string files[] = {
        "P6\n2 1\n255\n" + std::string("\1\2\3\4\5\6"),
        "P5\n2 1\n65535\n" + be16(1) + be16(2),
        std::string("P4\n9 2\n\xFF\x80\x00\x00", 11),
    };
    for (const std::string& file : files) expectCutsRefused(decodePnm, file, "cut short", 2);
    // Plain rasters short of samples.
    expectRefused(decodePnm, "P3\n2 1\n255\n1 2 3 4 5\n", "cut short");
    expectRefused(decodePnm, "P2\n2 2\n255\n1 2 3\n# 4\n", "cut short");
    expectRefused(decodePnm, "P1\n3 3\n1 1 1 1 1 1 1 1", "cut short");
}
