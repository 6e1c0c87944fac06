/*
 * Walks and edits nested ParameterMaps: lookups by key or key path, traversal with callbacks (with
 * or without descriptors), ordering of numbered sub-maps, one-row grid conversion and merging a
 * nested map into its parent. Descriptor lists come from getParameterSubDefinitions as views into
 * the descriptors themselves. For that reason the merge functions copy inner descriptors before
 * growing a list that may share storage with them. Values are reached by pointer into their maps,
 * valid until that entry is erased or replaced.
 */
#include "foundation/ParameterTree.h"

#include <cctype>
#include <climits>
#include <map>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"

namespace nk {

// Shared fallback for missing sub-maps; writing through the non-const reference form changes what
// every later miss returns.
ParameterMap emptyParameterMap;

const ParameterMap* getSubParameterMap(const ParameterMap* map, const std::string& key) {
    // map must not be null; a value that is not a map gives null, as a missing key does.
    const auto it = map->find(key);
    if (it == map->end()) return nullptr;
    return std::any_cast<ParameterMap>(&it->second);
}

ParameterMap* getSubParameterMap(ParameterMap* map, const std::string& key) {
    const auto it = map->find(key);
    if (it == map->end()) return nullptr;
    return std::any_cast<ParameterMap>(&it->second);
}

const ParameterMap* getSubParameterMap(const ParameterMap* map, const std::vector<std::string>& path) {
    // An empty path gives null, not the starting map.
    if (path.empty()) return nullptr;
    for (const std::string& key : path) {
        map = getSubParameterMap(map, key);
        if (!map) return nullptr;
    }
    return map;
}

ParameterMap* getSubParameterMap(ParameterMap* map, const std::vector<std::string>& path) {
    // Reuses the const walk; casting back is sound because the starting map is non-const.
    return const_cast<ParameterMap*>(getSubParameterMap(static_cast<const ParameterMap*>(map), path));
}

ParameterMap& getSubParameterMap(const std::string& key, ParameterMap& map, bool* found) {
    ParameterMap* sub = getSubParameterMap(&map, key);
    if (found) *found = sub != nullptr;
    return sub ? *sub : emptyParameterMap;
}

const ParameterMap& getSubParameterMap(const std::string& key, const ParameterMap& map, bool* found) {
    const ParameterMap* sub = getSubParameterMap(&map, key);
    if (found) *found = sub != nullptr;
    return sub ? *sub : emptyParameterMap;
}

bool hasParameter(const ParameterMap& map, const std::vector<std::string>& path) {
    // Every key but the last must name a nested map; the last may hold any value.
    if (path.empty()) return false;
    const ParameterMap* current = &map;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        current = getSubParameterMap(current, path[i]);
        if (!current) return false;
    }
    return current->count(path.back()) != 0;
}

// Intermediate maps are not created. For path {"a","b"} the call fails unless "a" already holds a
// map; otherwise it sets a["b"], replacing any value there.
bool setParameter(ParameterMap& map, const std::vector<std::string>& path, const std::any& value) {
    if (path.empty()) return false;
    ParameterMap* current = &map;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        current = getSubParameterMap(current, path[i]);
        if (!current) return false;
    }
    (*current)[path.back()] = value;
    return true;
}

// Depth-first in key order, and an earlier entry's subtree is searched before later keys at the
// same level. In {"a": {"color": 1}, "color": 2}, a search for "color" yields the nested 1 because
// "a" sorts first. value must be non-null.
bool findParameterByBind(ParameterMap& map, const std::string& key, std::any** value) {
    for (auto& entry : map) {
        if (entry.first == key) {
            *value = &entry.second;
            return true;
        }
        if (ParameterMap* nested = std::any_cast<ParameterMap>(&entry.second))
            if (findParameterByBind(*nested, key, value)) return true;
    }
    return false;
}

void enumerateParameters(ParameterMap& values, const ParameterMapVector& descriptors,
                         DescribedParameterCallback callback, bool numbered) {
    const int n = descriptors.size();
    for (int i = 0; i < n; ++i) {
        const ParameterMap& descriptor = descriptors[i];
        std::string bind, type;
        if (!get_param("bind", descriptor, bind) || !get_param("type", descriptor, type)) continue;
        std::vector<std::string> keys;
        if (numbered) {
            // Tries bind plus " 1" up to the count of all entries in values; with three entries
            // and bind "layer" that is "layer 1" to "layer 3".
            for (std::size_t k = 1; k <= values.size(); ++k) keys.push_back(bind + " " + std::to_string(k));
        } else {
            keys.push_back(bind);
        }
        for (const std::string& key : keys) {
            const auto it = values.find(key);
            if (it == values.end()) continue;
            // The callback sees each value before its children.
            callback(it->second, key, descriptor);
            if (!parameterIsMapType(type)) continue;
            ParameterMap* nested = std::any_cast<ParameterMap>(&it->second);
            if (!nested) continue;
            bool found = false;
            const ParameterMapVector inner = getParameterSubDefinitions(descriptor, &found);
            // Only a multi_map's children are looked up under numbered keys; a parameter_map's
            // children use their plain binds.
            if (found) enumerateParameters(*nested, inner, callback, type == "multi_map");
        }
    }
}

// Visits every value at every depth in key order, each map's entry before its nested entries,
// without descriptors.
void enumerateParameters(ParameterMap& values, ParameterCallback callback) {
    for (auto& entry : values) {
        callback(entry.second);
        if (ParameterMap* nested = std::any_cast<ParameterMap>(&entry.second)) enumerateParameters(*nested, callback);
    }
}

// parent is the std::any holding values; for nested maps it becomes the entry holding them, so the
// callback sees which map a value sits in.
void enumerateParametersWithParent(std::any& parent, ParameterMap& values, ParentParameterCallback callback) {
    for (auto& entry : values) {
        callback(parent, entry.second);
        if (ParameterMap* nested = std::any_cast<ParameterMap>(&entry.second))
            enumerateParametersWithParent(entry.second, *nested, callback);
    }
}

namespace {

// The number after a key's last blank: leading digits with an optional sign
// (text after the digits ignored). False when there is no blank before the
// last character, no digits, or a number too large for an int.
bool keyNumber(const std::string& key, long& number) {
    // Examples: "layer 12" gives 12, "layer -3" gives -3 and "layer 7b" gives 7, while "layer" and
    // "layer " give false.
    const std::size_t space = key.rfind(' ');
    if (space == std::string::npos || space + 1 >= key.size()) return false;
    std::size_t i = space + 1;
    while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i]))) ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    const std::size_t digitsStart = i;
    long value = 0;
    for (; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i) {
        value = value * 10 + (key[i] - '0');
        if (value > INT_MAX) return false;
    }
    if (i == digitsStart) return false;
    number = negative ? -value : value;
    return true;
}

}  // namespace

// Unordered mode appends to maps and keys in key order without clearing them. Ordered mode
// replaces both: sub-maps whose key ends in a number from 0 to the sub-map count come first in
// numeric order, then the rest in key order. Example: "item 10", "item 2" and "x" with count 3
// come out as "item 2", "item 10", "x", because 10 exceeds the count.
void getParameterMapsVector(const ParameterMap& map, std::vector<ParameterMap>& maps, std::vector<std::string>* keys,
                            bool ordered) {
    if (!ordered) {
        for (const auto& entry : map)
            if (const ParameterMap* nested = std::any_cast<ParameterMap>(&entry.second)) {
                maps.push_back(*nested);
                if (keys) keys->push_back(entry.first);
            }
        return;
    }
    std::vector<const ParameterMap*> collected;
    std::vector<std::string> collectedKeys;
    for (const auto& entry : map)
        if (const ParameterMap* nested = std::any_cast<ParameterMap>(&entry.second)) {
            collected.push_back(nested);
            collectedKeys.push_back(entry.first);
        }
    const long count = static_cast<long>(collected.size());
    std::map<long, std::size_t> slots;  // slot -> collected index; a later key takes the slot
    std::vector<std::size_t> unnumbered;
    for (std::size_t i = 0; i < collected.size(); ++i) {
        long n = 0;
        if (keyNumber(collectedKeys[i], n) && n >= 0 && n <= count) {
            const auto previous = slots.find(n);
            // When two keys share a number, such as "a 1" and "b 1", only the later one in key
            // order appears in the result.
            if (previous != slots.end()) previous->second = i;
            else slots[n] = i;
        } else {
            unnumbered.push_back(i);
        }
    }
    std::vector<std::size_t> order;
    for (const auto& slot : slots) order.push_back(slot.second);
    order.insert(order.end(), unnumbered.begin(), unnumbered.end());
    std::vector<ParameterMap> result;
    std::vector<std::string> resultKeys;
    for (std::size_t i : order) {
        result.push_back(*collected[i]);
        resultKeys.push_back(collectedKeys[i]);
    }
    maps.swap(result);
    if (keys) keys->swap(resultKeys);
}

// A descriptor with no inner list is left unchanged.
void parameterMapToGridDescriptorRow(ParameterMap& descriptor) {
    bool found = false;
    const ParameterMapVector inner = getParameterSubDefinitions(descriptor, &found);
    if (!found) return;
    std::vector<ParameterMap> columns = inner;  // copies, made before the source is erased
    descriptor["type"] = std::string("grid");
    descriptor["grid_cols"] = std::move(columns);
    descriptor.erase("parameter_map");
}

void parameterMapToGridParameterRow(std::any& value) {
    // A map becomes a one-element vector of maps; any other value is left as it is.
    if (const ParameterMap* m = std::any_cast<ParameterMap>(&value)) {
        std::vector<ParameterMap> rows{*m};
        value = std::move(rows);
    }
}

namespace {

void insertMissing(const ParameterMap& source, ParameterMap& target) {
    // std::map::insert keeps existing keys, so the target's values win.
    for (const auto& entry : source) target.insert(entry);
}

// Copies of what a view shows, taken before its list may change.
std::vector<ParameterMap> copiesOf(const ParameterMapVector& view) {
    std::vector<ParameterMap> out;
    for (int i = 0; i < view.size(); ++i) out.push_back(view[i]);
    return out;
}

}  // namespace

// First, when the target descriptor's inner list resolves, copies of the source descriptor's inner
// descriptors are appended to it; for a referencing target, that is the shared dictionary list.
// Then source values fill the missing keys of the target value. The descriptor step runs before
// the value checks, so a false return may still have extended the list.
bool mergeParameterMap(const ParameterMap& sourceDescriptor, const std::any& sourceValue,
                       ParameterMap& targetDescriptor, std::any& targetValue) {
    const ParameterMap* source = std::any_cast<ParameterMap>(&sourceValue);
    if (!source) return false;
    bool found = false;
    ParameterMapVector targetList = getParameterSubDefinitions(targetDescriptor, &found);
    if (found) {
        // Copied first because both views may share one list, and appending could move the
        // elements being read.
        const std::vector<ParameterMap> added = copiesOf(getParameterSubDefinitions(sourceDescriptor, nullptr));
        targetList.append(ParameterMapVector(added));
    }
    std::string type;
    get_param("type", targetDescriptor, type);
    if (type == "parameter_map") {
        ParameterMap* target = std::any_cast<ParameterMap>(&targetValue);
        if (!target) return false;
        insertMissing(*source, *target);
        return true;
    }
    if (type == "grid") {
        auto* rows = std::any_cast<std::vector<ParameterMap>>(&targetValue);
        if (!rows) return false;
        // Only a grid's first row is filled; an empty grid gets no values yet still returns true.
        if (!rows->empty()) insertMissing(*source, rows->front());
        return true;
    }
    // Other types return true with only the descriptors merged.
    return true;
}

// Lifts the parameter_map stored under key one level up: its descriptors join the outer list and
// its values join the outer value, with outer keys winning. Example: {"k": {"a": 1, "b": 2}, "a":
// 5} becomes {"a": 5, "b": 2}. Both the outer descriptor and the one bound to key must be
// parameter_map, and the nested value must be a map.
bool mergeSubParameterMap(const std::string& key, ParameterMap& descriptor, std::any& value) {
    std::string type;
    get_param("type", descriptor, type);
    if (type != "parameter_map") return false;
    ParameterMap* holder = std::any_cast<ParameterMap>(&value);
    if (!holder) return false;
    const ParameterMap* nestedValue = getSubParameterMap(holder, key);
    if (!nestedValue) return false;
    ParameterMapVector list = getParameterSubDefinitions(descriptor, nullptr);
    const ParameterMap* nestedDescriptor = nullptr;
    // The first descriptor whose bind equals key is used.
    for (int i = 0; i < list.size(); ++i) {
        std::string bind;
        if (get_param("bind", list[i], bind) && bind == key) {
            nestedDescriptor = &list[i];
            break;
        }
    }
    if (!nestedDescriptor) return false;
    std::string nestedType;
    get_param("type", *nestedDescriptor, nestedType);
    if (nestedType != "parameter_map") return false;

    // nestedDescriptor points into list, so its inner descriptors are copied before list.append
    // can move it.
    const std::vector<ParameterMap> added = copiesOf(getParameterSubDefinitions(*nestedDescriptor, nullptr));
    const ParameterMap lifted = *nestedValue;
    list.append(ParameterMapVector(added));
    insertMissing(lifted, *holder);
    eraseDescriptorByBind(key, list, std::string());
    holder->erase(key);
    return true;
}

void copy(const std::vector<std::any>& source, std::vector<ParameterMap>& target) {
    // target is cleared first; elements that are not maps are dropped.
    target.clear();
    for (const std::any& element : source)
        if (const ParameterMap* m = std::any_cast<ParameterMap>(&element)) target.push_back(*m);
}

void insertOverwrite(const ParameterMap& source, ParameterMap& target) {
    // Unlike insertMissing, source values replace existing ones.
    for (const auto& entry : source) target[entry.first] = entry.second;
}

}  // namespace nk
