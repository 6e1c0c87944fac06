/*
 * Tests the Layer base class through the test layer types. Most of the file covers processCached
 * and its cache. A layer runs only when it holds no finished result, stores a separate copy of
 * each ProcessDone result, and otherwise hands back a copy of the cache; a mask runs only while
 * its parent is alive. Other tests cover names, visibility, descriptors and defaults, sizes
 * relative to the image, child lists with their weak parent links, and the conversion of
 * parameters for saving and loading.
 */
#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <memory>
#include <string>

#include "TestLayers.h"
#include "engine/LayerInfo.h"
#include "foundation/Vec.h"
#include "foundation/sml.h"

using namespace inkwave;
using namespace inkwave::testing_layers;

namespace {

// Every byte is set to value, so a test can tell whether a layer wrote to the image.
std::shared_ptr<Image> imageOf(int w, int h, unsigned char value) {
    auto image = std::make_shared<Image>(w, h, 3);
    std::fill(image->m_pData, image->m_pData + w * h * 3, value);
    return image;
}

}  // namespace

// Without a parent the mask returns ProcessDone without running: the image pointer, its pixels and
// the step counter of -5 all stay unchanged.
TEST(LayerCache, AMaskWithoutLiveParentDoesNothing) {
    auto mask = std::make_shared<TestMask>(1, kMask);
    auto image = imageOf(2, 2, 7);
    const Image* before = image.get();
    int steps = -5;
    EXPECT_EQ(mask->processCached(image, 0, steps), ProcessDone);
    EXPECT_EQ(image.get(), before);
    EXPECT_EQ(image->m_pData[0], 7);
    EXPECT_EQ(steps, -5);
    EXPECT_EQ(mask->calls, 0);

    {
        auto parent = std::make_shared<TestImage>(2, kImage);
        parent->addChild(mask);
        EXPECT_EQ(mask->processCached(image, 0, steps), ProcessDone);
        EXPECT_EQ(mask->calls, 1);
    }
    // The parent is gone: the mask is inert again.
    mask->clearCache();
    EXPECT_EQ(mask->processCached(image, 0, steps), ProcessDone);
    EXPECT_EQ(mask->calls, 1);
}

// The first run keeps a separate copy of its result.
TEST(LayerCache, ACachedResultIsHandedBackAsACopyWithoutRunning) {
    auto layer = std::make_shared<TestFilter>(1, kFilter);
    layer->steps = 4;
    auto image = imageOf(2, 2, 7);
    int steps = 0;
    ASSERT_EQ(layer->processCached(image, 0, steps), ProcessDone);
    EXPECT_EQ(steps, 1);  // the base two-argument form reports one step
    ASSERT_TRUE(layer->m_cache);
    EXPECT_NE(layer->m_cache.get(), image.get());

    auto next = imageOf(2, 2, 1);
    steps = 0;
    // The second call neither runs again nor uses its input. It replaces next with a distinct copy
    // of the cache, whose first byte is 42, and sets steps to the layer's 4.
    EXPECT_EQ(layer->processCached(next, 1, steps), ProcessDone);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(next->m_pData[0], 42);
    EXPECT_NE(next.get(), layer->m_cache.get());

    // Blend-only: the cached picture is the input of a new run.
    layer->m_bBlendOnly = true;
    layer->mark = 50;
    // The blend-only run clears the flag and caches its new result, whose first byte is 50.
    EXPECT_EQ(layer->processCached(next, 0, steps), ProcessDone);
    EXPECT_EQ(layer->calls, 2);
    EXPECT_FALSE(layer->m_bBlendOnly);
    EXPECT_EQ(layer->m_cache->m_pData[0], 50);
}

// ProcessNotFinished and ProcessError leave no cache, and the error stores "failed" in m_error.
// Once a done result is cached, clearCache forces the fourth run.
TEST(LayerCache, OnlyDoneResultsAreCached) {
    auto layer = std::make_shared<TestFilter>(1, kFilter);
    auto image = imageOf(2, 2, 7);
    int steps = 0;
    layer->result = ProcessNotFinished;
    EXPECT_EQ(layer->processCached(image, 0, steps), ProcessNotFinished);
    EXPECT_FALSE(layer->m_cache);
    layer->result = ProcessError;
    EXPECT_EQ(layer->processCached(image, 1, steps), ProcessError);
    EXPECT_FALSE(layer->m_cache);
    EXPECT_EQ(layer->m_error, "failed");
    layer->result = ProcessDone;
    layer->processCached(image, 2, steps);
    ASSERT_TRUE(layer->m_cache);
    layer->clearCache();
    EXPECT_FALSE(layer->m_cache);
    layer->processCached(image, 0, steps);
    EXPECT_EQ(layer->calls, 4);

    std::shared_ptr<Image> copy;
    // getCache hands out a distinct copy.
    EXPECT_TRUE(layer->getCache(copy));
    EXPECT_NE(copy.get(), layer->m_cache.get());
    std::shared_ptr<Image> empty = std::make_shared<Image>();
    // After setCache with a default-constructed Image, the cache still reports isOk. Once the
    // cache is cleared, getCache returns false and leaves its out pointer null.
    layer->setCache(empty);
    EXPECT_TRUE(layer->m_cache && layer->m_cache->isOk());
    layer->clearCache();
    std::shared_ptr<Image> untouched;
    EXPECT_FALSE(layer->getCache(untouched));
    EXPECT_FALSE(untouched);
}

TEST(Layer, NameVisibleAndDescriptors) {
    LayerInfo::init();
    TestFilter layer(3, 5);
    // With no name set, getName gives "Blur" for type 5. A wide-string name comes back UTF-8
    // encoded, and an empty name under type 30 stays empty.
    EXPECT_EQ(layer.getName(), "Blur");
    layer.m_parameters["name"] = std::wstring(L"Mine \u00e9");
    EXPECT_EQ(layer.getName(), "Mine \xc3\xa9");
    layer.m_iType = 30;
    layer.m_parameters["name"] = std::string();
    EXPECT_EQ(layer.getName(), "");

    // A missing key means visible, and an int 0 hides the layer, but the string "no" does not.
    EXPECT_TRUE(layer.visible());
    layer.m_parameters.erase("visible");
    EXPECT_TRUE(layer.visible());
    layer.m_parameters["visible"] = 0;
    EXPECT_FALSE(layer.visible());
    layer.m_parameters["visible"] = std::string("no");
    EXPECT_TRUE(layer.visible());

    // The base descriptors bind name, then visible, and the name field has the size (60, -1).
    const auto& base = layer.Layer::getParameterDescriptors();
    ASSERT_EQ(base.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(base[0].at("bind")), "name");
    EXPECT_EQ(std::any_cast<std::string>(base[1].at("bind")), "visible");
    EXPECT_EQ(std::any_cast<nk::math::vec2<int>>(base[0].at("size")), nk::math::vec2<int>(60, -1));
}

// A new filter's map holds exactly the defaults of its three descriptors. Both filters return the
// same descriptor object, so descriptors are shared across instances. Frame time, style and custom
// width all start at -1.
TEST(LayerFilter, NewFilterHoldsTheDefaultsOfItsThreeDescriptors) {
    TestFilter first(1, kFilter), second(2, kFilter);
    EXPECT_EQ(std::any_cast<bool>(first.m_parameters.at("affect_previous_only")), false);
    EXPECT_EQ(std::any_cast<bool>(first.m_parameters.at("visible")), true);
    EXPECT_EQ(std::any_cast<std::string>(first.m_parameters.at("name")), "");
    EXPECT_EQ(first.m_parameters.size(), 3u);
    EXPECT_FALSE(first.affectPreviousOnly());
    first.m_parameters["affect_previous_only"] = true;
    EXPECT_TRUE(first.affectPreviousOnly());
    EXPECT_EQ(&first.getParameterDescriptors(), &second.getParameterDescriptors());
    EXPECT_EQ(second.getParameterDescriptors().size(), 3u);
    EXPECT_EQ(first.m_fFrameTime, -1.0f);
    EXPECT_EQ(first.m_iStyle, -1);
    EXPECT_EQ(first.m_iCustomWidth, -1);
}

// The value counts thousandths of the larger side. For example, 5 on a width of 1920 gives 9.6,
// which the int form rounds to 10. On 100x60, 25 gives 2.5, which rounds down to 2, and 26 gives
// 2.6, which rounds to 3.
TEST(Layer, RelativeDimensionsCountThousandthsOfTheLargerSide) {
    auto hd = std::make_shared<Image>(1920, 1080, 3);
    auto small = std::make_shared<Image>(100, 60, 3);
    ParameterMap p;
    p["size"] = 5;
    EXPECT_NEAR(Layer::getRelativeDimension("size", p, hd, 0.0f), 9.6f, 1e-4);
    EXPECT_EQ(Layer::getRelativeDimension("size", p, hd, 0), 10);
    p["size"] = 25.0f;
    EXPECT_FLOAT_EQ(Layer::getRelativeDimension("size", p, small, 0.0f), 2.5f);
    EXPECT_EQ(Layer::getRelativeDimension("size", p, small, 0), 2);  // an exact half rounds down
    p["size"] = 26;
    EXPECT_EQ(Layer::getRelativeDimension("size", p, small, 0), 3);
    // The double 5.9 gives the same 9.6 as 5, so it is truncated before scaling.
    p["size"] = 5.9;
    EXPECT_NEAR(Layer::getRelativeDimension("size", p, hd, 0.0f), 9.6f, 1e-4);
    // A string or missing value uses the default instead, so 10 scaled by 100 gives 1.
    p["size"] = std::string("9");
    EXPECT_FLOAT_EQ(Layer::getRelativeDimension("size", p, small, 10.0f), 1.0f);
    EXPECT_EQ(Layer::getRelativeDimension("missing", p, small, 10), 1);
    // Sizes from a project file can be anything: huge ones stay inside int.
    p["size"] = std::numeric_limits<int>::max();
    EXPECT_EQ(Layer::getRelativeDimension("size", p, hd, 0), std::numeric_limits<int>::max());
    p["size"] = std::numeric_limits<int>::min();
    EXPECT_EQ(Layer::getRelativeDimension("size", p, hd, 0), std::numeric_limits<int>::min());
}

TEST(Layer, ChildrenMoveWithinTheirListAndKnowTheirParent) {
    auto parent = std::make_shared<TestImage>(1, kImage);
    auto a = std::make_shared<TestMask>(2, kMask), b = std::make_shared<TestMask>(3, kMask);
    auto stranger = std::make_shared<TestMask>(4, kMask);
    parent->addChild(a);
    parent->addChild(b);
    // addChild ignores null and sets the parent link of each real child.
    parent->addChild(nullptr);
    ASSERT_EQ(parent->m_children.size(), 2u);
    EXPECT_EQ(a->m_parent.lock(), parent);
    // The first child cannot move up, the last cannot move down, and a layer not in the list
    // cannot move at all.
    EXPECT_FALSE(parent->moveChildUp(a));
    EXPECT_FALSE(parent->moveChildDown(b));
    EXPECT_FALSE(parent->moveChildUp(stranger));
    EXPECT_TRUE(parent->moveChildDown(a));
    EXPECT_EQ(parent->m_children[1], a);
    EXPECT_TRUE(parent->moveChildUp(a));
    EXPECT_EQ(parent->m_children[0], a);

    auto other = std::make_shared<TestImage>(5, kImage);
    other->addChild(stranger);
    // Removing another parent's child leaves that child and its link alone, while removing a real
    // child expires its parent link.
    parent->removeChild(stranger);
    EXPECT_EQ(stranger->m_parent.lock(), other);
    EXPECT_EQ(parent->m_children.size(), 2u);
    parent->removeChild(a);
    EXPECT_EQ(parent->m_children.size(), 1u);
    EXPECT_TRUE(a->m_parent.expired());
}

TEST(Layer, StoredFormsOfWideTextAndColours) {
    ParameterMap p;
    p["colour"] = nk::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f);
    p["label"] = std::wstring(L"\u00fc");
    p["count"] = 3;
    // On save, a vec4 colour becomes a 4x1 sml float matrix with the same components, and a wide
    // string becomes UTF-8 std::string. On load, the matrix turns back into a vec4, while the
    // string and the int stay as they are.
    Layer::convertParametersToSave(p);
    const auto stored = std::any_cast<sml::mat<float, 4, 1>>(p.at("colour"));
    EXPECT_EQ(stored[0], 0.1f);
    EXPECT_EQ(stored[3], 0.4f);
    EXPECT_EQ(std::any_cast<std::string>(p.at("label")), "\xc3\xbc");
    Layer::convertLoadedParameters(p);
    EXPECT_EQ(std::any_cast<nk::math::vec4<float>>(p.at("colour")), nk::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(std::any_cast<std::string>(p.at("label")), "\xc3\xbc");
    EXPECT_EQ(std::any_cast<int>(p.at("count")), 3);
}
