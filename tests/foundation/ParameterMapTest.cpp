/*
 * Tests how nk::get_param, set_param, has_param and fparam read and write ParameterMap values.
 * get_param picks its rule from the output type. Arithmetic outputs accept twelve stored
 * arithmetic types, string outputs convert between narrow and wide through UTF-8, pointer outputs
 * point into the map, and other outputs need the exact stored type. On failure get_param returns
 * false and leaves the output as it was. readAs puts a value under one key and starts from a
 * sentinel, so an untouched output shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <wx/gdicmn.h>

#include "foundation/ParameterMap.h"
#include "foundation/Vec.h"

using nk::math::vec2;
using nk::math::vec4;

namespace {

// Reads `stored` through the arithmetic rule into T, starting from a sentinel.
template <class T>
std::pair<bool, T> readAs(const std::any& stored, T sentinel) {
    // A fresh map per call keeps each conversion independent. On failure the returned output still
    // holds the sentinel.
    ParameterMap m;
    m["k"] = stored;
    T out = sentinel;
    const bool ok = nk::get_param("k", m, out);
    return {ok, out};
}

}  // namespace

// Floating values truncate toward zero (2.7 to 2, -2.7 to -2), NaN reads as bool true because it
// is nonzero, and 'A' reads as 65. The accepted stored types are int, unsigned, long, unsigned
// long, short, unsigned short, char, unsigned char, float, double, long double and bool.
TEST(ParameterMapGetParam, ArithmeticConversionTable) {
    // Stored value, read as int / float / bool.
    EXPECT_EQ(readAs<float>(3, -1.0f), std::make_pair(true, 3.0f));
    EXPECT_EQ(readAs<int>(2.7f, -1), std::make_pair(true, 2));
    EXPECT_EQ(readAs<int>(-2.7f, -1), std::make_pair(true, -2));
    EXPECT_EQ(readAs<int>(12.7, -1), std::make_pair(true, 12));
    EXPECT_EQ(readAs<double>(true, -1.0), std::make_pair(true, 1.0));
    EXPECT_EQ(readAs<bool>(std::nan(""), false), std::make_pair(true, true));
    EXPECT_EQ(readAs<bool>(0.0f, true), std::make_pair(true, false));
    EXPECT_EQ(readAs<long>(7u, -1L), std::make_pair(true, 7L));
    EXPECT_EQ(readAs<int>(8UL, -1), std::make_pair(true, 8));
    EXPECT_EQ(readAs<int>(static_cast<short>(-3), 0), std::make_pair(true, -3));
    EXPECT_EQ(readAs<int>(static_cast<unsigned short>(9), 0), std::make_pair(true, 9));
    EXPECT_EQ(readAs<int>('A', 0), std::make_pair(true, 65));
    EXPECT_EQ(readAs<int>(static_cast<unsigned char>(200), 0), std::make_pair(true, 200));
    EXPECT_EQ(readAs<float>(2.5L, 0.0f), std::make_pair(true, 2.5f));
    EXPECT_EQ(readAs<long>(-5L, 0L), std::make_pair(true, -5L));

    // Types outside the twelve leave the output untouched.
    EXPECT_EQ(readAs<int>(5LL, 42), std::make_pair(false, 42));
    // signed char is a type distinct from char, so it falls outside the accepted set even though
    // char is in it.
    EXPECT_EQ(readAs<int>(static_cast<signed char>(5), 42), std::make_pair(false, 42));
    EXPECT_EQ(readAs<int>(5ULL, 42), std::make_pair(false, 42));
    EXPECT_EQ(readAs<int>(std::string("1"), 42), std::make_pair(false, 42));
    EXPECT_EQ(readAs<float>(std::wstring(L"1"), 4.0f), std::make_pair(false, 4.0f));
    EXPECT_EQ(readAs<int>(std::any(), 42), std::make_pair(false, 42));
}

// Floating values beyond an integer's range clamp: 1e30f gives INT_MAX and -1e30 gives INT_MIN.
// NaN read as long succeeds with 0. A double of 1e300 read as float becomes infinity rather than
// FLT_MAX.
TEST(ParameterMapGetParam, FloatingValuesOutOfIntegerRangeSaturate) {
    EXPECT_EQ(readAs<int>(1e30f, 0).second, std::numeric_limits<int>::max());
    EXPECT_EQ(readAs<int>(-1e30, 0).second, std::numeric_limits<int>::min());
    EXPECT_EQ(readAs<long>(std::nan(""), 5L), std::make_pair(true, 0L));
    EXPECT_TRUE(std::isinf(readAs<float>(1e300, 0.0f).second));
}

// The overload that takes a std::any plus std::true_type applies the arithmetic rule directly, so
// 3.9 becomes 3.
TEST(ParameterMapGetParam, ByValueFormUsesTheArithmeticRule) {
    int i = -1;
    EXPECT_TRUE(nk::get_param(std::any(3.9), i, std::true_type()));
    EXPECT_EQ(i, 3);
    bool b = false;
    EXPECT_FALSE(nk::get_param(std::any(std::string("x")), b, std::true_type()));
    EXPECT_FALSE(b);
}

// A lookup for a missing key inserts nothing into the map, which stays empty, and fparam gives
// 0.0f.
TEST(ParameterMapGetParam, MissingKeyLeavesOutputAndCreatesNothing) {
    ParameterMap m;
    float f = 1.5f;
    std::string s = "keep";
    vec4<float> c(1, 2, 3, 4);
    EXPECT_FALSE(nk::get_param("missing", m, f));
    EXPECT_FALSE(nk::get_param("missing", m, s));
    EXPECT_FALSE(nk::get_param("missing", m, c));
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(c, vec4<float>(1, 2, 3, 4));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(nk::fparam("missing", m), 0.0f);
}

// A stored std::wstring reads into std::string as UTF-8, and the reverse also works. A stored int
// is not turned into text.
TEST(ParameterMapGetParam, TextRuleConvertsThroughUtf8) {
    ParameterMap m;
    m["w"] = std::wstring(L"\u00b0C");
    m["s"] = std::string("\xc2\xb0" "C");
    m["i"] = 3;
    std::string s;
    ASSERT_TRUE(nk::get_param("w", m, s));
    EXPECT_EQ(s, "\xc2\xb0" "C");
    std::wstring w;
    ASSERT_TRUE(nk::get_param("s", m, w));
    EXPECT_EQ(w, L"\u00b0C");
    s = "keep";
    EXPECT_FALSE(nk::get_param("i", m, s));
    EXPECT_EQ(s, "keep");

    // The explicit template form is exact.
    std::string exact = "keep";
    // Naming the type explicitly selects the exact rule, so a stored wstring does not satisfy
    // std::string.
    EXPECT_FALSE(nk::get_param<std::string>("w", m, exact));
    EXPECT_EQ(exact, "keep");
}

// Related types do not convert: vec2<int> fails as vec2<float>, and vector<any> fails as
// vector<ParameterMap>. wxSize round-trips exactly.
TEST(ParameterMapGetParam, ExactRuleHasNoConversionBetweenRelatedTypes) {
    ParameterMap m;
    m["v"] = vec2<int>(1, 2);
    m["list"] = std::vector<std::any>{ParameterMap()};
    vec2<float> vf(9, 9);
    EXPECT_FALSE(nk::get_param("v", m, vf));
    EXPECT_EQ(vf, vec2<float>(9, 9));
    vec2<int> vi;
    EXPECT_TRUE(nk::get_param("v", m, vi));
    EXPECT_EQ(vi, vec2<int>(1, 2));
    std::vector<ParameterMap> maps;
    EXPECT_FALSE(nk::get_param("list", m, maps));

    m["size"] = wxSize(10, 20);
    wxSize size;
    EXPECT_TRUE(nk::get_param("size", m, size));
    EXPECT_EQ(size, wxSize(10, 20));
}

// The 3-element output is replaced by the stored 1-element vector, not merged with it.
TEST(ParameterMapGetParam, ContainersAreReplacedWhole) {
    ParameterMap m;
    ParameterMap one;
    one["a"] = 1;
    m["rows"] = std::vector<ParameterMap>{one};
    std::vector<ParameterMap> out(3);
    ASSERT_TRUE(nk::get_param("rows", m, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(out[0].at("a")), 1);
}

// A pointer output receives the address of the value inside the map, so writes through a non-const
// pointer change the map. On a type mismatch the pointer stays null. A stored float* comes back as
// the stored pointer itself.
TEST(ParameterMapGetParam, PointerFormsPointIntoTheMap) {
    ParameterMap m;
    ParameterMap inner;
    inner["x"] = 1.0f;
    m["inner"] = inner;
    m["name"] = std::wstring(L"label");
    float buffer[2] = {0.25f, 0.5f};
    m["depth_buffer"] = static_cast<float*>(buffer);

    const ParameterMap* p = nullptr;
    ASSERT_TRUE(nk::get_param("inner", static_cast<const ParameterMap&>(m), p));
    EXPECT_EQ(p, std::any_cast<ParameterMap>(&m["inner"]));

    const std::wstring* w = nullptr;
    ASSERT_TRUE(nk::get_param("name", m, w));
    EXPECT_EQ(*w, L"label");
    const std::vector<ParameterMap>* rows = nullptr;
    EXPECT_FALSE(nk::get_param("name", m, rows));
    EXPECT_EQ(rows, nullptr);

    ParameterMap* mutableInner = nullptr;
    ASSERT_TRUE(nk::get_param("inner", m, mutableInner));
    (*mutableInner)["y"] = 2;
    EXPECT_EQ(std::any_cast<ParameterMap&>(m["inner"]).count("y"), 1u);

    float* depth = nullptr;
    ASSERT_TRUE(nk::get_param("depth_buffer", m, depth));
    EXPECT_EQ(depth, buffer);
}

// An empty std::any counts as present for has_param but matches no get_param, and fparam gives 0.
TEST(ParameterMapGetParam, EmptyValueExistsButMatchesNothing) {
    ParameterMap m;
    m["e"] = std::any();
    EXPECT_TRUE(nk::has_param("e", m));
    int i = 4;
    std::string s = "s";
    EXPECT_FALSE(nk::get_param("e", m, i));
    EXPECT_FALSE(nk::get_param("e", m, s));
    EXPECT_EQ(i, 4);
    EXPECT_EQ(nk::fparam("e", m), 0.0f);
}

// set_param replaces any earlier type. A string literal is stored as std::string, and a vector of
// string pairs round-trips.
TEST(ParameterMapSetParam, ReplacesWhateverTypeWasThere) {
    ParameterMap m;
    nk::set_param("k", m, std::string("text"));
    nk::set_param("k", m, 2.5f);
    EXPECT_EQ(m["k"].type(), typeid(float));
    std::string s = "keep";
    // After the float overwrite, the exact string read fails and leaves s alone.
    EXPECT_FALSE(nk::get_param<std::string>("k", m, s));
    EXPECT_EQ(nk::fparam("k", m), 2.5f);

    nk::set_param("literal", m, "abc");
    EXPECT_EQ(m["literal"].type(), typeid(std::string));
    nk::set_param(std::string("nested"), m, ParameterMap{{"a", 1}});
    EXPECT_EQ(m["nested"].type(), typeid(ParameterMap));
    std::vector<std::pair<std::string, std::string>> choices{{"A", "a"}};
    nk::set_param("choices", m, choices);
    EXPECT_TRUE(nk::get_param("choices", m, choices));
}

// The std::function is read back as a callable copy. Its lambda captures calls by reference, so
// the copy bumps the same counter.
TEST(ParameterMapGetParam, CallbacksAreCopied) {
    ParameterMap m;
    int calls = 0;
    nk::set_param("cb", m, std::function<void(const std::string&)>([&](const std::string&) { ++calls; }));
    std::function<void(const std::string&)> cb;
    ASSERT_TRUE(nk::get_param("cb", m, cb));
    cb("x");
    EXPECT_EQ(calls, 1);
}

// Keys sort by byte value: uppercase "B" comes before "a", the prefix "a" before "ab", and a key
// whose first byte is above 0x7F comes last.
TEST(ParameterMapOrder, KeysAreOrderedByteWise) {
    ParameterMap m{{"ab", 1}, {"a", 2}, {"B", 3}, {"\xc3\xa9", 4}};
    std::vector<std::string> keys;
    for (const auto& e : m) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "\xc3\xa9"}));
}
