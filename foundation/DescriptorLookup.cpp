/*
 * Finds, removes and inserts descriptor maps in lists reached through ParameterMapVector views,
 * matching their "bind" or "__descriptor_name__" text and following paths of binds into
 * sub-definitions. Grouping gathers descriptors that share a bind, and getActiveDescriptorID picks
 * one per group from the current values. The other helpers read choices and sizes from a
 * descriptor and build descriptor and value pairs.
 */
#include "foundation/DescriptorLookup.h"

#include <wx/gdicmn.h>

#include "foundation/ParameterDescriptors.h"
#include "foundation/TextConversion.h"

namespace nk {
namespace {

// True only when get_param reads the key and the text matches exactly.
bool textEquals(const ParameterMap& map, const char* key, const std::string& expected) {
    std::string s;
    return get_param(key, map, s) && s == expected;
}

// Linear scan; the first match wins, -1 when none.
int findByKey(const ParameterMapVector& view, const char* key, const std::string& value) {
    const int n = view.size();
    for (int i = 0; i < n; ++i)
        if (textEquals(view[i], key, value)) return i;
    return -1;
}

}  // namespace

int getDescriptorByBind(const std::string& bind, const std::vector<ParameterMap>& descriptors) {
    return findByKey(ParameterMapVector(descriptors), "bind", bind);
}

int getDescriptorByDID(const std::string& name, const std::vector<ParameterMap>& descriptors) {
    return findByKey(ParameterMapVector(descriptors), "__descriptor_name__", name);
}

// Each bind in path selects the first descriptor with that bind and steps into its
// sub-definitions; an empty path returns the view itself, and a bind that is not found gives an
// empty view.
ParameterMapVector getSubDescriptorsByBindPath(const ParameterMapVector& descriptors,
                                               const std::vector<std::string>& path,
                                               const std::string& descriptorName) {
    ParameterMapVector current = descriptors;
    for (const std::string& bind : path) {
        const int i = findByKey(current, "bind", bind);
        if (i < 0) return ParameterMapVector();
        current = getParameterSubDefinitions(current[i], nullptr);
    }
    (void)descriptorName;
    return current;
}

ParameterMap* getDescriptorByBindPath(const std::vector<ParameterMap>& descriptors,
                                      const std::vector<std::string>& path, const std::string& descriptorName) {
    // All of path but its last element names the parent list; the last bind is looked up in it.
    if (path.empty()) return nullptr;
    const std::vector<std::string> head(path.begin(), path.end() - 1);
    ParameterMapVector list = getSubDescriptorsByBindPath(ParameterMapVector(descriptors), head, descriptorName);
    // Searched in the view itself, so that the address is that of the
    // element in its own list even for a list of std::any.
    const int i = findByKey(list, "bind", path.back());
    if (i < 0) return nullptr;
    return &list[i];
}

void eraseDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                           const std::string& descriptorName) {
    auto matches = [&](const ParameterMap& d) {
        if (!textEquals(d, "bind", bind)) return false;
        if (descriptorName.empty()) return true;
        std::string name;
        if (!get_param("__descriptor_name__", d, name)) return true;
        return name == descriptorName;
    };
    // When the view has both range bounds set, only its window from rangeFirst to rangeEnd is
    // scanned, with the end clipped to the list size; otherwise the whole list is.
    const int whole = descriptors.internalSize();
    int begin = 0;
    int end = whole;
    if (descriptors.rangeFirst() != -1 && descriptors.rangeEnd() != -1 && descriptors.rangeFirst() < whole) {
        begin = descriptors.rangeFirst();
        end = std::min(whole, descriptors.rangeEnd());
    }
    if (auto* maps = descriptors.mapList()) {
        for (int i = begin; i < end;) {
            // After an erase i stays put and end shrinks, so the next element, now at i, is tested
            // too and the window covers the same elements.
            if (matches((*maps)[i])) {
                maps->erase(maps->begin() + i);
                --end;
            } else {
                ++i;
            }
        }
    } else if (auto* anys = descriptors.anyList()) {
        for (int i = begin; i < end;) {
            // Elements that do not hold a ParameterMap are stepped over.
            const ParameterMap* d = std::any_cast<ParameterMap>(&(*anys)[i]);
            if (d && matches(*d)) {
                anys->erase(anys->begin() + i);
                --end;
            } else {
                ++i;
            }
        }
    }
}

void eraseDescriptorByBindPath(const ParameterMapVector& descriptors, const std::vector<std::string>& path,
                               const std::string& descriptorName) {
    if (path.empty()) return;
    const std::vector<std::string> head(path.begin(), path.end() - 1);
    // The last bind is erased from the list its parent path leads to.
    eraseDescriptorByBind(path.back(), getSubDescriptorsByBindPath(descriptors, head, descriptorName),
                          descriptorName);
}

bool insertDescriptorByBindPath(const ParameterMapVector& descriptors, const ParameterMap& descriptor,
                                const std::vector<std::string>& path, int pos, const std::string& descriptorName) {
    if (path.empty()) return false;
    // Here the whole path is followed, so the descriptor goes into the inner list of the
    // descriptor that path names; an inner list that is empty or not found gives false.
    ParameterMapVector list = getSubDescriptorsByBindPath(descriptors, path, descriptorName);
    if (list.empty()) return false;
    list.insert(descriptor, pos);
    return true;
}

// Returns the group index for the descriptor's bind, appending an empty group and recording it in
// groupOfBind the first time that bind is seen.
int groupDescriptorsByBind(const ParameterMap& descriptor, std::vector<std::vector<int>>& groups,
                           std::map<std::string, int>& groupOfBind) {
    std::string bind;
    get_param("bind", descriptor, bind);
    const auto it = groupOfBind.find(bind);
    if (it != groupOfBind.end()) return it->second;
    groups.emplace_back();
    const int index = static_cast<int>(groups.size()) - 1;
    groupOfBind[bind] = index;
    return index;
}

// Groups follow the order in which binds first appear: binds a, b, a give groups {0, 2} and {1}.
void groupDescriptorsByBind(const ParameterMapVector& descriptors, std::vector<std::vector<int>>& groups) {
    groups.clear();
    std::map<std::string, int> groupOfBind;
    const int n = descriptors.size();
    for (int i = 0; i < n; ++i) {
        const int g = groupDescriptorsByBind(descriptors[i], groups, groupOfBind);
        groups[g].push_back(i);
    }
}

// A map-type alternative wins when the value's own "__descriptor_name__" equals its name; any
// other wins when its "default" holds the same type as the value. With int and string alternatives
// and a string value the string one is chosen; with no match, the first of the group.
int getActiveDescriptorID(const ParameterMapVector& descriptors, const std::vector<int>& group,
                          const ParameterMap& values) {
    if (group.size() == 1) return group[0];
    std::string bind;
    get_param("bind", descriptors[group[0]], bind);
    const auto value = values.find(bind);
    std::string current;
    if (value != values.end())
        if (const ParameterMap* m = std::any_cast<ParameterMap>(&value->second))
            get_param("__descriptor_name__", *m, current);
    for (int index : group) {
        const ParameterMap& d = descriptors[index];
        std::string type;
        get_param("type", d, type);
        if (parameterIsMapType(type)) {
            std::string name;
            if (get_param("__descriptor_name__", d, name) && name == current) return index;
        } else if (value != values.end()) {
            const auto def = d.find("default");
            if (def != d.end() && def->second.type() == value->second.type()) return index;
        }
    }
    return group[0];
}

void getActiveDescriptorIDs(const ParameterMapVector& descriptors, const std::vector<std::vector<int>>& groups,
                            const ParameterMap& values, std::vector<int>& active) {
    active.clear();
    for (const auto& group : groups) active.push_back(getActiveDescriptorID(descriptors, group, values));
}

void getDescriptorChoices(const ParameterMap& descriptor, std::vector<std::pair<std::wstring, std::string>>& choices) {
    const auto it = descriptor.find("choices");
    if (it == descriptor.end()) return;
    // Wide labels are copied as they are and narrow labels are read as UTF-8; any other type, or a
    // missing key, leaves choices as it was.
    if (const auto* wide = std::any_cast<std::vector<std::pair<std::wstring, std::string>>>(&it->second)) {
        choices = *wide;
    } else if (const auto* narrow = std::any_cast<std::vector<std::pair<std::string, std::string>>>(&it->second)) {
        choices.clear();
        for (const auto& c : *narrow) {
            std::wstring label;
            UTF8ToStdString(c.first, label);
            choices.emplace_back(label, c.second);
        }
    }
}

// A wxSize is tried first, then a vec2<int>; (-1, -1) stays when neither read sets v.
nk::math::vec2<int> getDescriptorSize(const ParameterMap& descriptor) {
    wxSize size;
    if (get_param("size", descriptor, size)) return nk::math::vec2<int>(size.GetWidth(), size.GetHeight());
    nk::math::vec2<int> v(-1, -1);
    get_param("size", descriptor, v);
    return v;
}

void generateMultimapPostfixes(const ParameterMap& first, const ParameterMap& second, bool numbered,
                               std::vector<std::string>& postfixes) {
    // The first postfix is always empty; numbered adds " 1" up to the larger map size, so sizes 2
    // and 3 give "", " 1", " 2", " 3".
    postfixes.assign(1, std::string());
    if (!numbered) return;
    const std::size_t n = std::max(first.size(), second.size());
    for (std::size_t i = 1; i <= n; ++i) postfixes.push_back(" " + std::to_string(i));
}

// The bind doubles as "__tag__"; values[bind] is overwritten with the default even when already
// set, and the descriptor is appended even if its bind is already listed.
void addDescriptorAndParam(std::vector<ParameterMap>& descriptors, ParameterMap& values, const std::wstring& name,
                           const std::string& bind, const std::string& type, const std::wstring& unit,
                           const std::wstring& format, const std::any& defaultValue) {
    ParameterMap d;
    d["name"] = name;
    d["bind"] = bind;
    d["__tag__"] = bind;
    d["type"] = type;
    d["unit"] = unit;
    d["format"] = format;
    d["default"] = defaultValue;
    descriptors.push_back(d);
    values[bind] = defaultValue;
}

}  // namespace nk
