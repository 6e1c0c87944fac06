/*
 * Checks nk::equal, which compares parameter values under a descriptor map whose "type" picks the
 * comparison and whose "bind" names the value's key. Further cases cover maps of values under
 * nested descriptor lists, numbered multi-map keys, grids, parameter vectors, plots, and lists of
 * descriptors compared with each other. Each test builds its descriptors by hand, mostly through
 * typed, and checks one expected result per call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ParameterCompare.h"
#include "foundation/Vec.h"

using nk::math::vec2;
using nk::math::vec3;
using nk::math::vec4;

namespace {

// Builds the smallest descriptor these tests need: only a type and a bind key.
ParameterMap typed(const std::string& type, const std::string& bind = "v") {
    return ParameterMap{{"type", type}, {"bind", bind}};
}

bool eq(const std::any& a, const std::any& b, const std::string& type) { return nk::equal(a, b, typed(type)); }

// A NaN shows the split between scalars, which count two NaNs as equal, and vectors, which do not.
const float nanf_ = std::nanf("");

}  // namespace

TEST(ParameterCompareTest, ValueTable) {
    struct Case {
        std::any a, b;
        const char* type;
        bool expected;
    };
    // Float and double treat NaN as equal to NaN and 0 as equal to -0, but the held types must
    // match. Int rejects bools, while bool accepts ints. Color ignores the fourth component.
    // String equates narrow and wide text, while file does not. Separator only asks for the same
    // held type. Unknown and empty types, and the colour and spectrum types given ints, are never
    // equal.
    const std::vector<Case> cases = {
        {nanf_, nanf_, "float", true},
        {nanf_, 1.0f, "float", false},
        {0.0f, -0.0f, "float", true},
        {1.0f, 1.0, "float", false},  // different held types
        {std::nan(""), std::nan(""), "double", true},
        {0.0, -0.0, "double", true},
        {3, 3, "int", true},
        {true, true, "int", false},
        {5, 5, "bool", true},
        {true, false, "bool", false},
        {vec2<float>(1, nanf_), vec2<float>(1, nanf_), "vec2", false},
        {vec2<float>(1, 2), vec2<float>(1, 2), "point2", true},
        {vec3<float>(1, 2, nanf_), vec3<float>(1, 2, nanf_), "vec3", false},
        {vec4<float>(1, 2, 3, 0), vec4<float>(1, 2, 3, 1), "color", true},
        {vec4<float>(nanf_, 2, 3, 0), vec4<float>(nanf_, 2, 3, 0), "color", false},
        {std::string("\xc2\xb0"), std::wstring(L"\u00b0"), "string", true},
        {std::wstring(L"x"), std::string("x"), "string", true},
        {std::string("\xc2\xb0"), std::wstring(L"\u00b0"), "file", false},
        {std::string("a"), std::string("a"), "file", true},
        {std::wstring(L"a"), std::wstring(L"b"), "file", false},
        {1, 1, "gained_color", false},
        {1, 1, "blackbody", false},
        {1, 1, "irregular_spectrum", false},
        {1, 2, "separator", true},
        {1, 1.0f, "separator", false},
        {std::string("a"), std::string("a"), "choice", true},
        {std::vector<std::wstring>{L"a"}, std::vector<std::wstring>{L"a"}, "string_list", true},
        {std::vector<std::wstring>{L"a"}, std::vector<std::wstring>{L"a", L"b"}, "string_list", false},
        {1, 1, "unknown", false},
        {1, 1, "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eq(c.a, c.b, c.type), c.expected) << c.type;
    // Two empty values only pass under "separator".
    for (const char* type : {"float", "int", "string", "bool", "choice", "grid", "parameter_map"})
        EXPECT_FALSE(eq(std::any(), std::any(), type)) << type;
    EXPECT_TRUE(eq(std::any(), std::any(), "separator"));
}

// Only keys bound by the inner descriptors are compared, so "ignored" may differ.
TEST(ParameterCompareTest, MapTypesCompareUnderTheirInnerDescriptors) {
    ParameterMap d = typed("parameter_map");
    d["parameter_map"] = std::vector<ParameterMap>{typed("float", "x")};
    ParameterMap a{{"x", 1.0f}, {"ignored", 1}};
    ParameterMap b{{"x", 1.0f}, {"ignored", 2}};
    EXPECT_TRUE(nk::equal(a, b, d));
    b["x"] = 2.0f;
    EXPECT_FALSE(nk::equal(a, b, d));

    // Without inner descriptors, maps are told apart by "__descriptor_name__": two different names
    // are unequal.
    ParameterMap bare = typed("parameter_map");
    ParameterMap n1{{"__descriptor_name__", std::string("one")}, {"q", 1}};
    ParameterMap n2{{"__descriptor_name__", std::string("two")}, {"q", 1}};
    ParameterMap other{{"z", 5}};
    EXPECT_FALSE(nk::equal(n1, n2, bare));
    EXPECT_TRUE(nk::equal(n1, other, bare));  // only one carries a name
}

// With the last argument true, numbered keys such as "p 1" are compared too, so the extra key
// makes the maps differ. A "multi_map" descriptor compares in the same way.
TEST(ParameterCompareTest, MultiMapsCompareNumberedKeys) {
    std::vector<ParameterMap> list{typed("float", "p")};
    ParameterMap a{{"p", 1.0f}, {"p 1", 2.0f}};
    ParameterMap b{{"p", 1.0f}};
    EXPECT_FALSE(nk::equal(a, b, nk::ParameterMapVector(list), true));
    EXPECT_TRUE(nk::equal(a, b, nk::ParameterMapVector(list), false));

    ParameterMap multi = typed("multi_map");
    multi["parameter_map"] = list;
    EXPECT_FALSE(nk::equal(a, b, multi));
}

TEST(ParameterCompareTest, MapFormAbsentKeys) {
    std::vector<ParameterMap> list{typed("int", "k")};
    // A bound key absent from both maps counts as equal. Present in only one, it does not. An
    // empty descriptor list finds no difference at all.
    EXPECT_TRUE(nk::equal(ParameterMap{{"x", 1}}, ParameterMap{{"x", 2}}, nk::ParameterMapVector(list), false));
    EXPECT_FALSE(nk::equal(ParameterMap{{"k", 1}}, ParameterMap(), nk::ParameterMapVector(list), false));
    EXPECT_TRUE(nk::equal(ParameterMap{{"k", 1}}, ParameterMap{{"z", 1}}, nk::ParameterMapVector(), false));
    EXPECT_TRUE(nk::equal(ParameterMap{{"k", 1}}, ParameterMap{{"k", 1}}, typed("int", "k"), std::vector<std::string>()));
}

// Grid rows compare key by key under "grid_cols", and a different row count is unequal. The rows
// may be held as std::any.
TEST(ParameterCompareTest, GridsAndParameterVectors) {
    ParameterMap grid = typed("grid");
    grid["grid_cols"] = std::vector<ParameterMap>{typed("int", "c")};
    std::vector<ParameterMap> r1{ParameterMap{{"c", 1}}};
    std::vector<ParameterMap> r2{ParameterMap{{"c", 2}}};
    EXPECT_TRUE(nk::equal(r1, r1, grid));
    EXPECT_FALSE(nk::equal(r1, r2, grid));
    EXPECT_FALSE(nk::equal(r1, std::vector<ParameterMap>(), grid));
    EXPECT_TRUE(nk::equal(std::vector<std::any>{ParameterMap{{"c", 1}}}, std::vector<std::any>{ParameterMap{{"c", 1}}}, grid));

    // Parameter-vector items are maps whose "value" compares under the inner descriptor. Their
    // "name" must match in held type too, so narrow against wide fails. Items that are not maps,
    // or a descriptor without "parameter_map", are unequal. Items lacking "name" fail
    // comapareVectorItem.
    ParameterMap vec = typed("parameter_vector");
    vec["parameter_map"] = typed("int");
    const ParameterMap item{{"name", std::string("n")}, {"value", 3}};
    const ParameterMap wide{{"name", std::wstring(L"n")}, {"value", 3}};
    EXPECT_TRUE(nk::equal(std::vector<std::any>{item}, std::vector<std::any>{item}, vec));
    EXPECT_FALSE(nk::equal(std::vector<std::any>{item}, std::vector<std::any>{wide}, vec));
    EXPECT_FALSE(nk::equal(std::vector<std::any>{1}, std::vector<std::any>{1}, vec));
    EXPECT_TRUE(nk::equal(std::vector<std::any>(), std::vector<std::any>(), vec));
    EXPECT_TRUE(nk::equal(std::vector<ParameterMap>{item}, std::vector<ParameterMap>{item}, vec));
    EXPECT_FALSE(nk::equal(std::vector<std::any>{item}, std::vector<std::any>{item}, typed("parameter_vector")));
    EXPECT_FALSE(nk::comapareVectorItem(ParameterMap{{"value", 3}}, ParameterMap{{"value", 3}}, typed("int")));
}

// Plots with the same "__seed__" are equal whatever their data. Without a seed, a value equals
// itself but not a copy with the same data.
TEST(ParameterCompareTest, PlotsBySeedOrIdentity) {
    ParameterMap plot = typed("plot");
    std::any a = ParameterMap{{"__seed__", 4}, {"data", 1}};
    std::any b = ParameterMap{{"__seed__", 4}, {"data", 2}};
    std::any c = ParameterMap{{"data", 1}};
    std::any d = ParameterMap{{"data", 1}};
    EXPECT_TRUE(nk::equal(a, b, plot));
    EXPECT_TRUE(nk::equal(c, c, plot));
    EXPECT_FALSE(nk::equal(c, d, plot));
}

// Descriptor lists ignore "bind" and "default". "visible" set to false differs from its absence,
// while true does not. Lists of different lengths differ, and a renamed nested descriptor makes
// the lists unequal.
TEST(ParameterCompareTest, DescriptorLists) {
    ParameterMap a{{"type", std::string("float")}, {"name", std::wstring(L"A")}, {"bind", std::string("x")}, {"default", 1.0f}};
    ParameterMap b = a;
    b["bind"] = std::string("y");
    b["default"] = 2.0f;
    std::vector<ParameterMap> la{a}, lb{b};
    EXPECT_TRUE(nk::equal(nk::ParameterMapVector(la), nk::ParameterMapVector(lb)));
    lb[0]["visible"] = false;
    EXPECT_FALSE(nk::equal(nk::ParameterMapVector(la), nk::ParameterMapVector(lb)));
    lb[0]["visible"] = true;
    EXPECT_TRUE(nk::equal(nk::ParameterMapVector(la), nk::ParameterMapVector(lb)));
    lb.push_back(a);
    EXPECT_FALSE(nk::equal(nk::ParameterMapVector(la), nk::ParameterMapVector(lb)));
    EXPECT_TRUE(nk::equal(nk::ParameterMapVector(), nk::ParameterMapVector()));

    ParameterMap m1 = typed("parameter_map");
    m1["parameter_map"] = std::vector<ParameterMap>{a};
    ParameterMap m2 = typed("parameter_map");
    ParameterMap renamed = a;
    renamed["name"] = std::wstring(L"B");
    m2["parameter_map"] = std::vector<ParameterMap>{renamed};
    std::vector<ParameterMap> l1{m1}, l2{m2};
    EXPECT_FALSE(nk::equal(nk::ParameterMapVector(l1), nk::ParameterMapVector(l2)));
}
