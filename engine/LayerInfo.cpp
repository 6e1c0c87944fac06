/*
 * Keeps a static table from layer type code to category, display name and description. init
 * registers code 0 as "None", then each kEntries row, by constructing temporaries whose
 * constructor stores a copy of itself in m_layersInfo. get looks a code up and returns the shared
 * empty entry for any code that was not registered.
 */
#include "engine/LayerInfo.h"

#include <wx/intl.h>
#include <wx/string.h>
#include <wx/translation.h>

namespace inkwave {

// Keyed by type code; registering a code again replaces its entry.
std::map<int, LayerInfo> LayerInfo::m_layersInfo;
// Category 0 and empty strings: what get returns for unknown codes.
const LayerInfo LayerInfo::m_emptyLayerInfo;

namespace {

std::string translated(const char* text) {
    return std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str());
}

struct Entry {
    int type;
    LayerCategory category;
    const char* name;
    const char* description;
};

// Codes 1 to 21, each with its category. Names and descriptions are untranslated here and go
// through translated in init; "\n" breaks a description onto a second line.
const Entry kEntries[] = {
    {1, LayerCategory::Filter, "Hue, saturation, value", "Apply HSV filter"},
    {2, LayerCategory::Filter, "Brightness, contrast", "Adjust brightness and contrast"},
    {3, LayerCategory::Filter, "Gamma, exposure", "Adjust gamma correction and\nexposure"},
    {4, LayerCategory::Filter, "Depth of field", "Apply depth of field effect"},
    {5, LayerCategory::Filter, "Blur", "Apply blur effect"},
    {6, LayerCategory::Filter, "Radial blur", "Apply radial blur effect"},
    {7, LayerCategory::Filter, "Bloom", "Apply bloom effect"},
    {8, LayerCategory::Filter, "Vignette", "Apply vignette effect"},
    {9, LayerCategory::Filter, "Artistic paint", "Apply an artistic paint effect"},
    {10, LayerCategory::Filter, "Fog", "Apply fog effect"},
    {11, LayerCategory::Image, "Image from file", "Load image from file and\nblend it"},
    {12, LayerCategory::Image, "Image from scene", "Get the image from a scene and\nblend it"},
    {13, LayerCategory::Image, "Image from scene transition",
     "Generate a transition between scenes and\nblend it"},
    {14, LayerCategory::Image, "Style", "Apply a style to current scene and blend it"},
    {15, LayerCategory::Image, "Color", "Generate a constant color image and blend it"},
    {16, LayerCategory::Mask, "Radial mask", "Generate a radial mask and apply to image"},
    {17, LayerCategory::Mask, "Linear mask", "Generate a linear mask and apply to image"},
    {18, LayerCategory::Mask, "Image mask", "Generate a mask from an image and\napply to image"},
    {19, LayerCategory::Mask, "Depth mask", "Generate a depth mask and apply to image"},
    {20, LayerCategory::Image, "Umbrafold", "Generate an image with\nUmbrafold plugin"},
    {21, LayerCategory::Filter, "Color temperature, tint", "Adjust color temperature and\ntint"},
};

}  // namespace

LayerInfo::LayerInfo() : m_iCategory(0) {}

LayerInfo::LayerInfo(int type, int category, const std::string& name, const std::string& description)
    : m_iCategory(category), m_name(name), m_description(description) {
    // A copy goes into the map; the object constructed in init is a temporary that dies right
    // after.
    m_layersInfo[type] = *this;
}

void LayerInfo::init() {
    // Code 0 is registered with the raw "None" strings, not translated.
    LayerInfo(0, 0, "None", "None");
    for (const Entry& e : kEntries)
        LayerInfo(e.type, static_cast<int>(e.category), translated(e.name), translated(e.description));
}

const LayerInfo& LayerInfo::get(int type) {
    auto it = m_layersInfo.find(type);
    // The reference points into the map or at the static empty entry, and later registrations do
    // not move map nodes.
    return it == m_layersInfo.end() ? m_emptyLayerInfo : it->second;
}

}  // namespace inkwave
