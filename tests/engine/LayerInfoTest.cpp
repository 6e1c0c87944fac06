/*
 * Checks the LayerInfo catalogue: names and descriptions of known codes, empty entries for unknown
 * codes, the split of codes 1 to 21 into filters, images and masks, and that building an entry
 * registers it under its code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/LayerInfo.h"

using namespace inkwave;

TEST(LayerInfo, CatalogueNamesEveryTypeCode) {
    LayerInfo::init();
    EXPECT_EQ(LayerInfo::get(0).m_name, "None");
    EXPECT_EQ(LayerInfo::get(3).m_description, "Adjust gamma correction and\nexposure");
    EXPECT_EQ(LayerInfo::get(21).m_name, "Color temperature, tint");
    // Codes outside the catalogue, above and below it, give an entry with category 0 and empty
    // texts.
    for (int unknown : {22, -1}) {
        EXPECT_EQ(LayerInfo::get(unknown).m_iCategory, 0);
        EXPECT_TRUE(LayerInfo::get(unknown).m_name.empty());
        EXPECT_TRUE(LayerInfo::get(unknown).m_description.empty());
    }
    std::vector<int> filters, images, masks;
    for (int code = 1; code <= 21; ++code) {
        const LayerInfo& info = LayerInfo::get(code);
        EXPECT_FALSE(info.m_name.empty()) << code;
        if (info.m_iCategory == static_cast<int>(LayerCategory::Filter)) filters.push_back(code);
        if (info.m_iCategory == static_cast<int>(LayerCategory::Image)) images.push_back(code);
        if (info.m_iCategory == static_cast<int>(LayerCategory::Mask)) masks.push_back(code);
    }
    EXPECT_EQ(filters, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21}));
    EXPECT_EQ(images, (std::vector<int>{11, 12, 13, 14, 15, 20}));
    EXPECT_EQ(masks, (std::vector<int>{16, 17, 18, 19}));
}

TEST(LayerInfo, ConstructingAnEntryReplacesTheRegisteredOne) {
    // The unnamed temporary registers itself under code 40 in m_layersInfo, and the second
    // construction replaces it.
    LayerInfo(40, 2, "Test", "Line");
    EXPECT_EQ(LayerInfo::get(40).m_name, "Test");
    LayerInfo(40, 3, "Other", "");
    EXPECT_EQ(LayerInfo::get(40).m_iCategory, 3);
    // Code 40 is removed so the test entry does not stay in the shared catalogue for later tests.
    LayerInfo::m_layersInfo.erase(40);
}
