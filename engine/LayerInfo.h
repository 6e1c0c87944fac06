#pragma once

#include <map>
#include <string>

namespace inkwave {

#pragma push_macro("None")
#undef None
enum class LayerCategory : int {
    None = 0,
    Filter = 1,
    Image = 2,
    Mask = 3,
};
#pragma pop_macro("None")

// Catalogue entry of one layer type code: category, display name and
// description in the user's language. Built once at start-up, after the
// message catalogs are loaded.
class LayerInfo {
public:
    LayerInfo();
    // Registers a copy of the entry under type, replacing an earlier one.
    LayerInfo(int type, int category, const std::string& name, const std::string& description);

    // Registers the entries of every type code, translated.
    static void init();
    // The entry of a type code, or the empty entry for an unknown code.
    static const LayerInfo& get(int type);

    int m_iCategory;
    std::string m_name;
    std::string m_description;

    static std::map<int, LayerInfo> m_layersInfo;
    static const LayerInfo m_emptyLayerInfo;
};

}  // namespace inkwave
