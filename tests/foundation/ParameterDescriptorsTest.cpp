/*
 * Exercises ParameterMapVector, a view that presents a list stored in a ParameterMap or std::any
 * as ParameterMaps, and the descriptor helpers makeDefault, getParameterSubDefinitions,
 * makeReadOnly and the display-type functions. Descriptors are ParameterMaps whose "bind" names
 * the value key, whose "type" selects behaviour and whose optional "default" supplies a starting
 * value; map types carry an inner "parameter_map" list. The anonymous-namespace helpers build
 * these maps. numbered tags each map with an int "i", and idOf reads that tag back, so a test can
 * tell which element a view returned.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"

using nk::ParameterMapVector;

namespace {

// Leaving def empty adds no "default" key, so makeDefault has nothing to write for that bind. The
// "float" type is only a string tag here.
ParameterMap desc(const std::string& bind, std::any def = std::any(), const std::string& type = "float") {
    ParameterMap d{{"bind", bind}, {"type", type}};
    if (def.has_value()) d["default"] = def;
    return d;
}

std::vector<ParameterMap> numbered(int n) {
    std::vector<ParameterMap> list;
    for (int i = 0; i < n; ++i) list.push_back(ParameterMap{{"i", i}});
    return list;
}

// Returns -1 for maps without "i", so the empty maps a view shows for non-map elements never match
// a real tag. any_cast would throw if "i" held a non-int.
int idOf(const ParameterMap& m) { return m.count("i") ? std::any_cast<int>(m.at("i")) : -1; }

// A "parameter_map" alternative named `name` with one inner float default.
ParameterMap alternative(const std::string& bind, const std::string& name, const std::string& innerBind, float def) {
    // makeDefault matches "__descriptor_name__" against an existing value to decide which
    // alternative of a shared bind it keeps.
    ParameterMap d{{"bind", bind}, {"type", std::string("parameter_map")}, {"__descriptor_name__", name}};
    d["parameter_map"] = std::vector<ParameterMap>{desc(innerBind, def)};
    return d;
}

}  // namespace

// A default-constructed view has no backing list, so append and insert have nowhere to write and
// size stays 0.
TEST(ParameterMapVectorTest, ViewWithoutListIsEmpty) {
    ParameterMapVector v;
    EXPECT_EQ(v.size(), 0);
    EXPECT_TRUE(v.empty());
    // Indexing an empty view is allowed and returns the shared static empty map by address rather
    // than throwing.
    EXPECT_EQ(&v[0], &ParameterMapVector::m_emptyParameterMap);
    v.append(ParameterMapVector(numbered(2)));
    v.insert(ParameterMap(), 0);
    EXPECT_EQ(v.size(), 0);
}

// The int 5 still counts toward size, but it reads as an empty map.
TEST(ParameterMapVectorTest, AnyListShowsNonMapsAsEmptyMaps) {
    std::vector<std::any> list{ParameterMap{{"i", 0}}, 5, ParameterMap{{"i", 2}}};
    ParameterMapVector v(list);
    EXPECT_EQ(v.size(), 3);
    EXPECT_TRUE(v[1].empty());
    EXPECT_EQ(idOf(v[2]), 2);
    // A key or a bare value gives the same views.
    ParameterMap holder{{"list", list}, {"maps", numbered(2)}, {"other", 3}};
    EXPECT_EQ(ParameterMapVector("list", holder).size(), 3);
    EXPECT_EQ(ParameterMapVector("maps", holder).size(), 2);
    // A key holding neither list type gives an empty view, not an error.
    EXPECT_EQ(ParameterMapVector("other", holder).size(), 0);
    EXPECT_EQ(ParameterMapVector(std::any(numbered(4))).size(), 4);
}

// setRange is half-open and clamped to the list. (1,3) gives 2 items starting at id 1, and the
// inverted (3,1) gives 0. (-2,10) clamps to all 5 starting at id 0, and (4,5) gives 1 item, id 4.
// internalSize keeps reporting the full 5, and firstId -2 goes unchecked because size is 0.
TEST(ParameterMapVectorTest, RangesClampAndShift) {
    std::vector<ParameterMap> list = numbered(5);
    struct Case { int first, last, size, firstId; };
    for (const Case& c : {Case{1, 3, 2, 1}, Case{3, 1, 0, -2}, Case{-2, 10, 5, 0}, Case{4, 5, 1, 4}}) {
        ParameterMapVector v(list);
        v.setRange(c.first, c.last);
        EXPECT_EQ(v.size(), c.size) << c.first << "," << c.last;
        EXPECT_EQ(v.internalSize(), 5);
        if (c.size > 0) {
            EXPECT_EQ(idOf(v[0]), c.firstId);
        }
    }
}

// A view over a std::any list has no vector of maps to hand out, so the conversion builds one into
// a shared temporary.
TEST(ParameterMapVectorTest, ConversionToVector) {
    std::vector<ParameterMap> maps = numbered(5);
    ParameterMapVector ranged(maps);
    ranged.setRange(1, 3);
    const std::vector<ParameterMap>& whole = ranged;
    EXPECT_EQ(&whole, &maps);  // the list itself, range ignored

    std::vector<std::any> anys{ParameterMap{{"i", 7}}, 1};
    std::vector<std::any> others{ParameterMap{{"i", 8}}};
    // The non-map element 1 keeps its position in the converted copy as an empty map.
    const std::vector<ParameterMap>& first = ParameterMapVector(anys);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(idOf(first[0]), 7);
    EXPECT_TRUE(first[1].empty());
    const std::vector<ParameterMap>& second = ParameterMapVector(others);
    EXPECT_EQ(&first, &second);  // the shared temporary, overwritten
    // After the second conversion, the first reference sees the new single-element contents.
    EXPECT_EQ(first.size(), 1u);
}

// append writes into the view's backing list. For an any-backed view, non-map source elements
// arrive as empty ParameterMaps: anys[2] holds a map, not the int 3.
TEST(ParameterMapVectorTest, AppendAndInsert) {
    std::vector<std::any> anys{ParameterMap{{"i", 0}}};
    ParameterMapVector v(anys);
    std::vector<std::any> source{ParameterMap{{"i", 1}}, 3};
    v.append(ParameterMapVector(source));
    ASSERT_EQ(anys.size(), 3u);
    EXPECT_EQ(anys[2].type(), typeid(ParameterMap));
    EXPECT_TRUE(std::any_cast<ParameterMap>(anys[2]).empty());

    std::vector<ParameterMap> maps = numbered(2);
    ParameterMapVector m(maps);
    // Both out-of-range positions, -1 and 100, append at the end in call order, while 0 inserts at
    // the front. The order becomes 7, 0, 1, 9, 8.
    m.insert(ParameterMap{{"i", 9}}, -1);
    m.insert(ParameterMap{{"i", 8}}, 100);
    m.insert(ParameterMap{{"i", 7}}, 0);
    ASSERT_EQ(maps.size(), 5u);
    EXPECT_EQ(idOf(maps[0]), 7);
    EXPECT_EQ(idOf(maps[3]), 9);
    EXPECT_EQ(idOf(maps[4]), 8);
}

// With the third argument false, keys without a descriptor such as "junk" are dropped, and the
// descriptor without a default ("b") adds nothing. The call returns true because values changed.
// With the third argument true, the existing "a" of 5 is kept, nothing changes and the call
// returns false.
TEST(MakeDefault, FillsFromDefaultsAndKeepsExisting) {
    std::vector<ParameterMap> list{desc("a", 1.0f), desc("b")};
    ParameterMap values{{"junk", 1}};
    EXPECT_TRUE(nk::makeDefault(values, list, false, true));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(std::any_cast<float>(values.at("a")), 1.0f);

    values["a"] = 5.0f;
    EXPECT_FALSE(nk::makeDefault(values, list, true, true));
    EXPECT_EQ(std::any_cast<float>(values.at("a")), 5.0f);

    ParameterMap noBind{{"default", 2}};
    ParameterMap out;
    // A descriptor without "bind" writes its default under the empty-string key.
    EXPECT_TRUE(nk::makeDefault(out, std::vector<ParameterMap>{noBind}, false, true));
    EXPECT_EQ(std::any_cast<int>(out.at("")), 2);

    // Later descriptors of one bind overwrite earlier ones.
    std::vector<ParameterMap> twice{desc("x", 1), desc("x", 2.0)};
    nk::makeDefault(out, twice, false, true);
    // The second default is a double literal, so a stored double proves the later descriptor won.
    EXPECT_EQ(out.at("x").type(), typeid(double));
}

// With the fourth argument false, no default is chosen for a map type, so nothing is written and
// the call returns false. With it true, the later alternative "square" fills "shape" from its own
// inner list and brings in none of circle's keys.
TEST(MakeDefault, MapTypesRecurseAndChooseAlternatives) {
    ParameterMap nested = alternative("shape", "circle", "radius", 1.0f);
    ParameterMap values;
    EXPECT_FALSE(nk::makeDefault(values, std::vector<ParameterMap>{nested}, false, false));
    EXPECT_TRUE(values.empty());

    std::vector<ParameterMap> alts{nested, alternative("shape", "square", "side", 2.0f)};
    ASSERT_TRUE(nk::makeDefault(values, alts, false, true));
    const auto& second = std::any_cast<const ParameterMap&>(values.at("shape"));
    EXPECT_EQ(std::any_cast<std::string>(second.at("__descriptor_name__")), "square");
    EXPECT_EQ(std::any_cast<float>(second.at("side")), 2.0f);
    EXPECT_EQ(second.count("radius"), 0u);

    // A value naming the first alternative keeps it and gains its defaults.
    values["shape"] = ParameterMap{{"__descriptor_name__", std::string("circle")}};
    // With the third argument true, the existing value names "circle", so that alternative is kept
    // and gains its inner default radius.
    EXPECT_TRUE(nk::makeDefault(values, alts, true, true));
    const auto& kept = std::any_cast<const ParameterMap&>(values.at("shape"));
    EXPECT_EQ(std::any_cast<std::string>(kept.at("__descriptor_name__")), "circle");
    EXPECT_EQ(std::any_cast<float>(kept.at("radius")), 1.0f);
    EXPECT_EQ(kept.count("side"), 0u);

    // A multi_map value starts with only its name.
    ParameterMap multi{{"bind", std::string("m")}, {"type", std::string("multi_map")}};
    ParameterMap mv;
    // A multi_map descriptor with no inner list yields a map holding only an empty
    // __descriptor_name__.
    EXPECT_TRUE(nk::makeDefault(mv, std::vector<ParameterMap>{multi}, false, true));
    const auto& m = std::any_cast<const ParameterMap&>(mv.at("m"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(m.at("__descriptor_name__")), "");
}

// A "parameter_map" that is not a list hides "grid_cols" as well, so found turns false. A
// "grid_cols" given as an any-list is found. A "parameter_map_ref" pair looks up the dictionary
// and beats the inline list (3, not 1). An unknown ref yields 0 without falling back to the inline
// list, and a null found pointer is accepted.
TEST(ParameterSubDefinitions, SourcesOfTheInnerList) {
    bool found = true;
    ParameterMap hidden{{"parameter_map", 3}, {"grid_cols", std::vector<ParameterMap>(2)}};
    EXPECT_EQ(nk::getParameterSubDefinitions(hidden, &found).size(), 0);
    EXPECT_FALSE(found);

    ParameterMap grid{{"grid_cols", std::vector<std::any>{ParameterMap()}}};
    EXPECT_EQ(nk::getParameterSubDefinitions(grid, &found).size(), 1);
    EXPECT_TRUE(found);

    // The dictionary is global state keyed by a pair of strings, so the entry persists for later
    // tests in the process.
    nk::addParameterDictionaryEntry({"dict", "entry"}, std::vector<ParameterMap>(3));
    ParameterMap ref{{"parameter_map_ref", std::make_pair(std::string("dict"), std::string("entry"))},
                     {"parameter_map", std::vector<ParameterMap>(1)}};
    EXPECT_EQ(nk::getParameterSubDefinitions(ref, &found).size(), 3);
    EXPECT_TRUE(found);
    ref["parameter_map_ref"] = std::make_pair(std::string("dict"), std::string("nothing"));
    EXPECT_EQ(nk::getParameterSubDefinitions(ref, &found).size(), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(nk::getParameterSubDefinitions(ParameterMap(), nullptr).size(), 0);
}

// The read-only flag reaches inner descriptors through a map type's "parameter_map" list and
// through a parameter_vector's single "parameter_map" map. The temporary view still writes into
// list because it refers to it.
TEST(ParameterDescriptorsTest, ReadOnlyReachesInnerDescriptors) {
    ParameterMap d = alternative("shape", "circle", "radius", 1.0f);
    ParameterMap vec{{"type", std::string("parameter_vector")}, {"parameter_map", desc("item", 0)}};
    std::vector<ParameterMap> list{d, vec};
    nk::makeReadOnly(ParameterMapVector(list));
    EXPECT_TRUE(std::any_cast<bool>(list[0].at("read_only")));
    const auto& inner = std::any_cast<const std::vector<ParameterMap>&>(list[0].at("parameter_map"));
    EXPECT_TRUE(std::any_cast<bool>(inner[0].at("read_only")));
    EXPECT_TRUE(std::any_cast<bool>(std::any_cast<const ParameterMap&>(list[1].at("parameter_map")).at("read_only")));
}

// The display name is rewritten in place only for types the three-entry display map knows, and
// parameter_vector does not count as a map type.
TEST(ParameterDescriptorsTest, DisplayNamesAndMapTypes) {
    std::string t = "gained_color";
    nk::getParametersDisplayTypeName(t);
    EXPECT_EQ(t, "Color");
    t = "float";
    nk::getParametersDisplayTypeName(t);
    EXPECT_EQ(t, "float");
    EXPECT_EQ(nk::getParametersDisplayTypeMap().size(), 3u);
    EXPECT_TRUE(nk::parameterIsMapType("parameter_map"));
    EXPECT_TRUE(nk::parameterIsMapType("multi_map"));
    EXPECT_FALSE(nk::parameterIsMapType("parameter_vector"));
}
