/*
 * Tests of the XPM decoder and of its palette, on XPM text built in memory. The xpm helper wraps a
 * values string, colour lines and pixel rows into a C array, as writers lay it out, and hex2 gives
 * channel digits. Each decoder test hands the text to decodeXpm through expectPixels, decode or
 * expectRefused, then checks the pixels row by row or the refusal's reason. One test drives
 * XpmPalette directly: it adds keys, calls finish before any find, and reads the palette's find
 * and probe counters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/XpmPalette.h"
#include "tests/pictures/PictureChecks.h"

using namespace inkwave;
using namespace inkwave::picture_checks;

namespace {

// An XPM as the free desktop's programs write it; the strings are put in
// quotes as they are (XPM writers never escape).
std::string xpm(const std::string& values, const std::vector<std::string>& colours,
                const std::vector<std::string>& rows)
{
    // The values string comes first, then each colour line, then the comment and the rows, each
    // string in quotes followed by a comma.
    std::string file = "/* XPM */\nstatic const char *const picture_xpm[] = {\n/* columns rows colors chars */\n\"" +
                       values + "\",\n";
    for (const std::string& c : colours) file += "\"" + c + "\",\n";
    file += "/* pixels */\n";
    // Every row but the last ends with a comma, so rows "a" and "b" give "\"a\",\n\"b\"\n" before
    // the closing brace.
    for (size_t i = 0; i < rows.size(); ++i) file += "\"" + rows[i] + (i + 1 < rows.size() ? "\",\n" : "\"\n");
    return file + "};\n";
}

// Two uppercase hex digits of the low byte of v, high nibble first: 200 gives "C8", and 0x1AB
// gives "AB".
std::string hex2(unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[v >> 4 & 15], digits[v & 15]};
}

}  // namespace

TEST(XpmDecoder, AnyByteButTheQuoteIsASymbol)
{
    // 94 colours, one for each printable byte but '"': the space, the
    // apostrophe and the backslash among them, as wx writes past 86 colours.
    std::string symbols;
    // The printable bytes run from the space to the tilde, 95 in all, and leaving out the quote
    // leaves 94.
    for (int c = ' '; c <= '~'; ++c)
        if (c != '"') symbols += char(c);
    std::vector<std::string> colours;
    std::vector<Rgba> colourOf(256);
    for (size_t i = 0; i < symbols.size(); ++i) {
        // Channels are spread so a wrong symbol shows: r = 2i, g = 255 - i, b = 7i mod 256, so i =
        // 10 gives #14F546.
        const unsigned r = unsigned(i * 2), g = unsigned(255 - i), b = unsigned(i * 7 % 256);
        colours.push_back(std::string(1, symbols[i]) + " c #" + hex2(r) + hex2(g) + hex2(b));
        // Indexed by the byte as unsigned char, so each symbol maps straight to its expected
        // pixel.
        colourOf[static_cast<unsigned char>(symbols[i])] = {r, g, b, 255};
    }
    // In order, reversed, and turned so that a backslash ends the row just
    // before its closing quote.
    const size_t backslash = symbols.find('\\');
    // The third row starts after the backslash and ends with it, so the byte before that row's
    // closing quote is the backslash, which must still count as a pixel.
    const std::vector<std::string> rows = {symbols, std::string(symbols.rbegin(), symbols.rend()),
                                           symbols.substr(backslash + 1) + symbols.substr(0, backslash + 1)};
    std::vector<Rgba> expected;
    for (const std::string& row : rows)
        for (char c : row) expected.push_back(colourOf[static_cast<unsigned char>(c)]);
    // 94 columns, 3 rows, 94 colours, one character a pixel.
    expectPixels(decodeXpm, xpm("94 3 94 1", colours, rows), 94, 3, expected);
}

TEST(XpmDecoder, NamedColoursHexFormsAndNone)
{
    // Longer hex forms keep the top two digits of each channel: #12345678A has three a channel
    // (123, 456, 78A, giving 0x12, 0x45, 0x78), and #123456789ABC has four (1234, 5678, 9ABC,
    // giving 0x12, 0x56, 0x9A).
    const struct Case {
        const char* line;  // after the two characters of the symbol
        Rgba colour;
    } cases[] = {
        {"c red", {255, 0, 0, 255}},
        {"c Dark Slate Gray", {47, 79, 79, 255}},
        {"c DarkSlateGrey", {47, 79, 79, 255}},
        {"c grey50", {127, 127, 127, 255}},
        {"c GRAY100", {255, 255, 255, 255}},
        {"c LightGoldenrod1", {255, 236, 139, 255}},
        {"c light sky blue", {135, 206, 250, 255}},
        {"c None", {0, 0, 0, 0}},
        {"c none", {0, 0, 0, 0}},
        {"c #F80", {255, 136, 0, 255}},  // one digit a channel scaled, as #FF8800
        {"c #0a1B2c", {10, 27, 44, 255}},
        {"c #12345678A", {0x12, 0x45, 0x78, 255}},
        {"c #123456789ABC", {0x12, 0x56, 0x9A, 255}},
        // The colour for colour displays first, then grey, then mono.
        {"m white c navy", {0, 0, 128, 255}},
        {"s thing g gray25 m black", {64, 64, 64, 255}},
        {"g4 PeachPuff3 m black", {205, 175, 149, 255}},
        {"s thing m black", {0, 0, 0, 255}},
    };
    // Symbols of two characters, spaces and quotes among them.
    const char* const symbols[] = {"a ", " a", "  ", "''", "\\\\", "\\'", "ab", "ba", "..", "#.", "/*", "*/",
                                   "zz", "Z ", "c ", " c", "m "};
    // Symbols and cases pair by index, 17 of each, so a case added without a symbol fails here
    // rather than reading past the array.
    ASSERT_EQ(sizeof symbols / sizeof symbols[0], sizeof cases / sizeof cases[0]);
    std::vector<std::string> colours;
    std::string row;
    std::vector<Rgba> expected;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        colours.push_back(std::string(symbols[i]) + " " + cases[i].line);
        // The row and the expected pixels are both built front first, so they stay in the same
        // order: the row's first symbol belongs to the last case.
        row = symbols[i] + row;
        expected.insert(expected.begin(), cases[i].colour);
    }
    // With 17 cases this is "17 1 17 2": one row of 17 pixels, 17 colours, two characters a pixel.
    const std::string values = std::to_string(expected.size()) + " 1 " + std::to_string(colours.size()) + " 2";
    expectPixels(decodeXpm, xpm(values, colours, {row}), int(expected.size()), 1, expected);
}

TEST(XpmDecoder, TextBetweenStringsHotspotAndExtensions)
{
    // Comments of both kinds between the strings (one holding a quote),
    // other text passed over, a hotspot and extensions, a row longer than
    // its width, a colour given twice (the last holds).
    const std::string file = "/* XPM */\n// a \" in a comment\nstatic char *x[] = {\n"
                             "\"2 2 3 1 0 1 XPMEXT\" /* \" */,\n"
                             "\". c #FF0000\", \"# c #00FF00\",\n"
                             "\"# c #0000FF\",\n"
                             "\".#\", /* rows */ \"#.extra\",\n"
                             "\"XPMEXT ext1 data\",\n\"XPMENDEXT\"\n};\n";
    // Row 0 ".#" is red then blue, because the second "#" line replaces green. Row 1 takes only
    // the first two characters of "#.extra". The hotspot values and the XPMEXT strings leave no
    // mark on the pixels.
    expectPixels(decodeXpm, file, 2, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}});
}

TEST(XpmDecoder, AsTheFreeDesktopWritesIt)
{
    // An icon as GIMP writes it: transparency, grey shades by name.
    const std::string file = "/* XPM */\n"
                             "static char * icon_xpm[] = {\n"
                             "\"4 3 4 1\",\n"
                             "\" \tc None\",\n"
                             "\".\tc #000000\",\n"
                             "\"+\tc #7F7F7F\",\n"
                             "\"@\tc gray100\",\n"
                             "\" .+@\",\n"
                             "\".+@ \",\n"
                             "\"+@ .\"};\n";
    // GIMP puts a tab between the symbol and the key. The space symbol is None, so it decodes as
    // all four channels zero.
    const Rgba none{0, 0, 0, 0}, black{0, 0, 0, 255}, mid{127, 127, 127, 255}, white{255, 255, 255, 255};
    expectPixels(decodeXpm, file, 4, 3, {none, black, mid, white, black, mid, white, none, mid, white, none, black});
}

// A colour is found by its characters in about one step, however many
// colours there are: a search through the colours for each pixel would take
// thousands of steps a pixel.
TEST(XpmPalette, ALookupLooksAtAboutOneSlot)
{
    for (const size_t cpp : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(cpp);
        // With one character there are only 90 keys, '#' through '|'. Wider keys vary their last
        // two places, i % 90 and then i / 90, which reaches 'P' at i = 4095.
        const unsigned count = cpp == 1 ? 90 : 4096;
        XpmPalette palette(cpp);
        std::vector<std::string> keys;
        for (unsigned i = 0; i < count; ++i) {
            // Characters that differ only in their last places, as makers of
            // many-coloured files write them.
            std::string key(cpp, '#');
            key[cpp - 1] = char('#' + i % 90);
            if (cpp > 1) key[cpp - 2] = char('#' + i / 90);
            keys.push_back(key);
            // The colour stores i in its first two bytes, so each find can be checked against its
            // key: i = 300 gives {44, 1, 0, 255}.
            const unsigned char rgba[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 0, 255};
            palette.add(reinterpret_cast<const unsigned char*>(key.data()), rgba);
        }
        // The palette is finished before the first find.
        palette.finish();
        for (unsigned round = 0; round < 4; ++round)
            for (unsigned i = 0; i < count; ++i) {
                const unsigned char* rgba = palette.find(reinterpret_cast<const unsigned char*>(keys[i].data()));
                ASSERT_NE(rgba, nullptr) << keys[i];
                EXPECT_EQ(rgba[0] | rgba[1] << 8, int(i));
            }
        // Every find is counted: 4 rounds of count lookups. The probes may average at most 3 a
        // lookup.
        EXPECT_EQ(palette.finds(), 4u * count);
        EXPECT_LE(palette.probes(), 3 * palette.finds());
        // Every key is built from '#' and up, so a key of spaces was never added and must come
        // back null.
        const std::string unknown(cpp, ' ');
        EXPECT_EQ(palette.find(reinterpret_cast<const unsigned char*>(unknown.data())), nullptr);
    }
}

TEST(XpmDecoder, ManyColoursOfMoreCharacters)
{
    // 4096 colours on 2048 x 2048, each pixel looked up in the palette.
    for (const unsigned cpp : {2u, 3u}) {
        SCOPED_TRACE(cpp);
        const unsigned side = 2048, count = 4096;
        std::vector<std::string> symbols;
        std::string file = "/* XPM */\nstatic char *x[] = {\n\"2048 2048 4096 " + std::to_string(cpp) + "\",\n";
        for (unsigned i = 0; i < count; ++i) {
            // 64 x 64 two-character symbols give 4096 distinct ones. With three characters, a
            // shared '~' in front leaves the varying characters last.
            std::string s = {char('#' + i % 64), char('#' + i / 64)};
            if (cpp == 3) s = "~" + s;
            symbols.push_back(s);
            // Red is i & 255 and green is the low byte of i >> 4, so i = 300 gives #2C1200.
            file += "\"" + s + " c #" + hex2(i & 255) + hex2(i >> 4) + "00\",\n";
        }
        // Each row holds side * cpp symbol bytes plus two quotes, a comma and a newline.
        file.reserve(file.size() + side * (side * cpp + 4));
        for (unsigned y = 0; y < side; ++y) {
            file += '"';
            // Pixel (x, y) takes symbol (7x + 13y) mod 4096. At x = 2047, y = 1000 that is 27329
            // mod 4096 = 2753, so red is 193 and green is 172.
            for (unsigned x = 0; x < side; ++x) file += symbols[(x * 7 + y * 13) % count];
            file += "\",\n";
        }
        file += "};\n";
        DecodedPicture picture;
        std::string reason;
        ASSERT_TRUE(decode(decodeXpm, file, picture, reason)) << reason;
        // No colour is None, so the picture has three channels and each pixel takes three bytes of
        // its row.
        ASSERT_EQ(picture.channels, 3);
        for (const unsigned x : {0u, 1u, 2047u})
            for (const unsigned y : {0u, 1000u, 2047u}) {
                const unsigned i = (x * 7 + y * 13) % count;
                const unsigned char* p = picture.row(int(y)) + x * 3;
                EXPECT_EQ(p[0], i & 255);
                EXPECT_EQ(p[1], (i >> 4) & 255);
                EXPECT_EQ(p[2], 0);
            }
    }
}

TEST(XpmDecoder, BrokenFilesAreRefused)
{
    // Two colours shared by most cases. Each case's third field is the reason the refusal must
    // give, and the colour errors report the colour in lower case.
    const std::vector<std::string> two = {". c #000000", "# c None"};
    const struct Case {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"2^31 colours", xpm("1 1 2147483648 1", two, {"."}), "colours"},
        {"a colour count of 50 digits", xpm("1 1 " + std::string(50, '9') + " 1", two, {"."}), "colours"},
        {"100 characters a pixel", xpm("1 1 2 100", two, {"."}), "characters"},
        {"5 characters a pixel", xpm("1 1 2 5", two, {"."}), "characters"},
        {"0 characters a pixel", xpm("1 1 2 0", two, {"."}), "characters"},
        {"no colours", xpm("1 1 0 1", {}, {"."}), "colours"},
        {"values missing", xpm("1 1 2", two, {"."}), "values"},
        {"values not numbers", xpm("1 one 2 1", two, {"."}), "values"},
        {"width 0", xpm("0 1 2 1", two, {""}), "side of 0"},
        {"65535 x 65535", xpm("65535 65535 2 1", two, {"."}), "larger"},
        {"8192 x 8192 in a few bytes", xpm("8192 8192 2 1", two, {"."}), "cut short"},
        {"string not closed", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\". c #000000\",\n\".};\n", "string"},
        {"comment not closed", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n/* \". c #000000\",\n\".\"};\n",
         "comment"},
        {"comment not closed after the pixels", xpm("1 1 1 1", {". c red"}, {"."}) + "/*", "comment"},
        {"no strings", "/* XPM */\n", "values"},
        {"fewer rows than the height", xpm("2 3 2 1", two, {".#", "#."}), "rows"},
        {"a short row", xpm("3 2 2 1", two, {".#.", ".#"}), "row"},
        {"a pixel of no colour", xpm("3 1 2 1", two, {".x#"}), "no colour"},
        {"fewer colours than given", xpm("1 1 3 1", two, {}), "colour"},
        {"unknown colour name", xpm("1 1 1 1", {". c Blurple"}, {"."}), "blurple"},
        {"short hex colour", xpm("1 1 1 1", {". c #12345"}, {"."}), "#12345"},
        {"bad hex digit", xpm("1 1 1 1", {". c #GG0000"}, {"."}), "#gg0000"},
        {"a key without a colour", xpm("1 1 1 1", {". c"}, {"."}), "without a colour"},
        {"a symbolic name only", xpm("1 1 1 1", {". s thing"}, {"."}), "without a colour"},
        {"no key", xpm("1 1 1 1", {". #FF0000"}, {"."}), "colour line"},
        {"a colour line shorter than its symbol", xpm("1 1 1 2", {"."}, {".."}), "colour line"},
    };
    // The trace names the case, so a failure shows which file was not refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(decodeXpm, c.file, c.reason);
    }
}
