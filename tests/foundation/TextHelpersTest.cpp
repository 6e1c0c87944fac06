/*
 * Tests the text helpers: UTF-8 and wide conversion, character-aware excerpts, Base64,
 * length-prefixed string and grid records on streams and FILE*, path trimming and byte-order-mark
 * handling. bytes builds a string from raw byte values. u32 writes a 32-bit value lowest byte
 * first, matching the record fields the tests expect.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "foundation/Base64.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextConversion.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// u32(3) yields bytes 3, 0, 0, 0.
std::string u32(std::uint32_t v) {
    return bytes({int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), int((v >> 24) & 0xff)});
}

}  // namespace

TEST(TextConversionTest, Utf8AndWide) {
    std::string s;
    nk::WStringToUTF8(L"\u00b0C", s);
    EXPECT_EQ(s, bytes({0xC2, 0xB0, 0x43}));
    std::wstring w;
    nk::UTF8ToWString(s, w);
    EXPECT_EQ(w, L"\u00b0C");
    // A truncated sequence makes the whole conversion fail, leaving an empty result.
    nk::UTF8ToWString(bytes({0xC3}), w);
    EXPECT_EQ(w, L"");
    EXPECT_EQ(nk::UTF8ToString("\xf0\x9f\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
    nk::WStringToUTF8(std::wstring(1, wchar_t(0x1F600)), s);
    EXPECT_EQ(s, "\xf0\x9f\x98\x80");

    // Strict: overlong forms, surrogates and stray bytes fail as a whole.
    for (const std::string& bad : {bytes({0xC0, 0xAF}), bytes({0xED, 0xA0, 0x80}), bytes({0x41, 0x80}),
                                   bytes({0xF4, 0x90, 0x80, 0x80})}) {
        // w is made non-empty first, so a failed conversion visibly clears it.
        w = L"x";
        nk::UTF8ToStdString(bad, w);
        EXPECT_EQ(w, L"");
    }
    // A lone surrogate in wide input and a null pointer both give an empty string.
    nk::WStringToUTF8(std::wstring(1, wchar_t(0xD800)), s);
    EXPECT_EQ(s, "");
    nk::WStringToUTF8(static_cast<const wchar_t*>(nullptr), s);
    EXPECT_EQ(s, "");

    // Only the text up to the first NUL.
    nk::WStringToUTF8(std::wstring(L"ab\0cd", 5), s);
    EXPECT_EQ(s, "ab");
    nk::stdStringToUTF8(L"x", s);
    EXPECT_EQ(s, "x");
    EXPECT_EQ(nk::toStdString(L"t"), L"t");
    // The lenient multibyte forms drop what can't be converted.
    nk::multiByteToUnicode(bytes({0x41, 0x80, 0x42}), w);
    EXPECT_EQ(w, L"AB");
}

// The limit counts characters, not bytes: each multibyte sequence stays whole. The three-byte
// ellipsis is added only when text is cut, and a limit of 0 yields the ellipsis alone.
TEST(TextConversionTest, ExcerptCutsBetweenCharacters) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const struct {
        std::string text;
        size_t characters;
        std::string excerpt;
    } cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc" + ellipsis},
        {"\xC3\xA9t\xC3\xA9s", 3, "\xC3\xA9t\xC3\xA9" + ellipsis},  // two-byte characters stay whole
        {"\xE6\xB0\xB4\xE5\xBD\xA9\xE7\x94\xBB", 2, "\xE6\xB0\xB4\xE5\xBD\xA9" + ellipsis},
        {"\xF0\x9F\x8E\xA8x", 1, "\xF0\x9F\x8E\xA8" + ellipsis},
        {"ab", 0, ellipsis},
    };
    for (const auto& c : cases) EXPECT_EQ(nk::textExcerpt(c.text, c.characters), c.excerpt) << c.text;
    // A name of megabytes is shown as 80 characters.
    EXPECT_EQ(nk::textExcerpt(std::string(10 << 20, 'n')), std::string(80, 'n') + ellipsis);
}

// The cases use the standard "+" and "/" alphabet with "=" padding, and even 100 bytes encode
// without line breaks.
TEST(Base64Test, EncodingVectors) {
    EXPECT_EQ(nk::security::stringToBase64("abc"), "YWJj");
    EXPECT_EQ(nk::security::stringToBase64("ab"), "YWI=");
    EXPECT_EQ(nk::security::stringToBase64("a"), "YQ==");
    EXPECT_EQ(nk::security::stringToBase64(""), "");
    EXPECT_EQ(nk::security::stringToBase64(bytes({0xFB, 0xFF})), "+/8=");
    const std::string longText(100, 'x');
    EXPECT_EQ(nk::security::stringToBase64(longText).find('\n'), std::string::npos);
}

// Missing padding is accepted ("YWI", "YQ"). A lone character, blanks, a newline, "-" or "_", a
// length leaving one spare character and non-ASCII bytes all throw base64_error.
TEST(Base64Test, DecodingVectors) {
    using nk::security::base64ToString;
    EXPECT_EQ(base64ToString("YWI="), "ab");
    EXPECT_EQ(base64ToString("YWI"), "ab");
    EXPECT_EQ(base64ToString("YQ"), "a");
    EXPECT_EQ(base64ToString("YWJj"), "abc");
    EXPECT_EQ(base64ToString(""), "");
    EXPECT_EQ(base64ToString("AAAA"), "");
    EXPECT_EQ(base64ToString("+/8="), bytes({0xFB, 0xFF}));
    for (const char* bad : {"Y", "YW Jj", "YWJj\n", "YW-_", "YWJjY", "\xc3\xa9\xc3\xa9"})
        EXPECT_THROW(base64ToString(bad), nk::security::base64_error) << bad;
    try {
        base64ToString("Y");
    } catch (const std::runtime_error& e) {
        // The catch is std::runtime_error, so base64_error must derive from it and carry this
        // message.
        EXPECT_STREQ(e.what(), "attempt to decode a value not in base64 char set");
    }
    const std::string all = [] {
        std::string s;
        for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
        return s;
    }();
    // Every byte value from 1 to 255 survives the round trip.
    EXPECT_EQ(base64ToString(nk::security::stringToBase64(all)), all);
}

TEST(StringRecordTest, WriteAndReadRecords) {
    std::ostringstream out;
    nk::saveStringToFile(L"ab", out);
    // A record holds the unit count including the terminating NUL, then bytes per unit, then the
    // units. "ab" is 3 units of 4 bytes, and an empty string is 4 + 4 + 4 = 12 bytes.
    EXPECT_EQ(out.str(), u32(3) + u32(4) + u32('a') + u32('b') + u32(0));
    std::ostringstream empty;
    nk::saveStringToFile(L"", empty);
    EXPECT_EQ(empty.str().size(), 12u);

    std::wstring text = L"old";
    std::istringstream in(out.str());
    nk::loadStringFromFile(text, in);
    EXPECT_EQ(text, L"ab");

    // The reader also accepts 2-byte and 1-byte units, each ending in a NUL unit.
    std::istringstream narrow(u32(3) + u32(2) + bytes({0x61, 0, 0x62, 0, 0, 0}));
    nk::loadStringFromFile(text = L"", narrow);
    EXPECT_EQ(text, L"ab");
    std::istringstream single(u32(3) + u32(1) + bytes({0x61, 0x62, 0}));
    nk::loadStringFromFile(text = L"", single);
    EXPECT_EQ(text, L"ab");

    // Records that fail their checks leave the text unchanged.
    for (const std::string& bad : {u32(0) + u32(4), u32(1000001) + u32(4), u32(5) + u32(4) + u32('a'),
                                   u32(2) + u32(0xFFFFFFFF) + u32('a'), u32(3), std::string()}) {
        std::istringstream b(bad);
        text = L"keep";
        nk::loadStringFromFile(text, b);
        EXPECT_EQ(text, L"keep");
    }
}

TEST(StringRecordTest, FileForm) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    nk::saveStringToFile(L"h\u00e9", f);
    // After the valid record comes a header announcing 1000 units of 0x7FFFFFFF bytes, with no
    // data behind it.
    const std::string huge = u32(1000) + u32(0x7FFFFFFF);
    std::fwrite(huge.data(), 1, huge.size(), f);
    std::rewind(f);
    std::wstring text;
    nk::loadStringFromFile(text, f);
    EXPECT_EQ(text, L"h\u00e9");
    text = L"keep";
    nk::loadStringFromFile(text, f);  // announces far more than the file holds
    EXPECT_EQ(text, L"keep");
    std::fclose(f);
}

TEST(StringRecordTest, Grids) {
    nk::StringGrid grid{{L"a", L"b"}, {}, {L"c"}};
    std::ostringstream out;
    nk::saveStringGridToFile(grid, out);
    nk::StringGrid back{{L"x"}};
    std::istringstream in(out.str());
    nk::loadStringGridFromFile(back, in);
    // The empty middle row survives, and back's old contents are replaced.
    EXPECT_EQ(back, grid);

    std::istringstream zero(u32(0));
    // A row count of 0 clears the grid.
    nk::loadStringGridFromFile(back, zero);
    EXPECT_TRUE(back.empty());

    nk::StringGrid kept{{L"k"}};
    std::istringstream tooMany(u32(100001));
    // 100001 rows are refused, and the grid is kept.
    nk::loadStringGridFromFile(kept, tooMany);
    EXPECT_EQ(kept, (nk::StringGrid{{L"k"}}));
    // A count the data can't hold is refused the same way.
    std::istringstream unheld(u32(50000) + u32(1));
    nk::loadStringGridFromFile(kept, unheld);
    EXPECT_EQ(kept, (nk::StringGrid{{L"k"}}));
    std::istringstream cells(u32(1) + u32(90000));
    nk::loadStringGridFromFile(kept, cells);
    EXPECT_EQ(kept, (nk::StringGrid{{L"k"}}));
}

// The folder is cut with or without a trailing slash, along with its separator. An identical path
// or an empty folder returns false and leaves the path unchanged.
TEST(PathHelpersTest, CutAndExtract) {
    struct Case { const wchar_t* path; const wchar_t* folder; bool cut; const wchar_t* result; };
    for (const Case& c : {Case{L"C:/data/x.png", L"C:/data", true, L"x.png"},
                          Case{L"C:/data/x.png", L"C:/data/", true, L"x.png"},
                          Case{L"C:/data/x.png", L"C:/data/x.png", false, L"C:/data/x.png"},
                          Case{L"C:/data/x.png", L"", false, L"C:/data/x.png"}}) {
        std::wstring path = c.path;
        EXPECT_EQ(nk::cutFolderPath(path, c.folder), c.cut);
        EXPECT_EQ(path, c.result);
    }
    std::wstring folder;
    // The folder ends at the last separator of either kind and keeps it. With no separator, the
    // whole input is returned.
    nk::extractFolder(L"a\\b/c.txt", folder);
    EXPECT_EQ(folder, L"a\\b/");
    nk::extractFolder(L"a/b\\c.txt", folder);
    EXPECT_EQ(folder, L"a/b\\");
    nk::extractFolder(L"c.txt", folder);
    EXPECT_EQ(folder, L"c.txt");
}

// A UTF-8 mark is skipped, and UTF-16 text with either byte order becomes UTF-8. Text without a
// mark, including one byte or none, passes through. A bare UTF-16 mark with nothing after it never
// calls the callback.
TEST(StreamToUtf8Test, ByteOrderMarks) {
    auto firstChar = [](const std::string& data) {
        std::istringstream in(data);
        std::string seen = "(not called)";
        nk::streamToUTF8Stream(in, [&](std::istream& s) { std::getline(s, seen); });
        return seen;
    };
    EXPECT_EQ(firstChar(bytes({0xEF, 0xBB, 0xBF, 0x41})), "A");
    EXPECT_EQ(firstChar("ABC"), "ABC");
    EXPECT_EQ(firstChar("A"), "A");
    EXPECT_EQ(firstChar(""), "");
    EXPECT_EQ(firstChar(bytes({0xFF, 0xFE, 0xB0, 0x00, 0x43, 0x00})), "\xc2\xb0" "C");
    EXPECT_EQ(firstChar(bytes({0xFE, 0xFF, 0x00, 0xB0, 0x00, 0x43})), "\xc2\xb0" "C");
    EXPECT_EQ(firstChar(bytes({0xFF, 0xFE})), "(not called)");
    std::istringstream in("x");
    // A null callback throws std::bad_function_call, even though the stream has data.
    EXPECT_THROW(nk::streamToUTF8Stream(in, nullptr), std::bad_function_call);
}
