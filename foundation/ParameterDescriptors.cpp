/*
 * Fills value maps from descriptor defaults, marks descriptors read-only, resolves a descriptor's
 * inner list, and keeps two process-wide tables. getParameterSubDefinitions is the hub.
 * makeDefault and makeReadOnly both reach inner descriptors through it. It resolves
 * "parameter_map_ref" through g_definitionsDictionary, which addParameterDictionaryEntry fills.
 */
#include "foundation/ParameterDescriptors.h"

namespace nk {

ParameterDefinitionsDictionary g_definitionsDictionary;
// Stays empty; every view returned for a descriptor without inner descriptors points at it, so
// such views show zero elements.
std::vector<ParameterMap> g_emptyDefinitionsVector;
std::map<std::string, std::string> g_parametersDisplayTypeMap;

namespace {

// Empty when the key is missing or its value is not text, so callers compare against "" without
// further checks.
std::string textOf(const ParameterMap& map, const char* key) {
    std::string s;
    get_param(key, map, s);
    return s;
}

const std::set<std::string>& noAlternatives() {
    static const std::set<std::string> empty;
    return empty;
}

}  // namespace

bool parameterIsMapType(const std::string& type) { return type == "parameter_map" || type == "multi_map"; }

// The first pass collects, for each bind, the __descriptor_name__ of every parameter_map
// descriptor under it; descriptors sharing one bind are alternatives for the same value. The
// second pass hands each descriptor its bind's set, so the single-descriptor overload can tell
// whose value is already stored.
bool makeDefault(ParameterMap& values, const ParameterMapVector& descriptors, bool keepExisting, bool recurse) {
    if (!keepExisting) values.clear();
    std::map<std::string, std::set<std::string>> alternatives;
    const int n = descriptors.size();
    for (int i = 0; i < n; ++i) {
        const ParameterMap& d = descriptors[i];
        if (textOf(d, "type") == "parameter_map")
            alternatives[textOf(d, "bind")].insert(textOf(d, "__descriptor_name__"));
    }
    bool written = false;
    for (int i = 0; i < n; ++i) {
        const ParameterMap& d = descriptors[i];
        const auto alt = alternatives.find(textOf(d, "bind"));
        const std::set<std::string>& names = alt == alternatives.end() ? noAlternatives() : alt->second;
        if (makeDefault(values, d, keepExisting, names, recurse)) written = true;
    }
    return written;
}

// A plain parameter gets "default" only when the descriptor has one and, with keepExisting, the
// bind is not yet set. Take two parameter_map alternatives "sphere" then "box" on one bind. With
// keepExisting, "sphere" writes into an untagged value, and "box" then finds the tag "sphere"
// among its alternatives and skips, so the first wins. Without keepExisting, the inner call clears
// the copy, the tag reads empty and "box" overwrites, so the last wins.
bool makeDefault(ParameterMap& values, const ParameterMap& descriptor, bool keepExisting,
                 const std::set<std::string>& alternativeNames, bool recurse) {
    const std::string bind = textOf(descriptor, "bind");
    const std::string type = textOf(descriptor, "type");
    if (!parameterIsMapType(type)) {
        const auto def = descriptor.find("default");
        if (def == descriptor.end()) return false;
        if (keepExisting && values.count(bind)) return false;
        values[bind] = def->second;
        return true;
    }
    // Map-type parameters without recurse are left alone and count as unchanged.
    if (!recurse) return false;

    ParameterMap working;
    const auto existing = values.find(bind);
    if (existing != values.end())
        if (const ParameterMap* m = std::any_cast<ParameterMap>(&existing->second)) working = *m;

    bool changed = false;
    // A multi_map gets no inner defaults here, only the name tag below.
    if (type == "parameter_map")
        changed = makeDefault(working, getParameterSubDefinitions(descriptor, nullptr), keepExisting, true);

    const std::string current = textOf(working, "__descriptor_name__");
    const std::string own = textOf(descriptor, "__descriptor_name__");
    // A value is written back in three cases: it is tagged by this descriptor and changed, it is
    // untagged, or it is tagged by a name outside this bind's alternatives.
    const bool write = (changed && current == own) || current.empty() ||
                       (current != own && alternativeNames.count(current) == 0);
    if (!write) return false;
    working["__descriptor_name__"] = own;
    values[bind] = std::move(working);
    return true;
}

// For a "parameter_map_ref" descriptor the view is the dictionary's own list, so that shared list
// is marked. For a parameter_vector, the item descriptor stored as one map under "parameter_map"
// is marked instead.
void makeReadOnly(ParameterMap& descriptor) {
    const std::string type = textOf(descriptor, "type");
    if (parameterIsMapType(type)) {
        makeReadOnly(getParameterSubDefinitions(descriptor, nullptr));
    } else if (type == "parameter_vector") {
        const auto it = descriptor.find("parameter_map");
        if (it != descriptor.end())
            if (ParameterMap* inner = std::any_cast<ParameterMap>(&it->second)) makeReadOnly(*inner);
    }
    descriptor["read_only"] = true;
}

// Taken by value, yet the copy views the same list, so the marks land in the caller's descriptors.
void makeReadOnly(ParameterMapVector descriptors) {
    const int n = descriptors.size();
    for (int i = 0; i < n; ++i) {
        ParameterMap& d = descriptors[i];
        // Elements that are not maps read as the shared empty map: leave it be.
        if (&d == &ParameterMapVector::m_emptyParameterMap) continue;
        makeReadOnly(d);
    }
}

// A "parameter_map_ref" holding a pair (dictionary name, entry name) wins outright. If that lookup
// fails, the result is the empty list and no other key is tried. Next comes "parameter_map", and
// "grid_cols" only when that key is absent. A "parameter_map" holding a single map gives an empty
// view with found false.
ParameterMapVector getParameterSubDefinitions(const ParameterMap& descriptor, bool* found) {
    if (found) *found = false;
    const auto ref = descriptor.find("parameter_map_ref");
    if (ref != descriptor.end()) {
        if (const auto* entry = std::any_cast<std::pair<std::string, std::string>>(&ref->second)) {
            const auto dict = g_definitionsDictionary.find(entry->first);
            if (dict != g_definitionsDictionary.end()) {
                const auto list = dict->second.find(entry->second);
                if (list != dict->second.end()) {
                    if (found) *found = true;
                    return ParameterMapVector(list->second);
                }
            }
            return ParameterMapVector(g_emptyDefinitionsVector);
        }
    }
    auto it = descriptor.find("parameter_map");
    if (it == descriptor.end()) it = descriptor.find("grid_cols");
    if (it != descriptor.end()) {
        ParameterMapVector view(it->second);
        if (view.mapList() || view.anyList()) {
            if (found) *found = true;
            return view;
        }
    }
    return ParameterMapVector(g_emptyDefinitionsVector);
}

void addParameterDictionaryEntry(const std::pair<std::string, std::string>& entry,
                                 const std::vector<ParameterMap>& definitions) {
    g_definitionsDictionary[entry.first][entry.second] = definitions;
}

std::map<std::string, std::string>& getParametersDisplayTypeMap() {
    // Refilled whenever the table is empty, including after a caller clears the reference returned
    // here.
    if (g_parametersDisplayTypeMap.empty()) {
        g_parametersDisplayTypeMap["gained_color"] = "Color";
        g_parametersDisplayTypeMap["image_texture"] = "Texture";
        g_parametersDisplayTypeMap["irregular_spectrum"] = "Irregular spectrum";
    }
    return g_parametersDisplayTypeMap;
}

void getParametersDisplayTypeName(std::string& type) {
    const auto& table = getParametersDisplayTypeMap();
    const auto it = table.find(type);
    // Types without an entry are left unchanged.
    if (it != table.end()) type = it->second;
}

}  // namespace nk
