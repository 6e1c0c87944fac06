/*
 * Checks the translation helper, which hands back references into a ring of 64 result strings.
 * Each call moves to the next slot and lets the installed translator write into it. Narrow and
 * wide keys have separate rings. With no translator, the slot is returned unchanged. The fixture's
 * TearDown overwrites every slot of both shared rings with empty strings and then removes the
 * translators.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "foundation/NKTranslation.h"

using nk::Translation;

namespace {

// The shared rings keep what a translator wrote; leave them empty for the
// code that takes translations later in this process.
class TranslationTest : public ::testing::Test {
protected:
    // Translators that clear their output must be installed before the 64 calls to each ring, or
    // the calls would leave the old text in place; only then are the translators removed.
    void TearDown() override {
        Translation::setTranslator([](const wchar_t*, std::wstring& out) { out.clear(); });
        Translation::setTranslatorC([](const char*, std::wstring& out) { out.clear(); });
        for (int i = 0; i < 64; ++i) {
            Translation::getTranslation(L"");
            Translation::getTranslation("");
        }
        Translation::setTranslator(nullptr);
        Translation::setTranslatorC(nullptr);
    }
};

// The cast to unsigned char keeps bytes above 127 from reaching towupper as negative values; each
// byte then becomes one wide character.
std::wstring upper(const char* key) {
    std::wstring out;
    for (const char* p = key; *p; ++p) out += static_cast<wchar_t>(std::towupper(static_cast<unsigned char>(*p)));
    return out;
}

}  // namespace

TEST_F(TranslationTest, WithoutTranslatorResultsAreEmpty) {
    nk::TranslationHelper<char> helper;
    EXPECT_EQ(helper.getTranslation("January"), L"");
    nk::TranslationHelper<wchar_t> wide;
    EXPECT_EQ(wide.getTranslation(L"January"), L"");
}

// A returned reference stays valid for 63 further calls. The 65th call, "z", lands in the same
// slot as "a0" and overwrites it.
TEST_F(TranslationTest, RingOf64ResultSlots) {
    nk::TranslationHelper<char> helper;
    helper.setTranslator([](const char* key, std::wstring& out) { out = upper(key); });
    const std::wstring* first = &helper.getTranslation("a0");
    EXPECT_EQ(*first, L"A0");
    for (int i = 1; i < 64; ++i) {
        const std::string key = "k" + std::to_string(i);
        const std::wstring& r = helper.getTranslation(key.c_str());
        EXPECT_NE(&r, first);
        EXPECT_EQ(r, upper(key.c_str()));
    }
    EXPECT_EQ(*first, L"A0");  // still valid after 63 further calls
    const std::wstring& wrapped = helper.getTranslation("z");
    EXPECT_EQ(&wrapped, first);
    EXPECT_EQ(*first, L"Z");
}

// A translator that leaves the output untouched returns whatever the slot last held. After 64
// calls the ring wraps, so "x" gets the slot written for "first" and "y" the next one, written for
// "other".
TEST_F(TranslationTest, TranslatorThatWritesNothingReturnsTheOldSlot) {
    nk::TranslationHelper<wchar_t> helper;
    helper.setTranslator([](const wchar_t* key, std::wstring& out) { out = key; });
    for (int i = 0; i < 64; ++i) helper.getTranslation(i == 0 ? L"first" : L"other");
    helper.setTranslator([](const wchar_t*, std::wstring&) {});
    EXPECT_EQ(helper.getTranslation(L"x"), L"first");
    EXPECT_EQ(helper.getTranslation(L"y"), L"other");
}

TEST_F(TranslationTest, NarrowAndWideKeysUseSeparateRings) {
    Translation::setTranslator([](const wchar_t* key, std::wstring& out) { out = std::wstring(L"w:") + key; });
    Translation::setTranslatorC([](const char* key, std::wstring& out) { out = L"c:" + upper(key); });
    const std::wstring& wide = Translation::getTranslation(L"one");
    // The 100 narrow calls run through the narrow ring only, so the wide reference taken above
    // still reads "w:one".
    for (int i = 0; i < 100; ++i) Translation::getTranslation("narrow");
    EXPECT_EQ(wide, L"w:one");
    EXPECT_EQ(Translation::getTranslation("two"), L"c:TWO");

    // Removing the translator leaves slots as they are.
    Translation::setTranslatorC(nullptr);
    // After "two", 63 more calls bring the ring round, so "x" lands in the slot of "two". With no
    // translator, that slot still holds "c:TWO".
    for (int i = 0; i < 63; ++i) Translation::getTranslation("skip");
    EXPECT_EQ(Translation::getTranslation("x"), L"c:TWO");
}
