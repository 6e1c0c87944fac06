// The presets shipped in resources/presets: each loads as a project, has its
// picture beside it for the browser, and names only textures the build
// generates and styles the host installs.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/LayerStack.h"

namespace fs = std::filesystem;
using inkwave::Layer;
using inkwave::LayerStack;

namespace {

std::string text(const Layer& layer, const char* key)
{
    auto it = layer.m_parameters.find(key);
    // The pointer form of any_cast gives null when the value is not a std::string, so both a
    // missing key and a value of another type return an empty string.
    const std::string* value = it == layer.m_parameters.end() ? nullptr : std::any_cast<std::string>(&it->second);
    return value ? *value : std::string();
}

std::vector<fs::path> shippedPresets()
{
    std::vector<fs::path> presets;
    // Only the top level of the presets folder is listed, and only files ending in .ikw are kept.
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(INKWAVE_SOURCE_DIR) / "resources" / "presets"))
        if (e.path().extension() == ".ikw") presets.push_back(e.path());
    return presets;
}

}  // namespace

TEST(ShippedPresets, TheDefaultIsAmongThem)
{
    EXPECT_TRUE(fs::exists(fs::path(INKWAVE_SOURCE_DIR) / "resources" / "presets" / "Pencil 1.ikw"));
}

TEST(ShippedPresets, LoadWithTheirPicturesTexturesAndStyles)
{
    const fs::path images = fs::path(INKWAVE_BINARY_DIR) / "extension" / "Images";
    const fs::path styles = fs::path(INKWAVE_SOURCE_DIR) / "standin" / "sketchup" / "Styles";
    const std::vector<fs::path> presets = shippedPresets();
    ASSERT_GE(presets.size(), 4u);
    for (const fs::path& preset : presets) {
        SCOPED_TRACE(preset.filename().string());
        // The browser's picture is the preset's path with .png in place of .ikw.
        EXPECT_TRUE(fs::exists(fs::path(preset).replace_extension(".png")));
        std::ifstream in(preset, std::ios::binary);
        LayerStack stack;
        ASSERT_TRUE(stack.load(in));
        ASSERT_FALSE(stack.m_layers.empty());
        for (const std::shared_ptr<Layer>& layer : stack.m_layers) {
            SCOPED_TRACE(layer->m_iType);
            // A layer that affects only the previous one must have been loaded under a parent.
            if (layer->affectPreviousOnly()) {
                EXPECT_FALSE(layer->m_parent.expired());
            }
            // For type 11, file_name must name a file under the build's extension Images folder.
            if (layer->m_iType == 11) {
                EXPECT_TRUE(fs::exists(images / text(*layer, "file_name")));
            }
            if (layer->m_iType == 14) {
                const std::string style = text(*layer, "default_style");
                // The check must stop here when the style is empty, because substr(1) on an empty
                // string throws out_of_range. The first character is dropped before the style is
                // joined to the Styles folder.
                ASSERT_FALSE(style.empty());
                EXPECT_TRUE(fs::exists(styles / style.substr(1)));
            }
        }
    }
}
