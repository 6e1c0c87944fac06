/*
 * Tests the ParameterTree free functions that walk and reshape nested ParameterMaps. They look up
 * and set values by key path and search by bind. They enumerate values with or without descriptor
 * lists, collect nested maps in numbered order, convert map descriptors to grid form and merge
 * descriptor lists with their values. tagged and idOf mark maps with an int "i"; unlike the first
 * file, idOf throws if the tag is missing. descriptor builds only the bind and type keys.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterTree.h"

namespace {

ParameterMap tagged(int i) { return ParameterMap{{"i", i}}; }
int idOf(const ParameterMap& m) { return std::any_cast<int>(m.at("i")); }

ParameterMap descriptor(const std::string& bind, const std::string& type) {
    return ParameterMap{{"bind", bind}, {"type", type}};
}

}  // namespace

// An empty path gives null, and the pointer form gives null for a non-map value. The reference
// form returns the shared emptyParameterMap and sets found false. For a real map it returns that
// stored map, so writing "new" changes m.
TEST(ParameterTreeTest, NestedMapsByKeyAndPath) {
    ParameterMap m{{"a", ParameterMap{{"b", ParameterMap{{"c", 1}}}}}, {"rows", std::vector<ParameterMap>(1)}, {"x", 2}};
    EXPECT_EQ(nk::getSubParameterMap(&m, std::vector<std::string>{}), nullptr);
    ASSERT_NE(nk::getSubParameterMap(&m, std::vector<std::string>{"a", "b"}), nullptr);
    EXPECT_EQ(nk::getSubParameterMap(&m, std::vector<std::string>{"a", "b"})->count("c"), 1u);
    EXPECT_EQ(nk::getSubParameterMap(&m, std::string("x")), nullptr);
    bool found = true;
    EXPECT_EQ(&nk::getSubParameterMap("x", m, &found), &nk::emptyParameterMap);
    EXPECT_FALSE(found);
    nk::getSubParameterMap("a", m, &found)["new"] = 1;
    EXPECT_TRUE(found);
    EXPECT_TRUE(nk::hasParameter(m, {"a", "new"}));

    // An empty path is never present, and the path does not descend through the vector of maps
    // under "rows".
    EXPECT_FALSE(nk::hasParameter(m, {}));
    EXPECT_TRUE(nk::hasParameter(m, {"a", "b", "c"}));
    EXPECT_FALSE(nk::hasParameter(m, {"rows", "i"}));

    // setParameter creates no intermediate maps, so the missing path leaves m untouched. It may
    // change a leaf's type, from int to string here.
    EXPECT_FALSE(nk::setParameter(m, {"missing", "k"}, 1));
    EXPECT_EQ(m.count("missing"), 0u);
    EXPECT_TRUE(nk::setParameter(m, {"a", "b", "c"}, std::string("s")));
    EXPECT_EQ(m.at("a").type(), typeid(ParameterMap));
    EXPECT_TRUE(nk::setParameter(m, {"top"}, 3));
}

// Keys iterate in byte order, so "a" comes before "k". The search descends into "a" before
// reaching the top-level "k", and the nested 1 wins. found points at the stored value.
TEST(ParameterTreeTest, FindPrefersEarlierNestedMatch) {
    ParameterMap m{{"a", ParameterMap{{"k", 1}}}, {"k", 2}};
    std::any* found = nullptr;
    ASSERT_TRUE(nk::findParameterByBind(m, "k", &found));
    EXPECT_EQ(std::any_cast<int>(*found), 1);
    EXPECT_FALSE(nk::findParameterByBind(m, "zz", &found));
}

// Each map is reported before its contents: outer, then inner, then z.
TEST(ParameterTreeTest, PlainWalksVisitHolderBeforeContents) {
    ParameterMap m{{"outer", ParameterMap{{"inner", 1}}}, {"z", 2}};
    std::vector<std::string> seen;
    nk::enumerateParameters(m, [&](std::any& v) { seen.push_back(v.type() == typeid(ParameterMap) ? "map" : "int"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"map", "int", "int"}));

    // A callback that replaces a nested map stops the descent into it.
    int calls = 0;
    // The descent check follows the callback, so replacing outer with 0 skips inner: calls are
    // outer and z, 2 in all.
    nk::enumerateParameters(m, [&](std::any& v) {
        ++calls;
        if (v.type() == typeid(ParameterMap)) v = 0;
    });
    EXPECT_EQ(calls, 2);

    ParameterMap p{{"outer", ParameterMap{{"inner", 1}}}};
    std::any top = std::string("top");
    std::vector<std::string> parents;
    // Top-level entries get the supplied top value as their parent, and nested entries get the map
    // value that holds them.
    nk::enumerateParametersWithParent(top, p, [&](std::any& parent, std::any&) {
        parents.push_back(parent.type() == typeid(std::string) ? "top" : "outer");
    });
    EXPECT_EQ(parents, (std::vector<std::string>{"top", "outer"}));

    nk::ParameterCallback empty;
    // The empty callback throws only when there is an entry to visit. An empty map never invokes
    // it.
    EXPECT_THROW(nk::enumerateParameters(p, empty), std::bad_function_call);
    ParameterMap none;
    EXPECT_NO_THROW(nk::enumerateParameters(none, empty));
}

// Only keys with a typed descriptor are visited: "nobody" has no type and "x" no descriptor. The
// walk descends into "shape" through its inner list and skips "other". The order follows the
// descriptor list: a, shape, r.
TEST(ParameterTreeTest, DescribedWalk) {
    ParameterMap inner = descriptor("r", "float");
    ParameterMap shape = descriptor("shape", "parameter_map");
    shape["parameter_map"] = std::vector<ParameterMap>{inner};
    std::vector<ParameterMap> list{descriptor("a", "float"), shape, ParameterMap{{"bind", std::string("nobody")}}};
    ParameterMap values{{"a", 1.0f}, {"shape", ParameterMap{{"r", 2.0f}, {"other", 1}}}, {"nobody", 3}, {"x", 4}};
    std::vector<std::string> keys;
    nk::enumerateParameters(values, list, [&](std::any&, const std::string& key, const ParameterMap&) { keys.push_back(key); },
                            false);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "shape", "r"}));

    keys.clear();
    ParameterMap numbered{{"p 1", 1.0f}, {"p 5", 2.0f}};
    nk::enumerateParameters(numbered, std::vector<ParameterMap>{descriptor("p", "float")},
                            [&](std::any&, const std::string& key, const ParameterMap&) { keys.push_back(key); }, true);
    EXPECT_EQ(keys, (std::vector<std::string>{"p 1"}));
}

// Only map values are collected, so the int "n" is skipped. Unsorted, the keys come in byte order.
TEST(ParameterTreeTest, CollectingNestedMaps) {
    ParameterMap m{{"x 2", tagged(2)}, {"x 1", tagged(1)}, {"plain", tagged(3)}, {"n", 5}};
    std::vector<ParameterMap> maps;
    std::vector<std::string> keys;
    nk::getParameterMapsVector(m, maps, &keys, false);
    EXPECT_EQ(keys, (std::vector<std::string>{"plain", "x 1", "x 2"}));

    maps.clear();
    // Sorted, keys ending in a number come first in numeric order and the rest follow.
    nk::getParameterMapsVector(m, maps, &keys, true);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(idOf(maps[0]), 1);
    EXPECT_EQ(idOf(maps[1]), 2);
    EXPECT_EQ(idOf(maps[2]), 3);
    EXPECT_EQ(keys, (std::vector<std::string>{"x 1", "x 2", "plain"}));

    // The sort is numeric, not byte-wise: "y 1" precedes "y 10". A null keys pointer is accepted.
    ParameterMap big{{"y 10", tagged(10)}, {"y 1", tagged(1)}};
    maps.clear();
    nk::getParameterMapsVector(big, maps, nullptr, true);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(idOf(maps[0]), 1);
    EXPECT_EQ(idOf(maps[1]), 10);
}

TEST(ParameterTreeTest, KeysWithoutANumberCountAsUnnumbered) {
    // Words, signs, numbers too large for an int and a trailing blank.
    ParameterMap m{{"a b", tagged(0)}, {"c 1", tagged(1)}, {"d -1", tagged(2)}, {"e 99999999999999", tagged(3)},
                   {"f ", tagged(4)}, {"g 2x", tagged(5)}};
    std::vector<ParameterMap> maps;
    std::vector<std::string> keys;
    // "g 2x" counts as 2, so trailing text after the digits is tolerated. Negative signs, numbers
    // too large for an int and an empty part after the last blank count as unnumbered and follow
    // in byte order, without throwing.
    ASSERT_NO_THROW(nk::getParameterMapsVector(m, maps, &keys, true));
    EXPECT_EQ(keys, (std::vector<std::string>{"c 1", "g 2x", "a b", "d -1", "e 99999999999999", "f "}));

    // Two keys of one number: the later key takes the slot.
    ParameterMap dup{{"a 1", tagged(0)}, {"b 1", tagged(1)}};
    maps.clear();
    // "b 1" comes later in map order, so it overwrites "a 1" in the shared slot and one key
    // remains.
    nk::getParameterMapsVector(dup, maps, &keys, true);
    EXPECT_EQ(keys, (std::vector<std::string>{"b 1"}));
}

// The map descriptor becomes type "grid", and its inner list moves to "grid_cols". A float
// descriptor is left as it is.
TEST(ParameterTreeTest, GridConversions) {
    ParameterMap d = descriptor("m", "parameter_map");
    d["parameter_map"] = std::vector<ParameterMap>{descriptor("c", "float")};
    nk::parameterMapToGridDescriptorRow(d);
    EXPECT_EQ(std::any_cast<std::string>(d.at("type")), "grid");
    EXPECT_EQ(d.count("parameter_map"), 0u);
    EXPECT_EQ(std::any_cast<std::vector<ParameterMap>>(d.at("grid_cols")).size(), 1u);

    ParameterMap plain = descriptor("f", "float");
    nk::parameterMapToGridDescriptorRow(plain);
    EXPECT_EQ(std::any_cast<std::string>(plain.at("type")), "float");

    // A map value is wrapped as a one-row vector, and a non-map value is left unchanged.
    std::any value = ParameterMap{{"c", 1.0f}};
    nk::parameterMapToGridParameterRow(value);
    EXPECT_EQ(std::any_cast<std::vector<ParameterMap>>(value).size(), 1u);
    std::any f = 1.0f;
    nk::parameterMapToGridParameterRow(f);
    EXPECT_EQ(f.type(), typeid(float));
}

// A non-map source value (3) is refused. Otherwise the source's inner descriptors are appended to
// the target's list (1 + 1 = 2), and source values are added without overwriting existing keys, so
// "shared" stays 1.
TEST(ParameterTreeTest, Merging) {
    ParameterMap source = descriptor("s", "parameter_map");
    source["parameter_map"] = std::vector<ParameterMap>{descriptor("new", "float")};
    ParameterMap target = descriptor("t", "parameter_map");
    target["parameter_map"] = std::vector<ParameterMap>{descriptor("old", "float")};
    std::any targetValue = ParameterMap{{"old", 1.0f}, {"shared", 1}};
    EXPECT_FALSE(nk::mergeParameterMap(source, 3, target, targetValue));
    EXPECT_TRUE(nk::mergeParameterMap(source, ParameterMap{{"new", 2.0f}, {"shared", 9}}, target, targetValue));
    EXPECT_EQ(nk::getParameterSubDefinitions(target, nullptr).size(), 2);
    const auto& merged = std::any_cast<const ParameterMap&>(targetValue);
    EXPECT_EQ(std::any_cast<int>(merged.at("shared")), 1);
    EXPECT_EQ(std::any_cast<float>(merged.at("new")), 2.0f);

    ParameterMap floatTarget = descriptor("f", "float");
    floatTarget["parameter_map"] = std::vector<ParameterMap>();
    std::any anything = 1.0f;
    // A float target with an empty inner list still gains the descriptors, even though its value
    // is not a map.
    EXPECT_TRUE(nk::mergeParameterMap(source, ParameterMap(), floatTarget, anything));
    EXPECT_EQ(nk::getParameterSubDefinitions(floatTarget, nullptr).size(), 1);

    ParameterMap grid = descriptor("g", "grid");
    std::any rows = std::vector<ParameterMap>{ParameterMap()};
    // For a grid target, each row in the vector value gains the source values.
    EXPECT_TRUE(nk::mergeParameterMap(source, ParameterMap{{"new", 1}}, grid, rows));
    EXPECT_EQ(std::any_cast<std::vector<ParameterMap>>(rows)[0].count("new"), 1u);
}

TEST(ParameterTreeTest, MergingASubMapLiftsIt) {
    ParameterMap sub = descriptor("sub", "parameter_map");
    sub["parameter_map"] = std::vector<ParameterMap>{descriptor("x", "float"), descriptor("y", "float")};
    ParameterMap holder = descriptor("h", "parameter_map");
    holder["parameter_map"] = std::vector<ParameterMap>{descriptor("a", "float"), sub};
    std::any value = ParameterMap{{"a", 1.0f}, {"x", 5.0f}, {"sub", ParameterMap{{"x", 2.0f}, {"y", 3.0f}}}};
    // "a" is a float descriptor, so there is nothing to lift.
    EXPECT_FALSE(nk::mergeSubParameterMap("a", holder, value));
    // sub's inner descriptors take its place in the list (a, x, y). Its value entry is removed,
    // and its keys are added without overwriting: x stays 5 and y becomes 3.
    ASSERT_TRUE(nk::mergeSubParameterMap("sub", holder, value));
    const auto& list = std::any_cast<const std::vector<ParameterMap>&>(holder.at("parameter_map"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::any_cast<std::string>(list[1].at("bind")), "x");
    const auto& v = std::any_cast<const ParameterMap&>(value);
    EXPECT_EQ(v.count("sub"), 0u);
    EXPECT_EQ(std::any_cast<float>(v.at("x")), 5.0f);
    EXPECT_EQ(std::any_cast<float>(v.at("y")), 3.0f);
}

TEST(ParameterTreeTest, CopyAndInsertOverwrite) {
    std::vector<ParameterMap> target(4);
    // Unlike ParameterMapVector, copy drops non-map elements rather than showing them as empty,
    // and replaces the target's 4 entries with 2.
    nk::copy(std::vector<std::any>{tagged(1), 7, tagged(2)}, target);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(idOf(target[1]), 2);

    ParameterMap t{{"a", 1}, {"b", 2}};
    // Existing keys are overwritten and new ones added, giving a, b and c.
    nk::insertOverwrite(ParameterMap{{"a", 5}, {"c", 3}}, t);
    EXPECT_EQ(std::any_cast<int>(t.at("a")), 5);
    EXPECT_EQ(t.size(), 3u);
}
