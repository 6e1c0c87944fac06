/*
 * Checks that LayerStack turns each type code from 1 to 21 into a layer of the class its LayerInfo
 * category names, that a stack holding one layer of every type saves and loads back unchanged, and
 * that each shipped preset file settles after one load and save. The first test builds loose
 * layers with createLayer; the other two fill stacks with appendLayer or load and compare the save
 * streams as text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/LayerFilter.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "layers/images/LayerImage.h"
#include "layers/masks/LayerMask.h"

using namespace inkwave;

// The built-in classes, not the engine's test layers.
TEST(LayerFactory, EveryTypeCodeBuildsItsClassWithItsDefaults) {
    // The loop reads names and categories from LayerInfo::get, so the catalogue is filled before
    // the first lookup.
    LayerInfo::init();
    LayerStack stack;
    for (int code = 1; code <= 21; ++code) {
        SCOPED_TRACE(code);
        // createLayer builds a layer with id 7 without adding it to the stack, which is why
        // m_layers is still empty at the end.
        std::shared_ptr<Layer> layer = stack.createLayer(code, 7);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->m_iType, code);
        EXPECT_EQ(layer->m_iID, 7);
        EXPECT_TRUE(layer->visible());
        EXPECT_EQ(layer->getName(), LayerInfo::get(code).m_name);
        const int category = LayerInfo::get(code).m_iCategory;
        // The category picks the expected class and flags, for example code 3 is a filter, 11 an
        // image and 16 a mask.
        if (category == static_cast<int>(LayerCategory::Filter)) {
            EXPECT_TRUE(std::dynamic_pointer_cast<LayerFilter>(layer));
            EXPECT_FALSE(layer->canHaveChildren());
        } else if (category == static_cast<int>(LayerCategory::Image)) {
            EXPECT_TRUE(std::dynamic_pointer_cast<LayerImage>(layer));
            EXPECT_TRUE(layer->canHaveChildren());
            EXPECT_FALSE(layer->affectPreviousOnly());
        } else {
            // Any code that is neither filter nor image must be a mask, so a code with a fourth
            // category fails here.
            EXPECT_EQ(category, static_cast<int>(LayerCategory::Mask));
            EXPECT_TRUE(std::dynamic_pointer_cast<LayerMask>(layer));
            EXPECT_TRUE(layer->isMask());
            EXPECT_TRUE(layer->affectPreviousOnly());
        }
    }
    EXPECT_TRUE(stack.m_layers.empty());
}

TEST(LayerFactory, AProjectOfEveryLayerTypeSavesAndLoadsUnchanged) {
    LayerStack stack;
    for (int code = 1; code <= 21; ++code) ASSERT_TRUE(stack.appendLayer(code)) << code;
    std::ostringstream out;
    ASSERT_NO_THROW(stack.save(out));

    LayerStack loaded;
    std::istringstream in(out.str());
    ASSERT_TRUE(loaded.load(in));
    ASSERT_EQ(loaded.m_layers.size(), 21u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(loaded.m_layers[i]->m_iID, stack.m_layers[i]->m_iID);
        EXPECT_EQ(loaded.m_layers[i]->m_iType, stack.m_layers[i]->m_iType);
        // Parents are compared only as set or unset, since each weak pointer refers to a layer of
        // its own stack.
        EXPECT_EQ(loaded.m_layers[i]->m_parent.expired(), stack.m_layers[i]->m_parent.expired());
    }
    std::ostringstream again;
    loaded.save(again);
    // A byte-for-byte match means load restores every field that save writes, in the same order.
    EXPECT_EQ(again.str(), out.str());
}

// Presets made before a layer gained a parameter come back with its default,
// so the check is that a loaded preset saves and loads again to itself.
TEST(LayerFactory, EveryShippedPresetLoadsAndSavesStably) {
    const std::filesystem::path folder = std::filesystem::path(INKWAVE_SOURCE_DIR) / "resources" / "presets";
    int presets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".ikw") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        // The whole file is read into a string so that load reads from a string stream, as in the
        // round trip above.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LayerStack stack;
        std::istringstream in(bytes);
        ASSERT_TRUE(stack.load(in));
        EXPECT_FALSE(stack.m_layers.empty());
        std::ostringstream out;
        stack.save(out);
        LayerStack again;
        std::istringstream reread(out.str());
        ASSERT_TRUE(again.load(reread));
        std::ostringstream twice;
        again.save(twice);
        // The first and second saves are compared rather than the file itself, because a preset
        // missing a newer parameter gains its default on the first load.
        EXPECT_EQ(twice.str(), out.str());
        EXPECT_EQ(again.m_layers.size(), stack.m_layers.size());
        ++presets;
    }
    // Fails if the folder holds no .ikw file, so a wrong path cannot pass with zero checks.
    EXPECT_GT(presets, 0);
}
