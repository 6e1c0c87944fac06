/*
 * Compares parameter values held in std::any, with each descriptor's "type" choosing how. Map
 * types recurse through the descriptor's sub-definitions, checking every bound key with each
 * postfix that generateMultimapPostfixes yields. Lists of descriptors compare by type, name,
 * visibility and nested definitions. Any type not listed compares unequal.
 */
#include "foundation/ParameterCompare.h"

#include <cmath>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/TextConversion.h"
#include "foundation/Vec.h"

namespace nk {
namespace {

std::string typeOf(const ParameterMap& descriptor) {
    std::string type;
    get_param("type", descriptor, type);
    return type;
}

template <class T>
bool sameFloat(T a, T b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <class T>
bool compareAs(const std::any& a, const std::any& b, bool (*same)(const T&, const T&)) {
    const T* pa = std::any_cast<T>(&a);
    const T* pb = std::any_cast<T>(&b);
    if (!pa || !pb) return false;
    return same(*pa, *pb);
}

// A wide and a narrow string are compared after converting the narrow one from UTF-8.
bool compareText(const std::any& a, const std::any& b) {
    const std::wstring* wa = std::any_cast<std::wstring>(&a);
    const std::wstring* wb = std::any_cast<std::wstring>(&b);
    const std::string* sa = std::any_cast<std::string>(&a);
    const std::string* sb = std::any_cast<std::string>(&b);
    if (wa && wb) return *wa == *wb;
    if (sa && sb) return *sa == *sb;
    if (wa && sb) {
        std::wstring converted;
        UTF8ToStdString(*sb, converted);
        return *wa == converted;
    }
    if (sa && wb) {
        std::wstring converted;
        UTF8ToStdString(*sa, converted);
        return converted == *wb;
    }
    return false;
}

bool compareGrid(const std::any& a, const std::any& b, const ParameterMap& descriptor) {
    // Only a is checked to be a list; both are then wrapped as rows and each row pair is compared
    // against the "grid_cols" column descriptors with multiMap false.
    const bool aIsList = a.type() == typeid(std::vector<ParameterMap>) || a.type() == typeid(std::vector<std::any>);
    if (!aIsList) return false;
    const ParameterMapVector rowsA(a);
    const ParameterMapVector rowsB(b);
    if (rowsA.size() != rowsB.size()) return false;
    const ParameterMapVector columns("grid_cols", descriptor);
    for (int i = 0; i < rowsA.size(); ++i)
        if (!equal(rowsA[i], rowsB[i], columns, false)) return false;
    return true;
}

bool compareParameterVector(const std::any& a, const std::any& b, const ParameterMap& descriptor) {
    const ParameterMap* item = nullptr;
    // A descriptor without a "parameter_map" item descriptor makes any two vectors unequal.
    if (!get_param("parameter_map", descriptor, item)) return false;
    if (const auto* anyA = std::any_cast<std::vector<std::any>>(&a)) {
        const auto* anyB = std::any_cast<std::vector<std::any>>(&b);
        if (!anyB || anyA->size() != anyB->size()) return false;
        for (std::size_t i = 0; i < anyA->size(); ++i) {
            // Each element must hold a ParameterMap; an element holding anything else makes the
            // vectors unequal.
            const ParameterMap* ia = std::any_cast<ParameterMap>(&(*anyA)[i]);
            const ParameterMap* ib = std::any_cast<ParameterMap>(&(*anyB)[i]);
            if (!ia || !ib || !comapareVectorItem(*ia, *ib, *item)) return false;
        }
        return true;
    }
    if (const auto* mapsA = std::any_cast<std::vector<ParameterMap>>(&a)) {
        const auto* mapsB = std::any_cast<std::vector<ParameterMap>>(&b);
        if (!mapsB || mapsA->size() != mapsB->size()) return false;
        for (std::size_t i = 0; i < mapsA->size(); ++i)
            if (!comapareVectorItem((*mapsA)[i], (*mapsB)[i], *item)) return false;
        return true;
    }
    return false;
}

}  // namespace

bool equal(const std::any& a, const std::any& b, const ParameterMap& descriptor) {
    const std::string type = typeOf(descriptor);
    // String values may mix std::string and std::wstring, so only that type skips the holder-type
    // check.
    if (type != "string" && a.type() != b.type()) return false;

    if (parameterIsMapType(type)) {
        const ParameterMap* ma = std::any_cast<ParameterMap>(&a);
        if (!ma) return false;
        const ParameterMap* mb = std::any_cast<ParameterMap>(&b);
        std::string nameA, nameB;
        // Map names are compared only when both maps carry one.
        if (get_param<std::string>("__descriptor_name__", *ma, nameA) &&
            get_param<std::string>("__descriptor_name__", *mb, nameB) && nameA != nameB)
            return false;
        // multi_map passes true so the postfix list covers the numbered copies of its keys.
        return equal(*ma, *mb, getParameterSubDefinitions(descriptor, nullptr), type == "multi_map");
    }

    if (type == "string" || type == "file") return compareText(a, b);
    // These types always compare unequal, so two such values never match.
    if (type == "irregular_spectrum") return false;
    if (type == "float") return compareAs<float>(a, b, [](const float& x, const float& y) { return sameFloat(x, y); });
    if (type == "double")
        return compareAs<double>(a, b, [](const double& x, const double& y) { return sameFloat(x, y); });
    if (type == "int") return compareAs<int>(a, b, [](const int& x, const int& y) { return x == y; });
    if (type == "bool") {
        // A bool parameter may be stored as bool or as int; b must hold the same type as a.
        if (a.type() == typeid(bool)) return compareAs<bool>(a, b, [](const bool& x, const bool& y) { return x == y; });
        return compareAs<int>(a, b, [](const int& x, const int& y) { return x == y; });
    }
    if (type == "point2" || type == "vec2")
        return compareAs<math::vec2<float>>(a, b, [](const math::vec2<float>& x, const math::vec2<float>& y) {
            return x.x == y.x && x.y == y.y;
        });
    if (type == "vec3")
        return compareAs<math::vec3<float>>(a, b, [](const math::vec3<float>& x, const math::vec3<float>& y) {
            return x.x == y.x && x.y == y.y && x.z == y.z;
        });
    if (type == "color")
        return compareAs<math::vec4<float>>(a, b, [](const math::vec4<float>& x, const math::vec4<float>& y) {
            return x.x == y.x && x.y == y.y && x.z == y.z;
        });
    if (type == "gained_color" || type == "blackbody") return false;
    if (type == "choice")
        return compareAs<std::string>(a, b, [](const std::string& x, const std::string& y) { return x == y; });
    // Separators carry no value, so two always match.
    if (type == "separator") return true;
    if (type == "string_list")
        return compareAs<std::vector<std::wstring>>(
            a, b, [](const std::vector<std::wstring>& x, const std::vector<std::wstring>& y) { return x == y; });
    if (type == "grid") return compareGrid(a, b, descriptor);
    if (type == "parameter_vector") return compareParameterVector(a, b, descriptor);
    if (type == "plot") {
        const ParameterMap* pa = std::any_cast<ParameterMap>(&a);
        const ParameterMap* pb = std::any_cast<ParameterMap>(&b);
        if (!pa || !pb) return false;
        const auto sa = pa->find("__seed__");
        const auto sb = pb->find("__seed__");
        // Plots match when both carry an int "__seed__" with the same value.
        if (sa != pa->end() && sb != pb->end()) {
            const int* ia = std::any_cast<int>(&sa->second);
            const int* ib = std::any_cast<int>(&sb->second);
            if (ia && ib && *ia == *ib) return true;
        }
        return pa == pb;
    }
    return false;
}

bool comapareVectorItem(const ParameterMap& itemA, const ParameterMap& itemB, const ParameterMap& itemDescriptor) {
    const auto nameA = itemA.find("name");
    const auto nameB = itemB.find("name");
    if (nameA == itemA.end() || nameB == itemB.end()) return false;
    // Equal holder types here mean the reference any_cast below cannot throw.
    if (nameA->second.type() != nameB->second.type()) return false;
    if (const auto* wa = std::any_cast<std::wstring>(&nameA->second)) {
        if (*wa != std::any_cast<const std::wstring&>(nameB->second)) return false;
    } else if (const auto* sa = std::any_cast<std::string>(&nameA->second)) {
        if (*sa != std::any_cast<const std::string&>(nameB->second)) return false;
    } else {
        return false;
    }
    const auto valueA = itemA.find("value");
    const auto valueB = itemB.find("value");
    if (valueA == itemA.end() || valueB == itemB.end()) return false;
    // Values are compared through the item descriptor, not the vector's own.
    return equal(valueA->second, valueB->second, itemDescriptor);
}

bool equal(const ParameterMap& a, const ParameterMap& b, const ParameterMap& descriptor,
           const std::vector<std::string>& postfixes) {
    std::string bind;
    get_param("bind", descriptor, bind);
    for (const std::string& postfix : postfixes) {
        // Example: bind "size" with postfix "_2" checks the key "size_2".
        const std::string key = bind + postfix;
        const auto ia = a.find(key);
        const auto ib = b.find(key);
        const bool inA = ia != a.end();
        const bool inB = ib != b.end();
        // A key absent from both maps counts as equal; present in only one, as unequal.
        if (!inA && !inB) continue;
        if (inA != inB) return false;
        if (!equal(ia->second, ib->second, descriptor)) return false;
    }
    return true;
}

bool equal(const ParameterMap& a, const ParameterMap& b, const ParameterMapVector& descriptors, bool multiMap) {
    std::vector<std::string> postfixes;
    // Postfixes come from both maps once, then every descriptor is checked with them.
    generateMultimapPostfixes(a, b, multiMap, postfixes);
    for (int i = 0; i < descriptors.size(); ++i)
        if (!equal(a, b, descriptors[i], postfixes)) return false;
    return true;
}

bool equal(const ParameterMapVector& a, const ParameterMapVector& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const ParameterMap& da = a[i];
        const ParameterMap& db = b[i];
        const std::string type = typeOf(da);
        if (type != typeOf(db)) return false;
        std::wstring nameA, nameB;
        get_param("name", da, nameA);
        get_param("name", db, nameB);
        if (nameA != nameB) return false;
        // Visibility starts at true, so a descriptor without "visible" matches one marked true.
        bool visibleA = true, visibleB = true;
        get_param<bool>("visible", da, visibleA);
        get_param<bool>("visible", db, visibleB);
        if (visibleA != visibleB) return false;
        // Only map types compare their nested definitions; defaults and values are not compared.
        if (parameterIsMapType(type) &&
            !equal(getParameterSubDefinitions(da, nullptr), getParameterSubDefinitions(db, nullptr)))
            return false;
    }
    return true;
}

}  // namespace nk
