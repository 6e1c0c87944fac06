/*
 * Non-template readers and writers for ParameterMap: the mutable nested-map lookup, text reads
 * that accept either string width, text-literal stores, the key test and the float shortcut.
 */
#include "foundation/ParameterMap.h"

#include "foundation/TextConversion.h"

namespace nk {

bool get_param(const std::string& key, ParameterMap& map, ParameterMap*& out) {
    const auto it = map.find(key);
    if (it == map.end()) return false;
    // A pointer into the map itself, so callers can edit the nested map in place; out is untouched
    // on failure.
    ParameterMap* p = std::any_cast<ParameterMap>(&it->second);
    if (!p) return false;
    out = p;
    return true;
}

bool get_param(const std::string& key, const ParameterMap& map, std::string& out) {
    const auto it = map.find(key);
    if (it == map.end()) return false;
    if (const std::string* s = std::any_cast<std::string>(&it->second)) {
        out = *s;
        return true;
    }
    // The other string width is accepted too, so text stored either way reads under both output
    // types.
    if (const std::wstring* w = std::any_cast<std::wstring>(&it->second)) {
        WStringToUTF8(*w, out);
        return true;
    }
    return false;
}

bool get_param(const std::string& key, const ParameterMap& map, std::wstring& out) {
    const auto it = map.find(key);
    if (it == map.end()) return false;
    if (const std::wstring* w = std::any_cast<std::wstring>(&it->second)) {
        out = *w;
        return true;
    }
    if (const std::string* s = std::any_cast<std::string>(&it->second)) {
        UTF8ToStdString(*s, out);
        return true;
    }
    return false;
}

void set_param(const std::string& key, ParameterMap& map, const char* value) {
    // A null pointer stores empty text rather than failing.
    map[key] = std::string(value ? value : "");
}

void set_param(const std::string& key, ParameterMap& map, const wchar_t* value) {
    map[key] = std::wstring(value ? value : L"");
}

bool has_param(const std::string& key, const ParameterMap& map) { return map.find(key) != map.end(); }

float fparam(const std::string& key, const ParameterMap& map) {
    float v = 0.0f;
    const auto it = map.find(key);
    // A stored 0 and a missing or non-numeric value all give 0; has_param tells only the missing
    // case apart.
    if (it == map.end()) return 0.0f;
    if (!get_param(it->second, v, std::integral_constant<bool, true>())) return 0.0f;
    return v;
}

}  // namespace nk
