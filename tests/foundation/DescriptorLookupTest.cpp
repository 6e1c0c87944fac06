/*
 * Exercises the lookups over descriptor lists, where each descriptor is a ParameterMap with a
 * "bind", an optional "__descriptor_name__" and, for type "parameter_map", a nested list under
 * "parameter_map". Lists are searched by bind or name, walked by a path of binds, edited through a
 * ParameterMapVector that writes back into the vector it wraps, grouped by bind, and resolved to
 * the alternative that fits a map of current values. Choices, sizes, postfixes and adding a
 * descriptor with its value close the file.
 */
#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"

using nk::ParameterMapVector;

namespace {

// Builds a descriptor with the given bind and type; a default is stored only when one is passed.
ParameterMap d(const std::string& bind, const std::string& type = "float", std::any def = std::any()) {
    ParameterMap m{{"bind", bind}, {"type", type}};
    if (def.has_value()) m["default"] = def;
    return m;
}

ParameterMap named(ParameterMap m, const std::string& name) {
    m["__descriptor_name__"] = name;
    return m;
}

// A descriptor of type "parameter_map" whose nested list is stored as std::vector<ParameterMap>.
ParameterMap withInner(const std::string& bind, std::vector<ParameterMap> inner) {
    ParameterMap m = d(bind, "parameter_map");
    m["parameter_map"] = std::move(inner);
    return m;
}

// Lists each descriptor's bind in order, with "-" for one that has none, so a whole list compares
// in one check.
std::vector<std::string> bindsOf(const std::vector<ParameterMap>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.count("bind") ? std::any_cast<std::string>(m.at("bind")) : "-");
    return out;
}

}  // namespace

TEST(DescriptorLookupTest, ByBindAndByName) {
    std::vector<ParameterMap> list{ParameterMap{{"type", std::string("float")}}, d("a"), named(d("b"), "second")};
    EXPECT_EQ(nk::getDescriptorByBind("a", list), 1);
    EXPECT_EQ(nk::getDescriptorByBind("", list), -1);  // no "bind" is never found
    EXPECT_EQ(nk::getDescriptorByBind("zz", list), -1);
    EXPECT_EQ(nk::getDescriptorByDID("second", list), 2);
    // A wide "bind" is read by the text rule.
    list.push_back(ParameterMap{{"bind", std::wstring(L"w")}});
    EXPECT_EQ(nk::getDescriptorByBind("w", list), 3);
}

TEST(DescriptorLookupTest, Paths) {
    std::vector<ParameterMap> list{d("x"), withInner("outer", {d("a"), withInner("mid", {d("leaf")})})};
    // An empty path finds nothing; the first bind is looked up in the top list only, and each
    // later one in the nested list of the previous match.
    EXPECT_EQ(nk::getDescriptorByBindPath(list, {}, ""), nullptr);
    EXPECT_EQ(nk::getDescriptorByBindPath(list, {"x"}, ""), &list[0]);
    EXPECT_EQ(nk::getDescriptorByBindPath(list, {"a"}, ""), nullptr);  // top list only
    ParameterMap* leaf = nk::getDescriptorByBindPath(list, {"outer", "mid", "leaf"}, "");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(leaf->at("bind")), "leaf");
    // The nested list of the match is returned: two entries under "outer", none for an unknown
    // bind.
    EXPECT_EQ(nk::getSubDescriptorsByBindPath(list, {"outer"}, "").size(), 2);
    EXPECT_EQ(nk::getSubDescriptorsByBindPath(list, {"nothing"}, "").size(), 0);

    // Found in a list of std::any: the address is that of the real element.
    std::vector<std::any> anys{ParameterMap(d("k"))};
    ParameterMap holder = d("h", "parameter_map");
    holder["parameter_map"] = anys;
    std::vector<ParameterMap> top{holder};
    ParameterMap* k = nk::getDescriptorByBindPath(top, {"h", "k"}, "");
    ASSERT_NE(k, nullptr);
    auto& stored = std::any_cast<std::vector<std::any>&>(top[0]["parameter_map"]);
    EXPECT_EQ(k, std::any_cast<ParameterMap>(&stored[0]));
}

TEST(DescriptorLookupTest, EraseAndInsertByPath) {
    std::vector<ParameterMap> same{d("a"), d("a"), d("b"), d("a")};
    // With an empty name every descriptor bound to "a" is erased, not just the first.
    nk::eraseDescriptorByBind("a", ParameterMapVector(same), "");
    EXPECT_EQ(bindsOf(same), (std::vector<std::string>{"b"}));

    std::vector<ParameterMap> names{named(d("a"), "one"), named(d("a"), "two"), d("a")};
    // With a name, the one named "one" and the unnamed "a" are erased, while the one named "two"
    // is kept.
    nk::eraseDescriptorByBind("a", ParameterMapVector(names), "one");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(names[0].at("__descriptor_name__")), "two");

    std::vector<ParameterMap> tree{withInner("outer", {d("a"), d("b")}), withInner("empty", {})};
    nk::eraseDescriptorByBindPath(ParameterMapVector(tree), {"outer", "a"}, "");
    EXPECT_EQ(nk::getSubDescriptorsByBindPath(tree, {"outer"}, "").size(), 1);
    // Position -1 appends, so "c" follows the remaining "b"; inserting into the empty nested list
    // at 0, or with an empty path, returns false.
    EXPECT_TRUE(nk::insertDescriptorByBindPath(ParameterMapVector(tree), d("c"), {"outer"}, -1, ""));
    EXPECT_EQ(bindsOf(nk::getSubDescriptorsByBindPath(tree, {"outer"}, "")), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(nk::insertDescriptorByBindPath(ParameterMapVector(tree), d("c"), {"empty"}, 0, ""));
    EXPECT_FALSE(nk::insertDescriptorByBindPath(ParameterMapVector(tree), d("c"), {}, 0, ""));
    // A one-step path erases the top-level entry itself, nested list and all.
    nk::eraseDescriptorByBindPath(ParameterMapVector(tree), {"outer"}, "");
    EXPECT_EQ(tree.size(), 1u);
}

TEST(DescriptorLookupTest, GroupingAndActiveAlternative) {
    std::vector<ParameterMap> list{d("first"), d("second"), d("first"), ParameterMap{{"type", std::string("x")}}};
    std::vector<std::vector<int>> groups{{99}};
    // The old contents of groups are replaced; indices are grouped by bind in order of first
    // appearance, and the entry with no bind forms a group of its own.
    nk::groupDescriptorsByBind(list, groups);
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0, 2}, {1}, {3}}));

    std::vector<ParameterMap> alts{named(d("shape", "parameter_map"), "circle"),
                                   named(d("shape", "parameter_map"), "square")};
    ParameterMap values{{"shape", ParameterMap{{"__descriptor_name__", std::string("square")}}}};
    // The alternative whose name matches the one stored in the value under "shape" wins; with no
    // value the first candidate is chosen.
    EXPECT_EQ(nk::getActiveDescriptorID(alts, {0, 1}, values), 1);
    EXPECT_EQ(nk::getActiveDescriptorID(alts, {0, 1}, ParameterMap()), 0);

    std::vector<ParameterMap> typed{d("v", "float", 1.0f), d("v", "int", 1)};
    // An int value picks the int descriptor; a string fits neither and falls back to the first
    // candidate, and a single candidate is chosen whatever the values.
    EXPECT_EQ(nk::getActiveDescriptorID(typed, {0, 1}, ParameterMap{{"v", 3}}), 1);
    EXPECT_EQ(nk::getActiveDescriptorID(typed, {0, 1}, ParameterMap{{"v", std::string()}}), 0);
    EXPECT_EQ(nk::getActiveDescriptorID(typed, {1}, ParameterMap()), 1);

    std::vector<int> active{5, 5};
    // One result per group replaces the old two-element contents.
    nk::getActiveDescriptorIDs(typed, {{0, 1}}, ParameterMap{{"v", 2}}, active);
    EXPECT_EQ(active, (std::vector<int>{1}));
}

TEST(DescriptorLookupTest, ChoicesAndSize) {
    std::vector<std::pair<std::wstring, std::string>> choices{{L"keep", "keep"}};
    // A descriptor without "choices" leaves the list untouched; narrow pairs replace it, each
    // label widened from UTF-8.
    nk::getDescriptorChoices(ParameterMap(), choices);
    EXPECT_EQ(choices.size(), 1u);
    ParameterMap narrow{{"choices", std::vector<std::pair<std::string, std::string>>{{"\xc2\xb0" "C", "c"}}}};
    nk::getDescriptorChoices(narrow, choices);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].first, L"\u00b0C");
    EXPECT_EQ(choices[0].second, "c");

    // A missing size reads as (-1, -1); both wxSize and vec2<int> are accepted.
    EXPECT_EQ(nk::getDescriptorSize(ParameterMap()), nk::math::vec2<int>(-1, -1));
    EXPECT_EQ(nk::getDescriptorSize(ParameterMap{{"size", wxSize(60, -1)}}), nk::math::vec2<int>(60, -1));
    EXPECT_EQ(nk::getDescriptorSize(ParameterMap{{"size", nk::math::vec2<int>(3, 4)}}), nk::math::vec2<int>(3, 4));
}

TEST(DescriptorLookupTest, PostfixesAndAddDescriptor) {
    ParameterMap two{{"a", 1}, {"b", 2}};
    ParameterMap three{{"a", 1}, {"b", 2}, {"c", 3}};
    std::vector<std::string> postfixes{"old"};
    // The old contents are replaced: with true the result is "" followed by " 1" to " 3", with
    // false only "".
    nk::generateMultimapPostfixes(two, three, true, postfixes);
    EXPECT_EQ(postfixes, (std::vector<std::string>{"", " 1", " 2", " 3"}));
    nk::generateMultimapPostfixes(two, three, false, postfixes);
    EXPECT_EQ(postfixes, (std::vector<std::string>{""}));

    std::vector<ParameterMap> list;
    ParameterMap values{{"gain", std::string("old")}};
    // The descriptor gets seven keys, its "__tag__" holding the bind, and the existing "gain"
    // value is overwritten by the default 0.5f.
    nk::addDescriptorAndParam(list, values, L"Gain", "gain", "float", L"%", L"%.1f", 0.5f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].size(), 7u);
    EXPECT_EQ(std::any_cast<std::string>(list[0].at("__tag__")), "gain");
    EXPECT_EQ(std::any_cast<std::wstring>(list[0].at("unit")), L"%");
    EXPECT_EQ(std::any_cast<float>(values.at("gain")), 0.5f);
}
