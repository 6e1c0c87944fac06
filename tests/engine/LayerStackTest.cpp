/*
 * Tests LayerStack, which keeps its layers in one flat processing list plus an id map. In that
 * list, masks and filters with affect_previous_only sit as children directly after the image layer
 * they hang under. The fixture builds stacks through append, insert, move and erase calls, then
 * reads the list back through order(), where children carry a leading '+'. Many tests first give
 * every layer a cached result, then check which results an edit or move drops. Earlier layers keep
 * their results, while the changed layer and the layers after it lose theirs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestLayers.h"
#include "engine/LayerStack.h"

using namespace inkwave;
using namespace inkwave::testing_layers;

namespace {

// Each test gets a fresh fixture; testLayers is declared before stack, so it is constructed before
// the stack and destroyed after it.
class LayerStackTest : public ::testing::Test {
protected:
    UseTestLayers testLayers;
    LayerStack stack;

    // Processing order as ids, children marked with a leading '+'.
    std::string order() const {
        std::string out;
        for (const auto& layer : stack.m_layers) {
            if (!out.empty()) out += " ";
            // A live weak parent link is what marks a child, so a mask whose parent was erased
            // prints as a root.
            if (!layer->m_parent.expired()) out += "+";
            out += std::to_string(layer->m_iID);
        }
        return out;
    }
    std::vector<int> childrenOf(int id) const {
        std::vector<int> ids;
        // The lookup result is dereferenced unchecked, so callers must pass an id that exists.
        for (const auto& c : stack.getLayerByID(id)->m_children) ids.push_back(c->m_iID);
        return ids;
    }
    // Gives every root a cached result, so that tests can see which were dropped.
    void fillCaches() {
        for (const auto& layer : stack.m_layers) {
            // A 1x1 three-channel image is enough, since the tests only check whether m_cache is
            // set and never read its pixels.
            auto image = std::make_shared<Image>(1, 1, 3);
            layer->setCache(image);
        }
    }
    bool cached(int id) const { return static_cast<bool>(stack.getLayerByID(id)->m_cache); }
};

}  // namespace

// None of these codes is known to the factory: createLayer returns null for each, and
// appendLayer(0) adds nothing. The next free id is still 0, so a failed create reserves no id.
TEST(LayerStackFactory, UnknownCodesMakeNoLayerAndConsumeNoId) {
    LayerStack stack;
    for (int code : {0, 22, -1, 1000}) EXPECT_FALSE(stack.createLayer(code, -1)) << code;
    EXPECT_FALSE(stack.appendLayer(0));
    EXPECT_TRUE(stack.m_layers.empty());
    EXPECT_EQ(stack.getUniqueLayerID(), 0);
}

// Three appends take ids 0, 1 and 2, and erasing 1 leaves a gap that becomes the next free id.
// Appending with the explicit id 7 leaves that gap open. createLayer then hands out 1 but, unlike
// appendLayer, does not add the layer, so the stack holds 0, 2 and 7.
TEST_F(LayerStackTest, UniqueIdsFillTheSmallestGap) {
    EXPECT_EQ(stack.getUniqueLayerID(), 0);
    for (int i = 0; i < 3; ++i) stack.appendLayer(kFilter);
    EXPECT_EQ(stack.getUniqueLayerID(), 3);
    stack.eraseLayer(1);
    EXPECT_EQ(stack.getUniqueLayerID(), 1);
    EXPECT_EQ(stack.appendLayer(kFilter, 7)->m_iID, 7);
    EXPECT_EQ(stack.getUniqueLayerID(), 1);
    EXPECT_EQ(stack.createLayer(kFilter, -1)->m_iID, 1);
    EXPECT_EQ(stack.m_layers.size(), 3u);  // the factory adds nothing
}

// A mask hangs under the closest image layer before it and skips past other roots, such as filter
// 3. A mask with no image layer before it stays a root, and an image layer never adopts masks
// placed before it. Children keep their insertion order, 2 then 4, and sit ahead of filter 3.
TEST_F(LayerStackTest, MasksHangUnderTheNearestImageLayerBeforeThem) {
    stack.appendLayer(kMask);   // 0: nothing above it, stays a root
    stack.appendLayer(kImage);  // 1: does not adopt the mask above
    EXPECT_EQ(order(), "0 1");
    stack.appendLayer(kMask);  // 2
    EXPECT_EQ(order(), "0 1 +2");
    stack.appendLayer(kFilter);  // 3: a root
    stack.appendLayer(kMask);    // 4: past the filter, still under 1
    EXPECT_EQ(order(), "0 1 +2 +4 3");
    EXPECT_EQ(childrenOf(1), (std::vector<int>{2, 4}));
}

// Inserting after layer 0 places the new filter after the whole block '0 +1'. A mask inserted
// after child 1 joins parent 0 as its second child. The unknown target 99 and the unknown code 0
// both insert nothing and consume no id, so 4 is next.
TEST_F(LayerStackTest, InsertingAfterAParentBlockKeepsTheBlockTogether) {
    stack.appendLayer(kImage);  // A = 0
    stack.appendLayer(kMask);   // a1 = 1
    stack.insertLayer(kFilter, 0);
    EXPECT_EQ(order(), "0 +1 2");
    stack.insertLayer(kMask, 1);
    EXPECT_EQ(order(), "0 +1 +3 2");
    EXPECT_EQ(childrenOf(0), (std::vector<int>{1, 3}));
    EXPECT_FALSE(stack.insertLayer(kFilter, 99));
    EXPECT_FALSE(stack.insertLayer(0, 0));
    EXPECT_EQ(stack.getUniqueLayerID(), 4);
}

// Root B moves past the whole block of A and its mask in one step, giving '2 0 +1', and moving it
// down jumps the block again. The first root cannot move up, and unknown ids fail in both
// directions.
TEST_F(LayerStackTest, RootsMovePastWholeParentBlocks) {
    stack.appendLayer(kImage);  // A = 0
    stack.appendLayer(kMask);   // a1 = 1
    stack.appendLayer(kImage);  // B = 2
    EXPECT_TRUE(stack.moveLayerUp(2));
    EXPECT_EQ(order(), "2 0 +1");
    EXPECT_FALSE(stack.moveLayerUp(2));
    EXPECT_TRUE(stack.moveLayerDown(2));
    EXPECT_EQ(order(), "0 +1 2");
    EXPECT_FALSE(stack.moveLayerUp(0));
    EXPECT_FALSE(stack.moveLayerUp(42));
    EXPECT_FALSE(stack.moveLayerDown(42));
}

// Image 1 is followed only by its own child, so moving it down reports success while the order
// stays the same. Its cache is dropped, but filter 0 before it keeps its own. Moving the last root
// down fails, yet its cache is dropped anyway, while layer 1 before it keeps its result.
TEST_F(LayerStackTest, MovingDownPastTheEndOrOnlyOwnChildren) {
    stack.appendLayer(kFilter);  // 0
    stack.appendLayer(kImage);   // 1
    stack.appendLayer(kMask);    // 2
    fillCaches();
    EXPECT_TRUE(stack.moveLayerDown(1));  // followed only by its own child
    EXPECT_EQ(order(), "0 1 +2");
    EXPECT_FALSE(cached(1));
    EXPECT_TRUE(cached(0));

    stack.appendLayer(kFilter);  // 3, last root
    fillCaches();
    EXPECT_FALSE(stack.moveLayerDown(3));
    EXPECT_FALSE(cached(3));  // the cache is dropped all the same
    EXPECT_TRUE(cached(1));
}

// A child moves only within its parent's child list. The first child cannot move up, and even that
// failed move drops the parent's cached result. Moving child 1 down swaps it with 2 both in the
// child list and in the processing order.
TEST_F(LayerStackTest, ChildrenMoveAmongTheirSiblings) {
    stack.appendLayer(kImage);  // 0
    stack.appendLayer(kMask);   // 1
    stack.appendLayer(kMask);   // 2
    fillCaches();
    EXPECT_FALSE(stack.moveLayerUp(1));
    EXPECT_EQ(order(), "0 +1 +2");
    EXPECT_FALSE(cached(0));  // the parent's result is dropped even when nothing moves
    EXPECT_TRUE(stack.moveLayerDown(1));
    EXPECT_EQ(order(), "0 +2 +1");
    EXPECT_FALSE(stack.moveLayerDown(1));
    EXPECT_TRUE(stack.moveLayerUp(1));
    EXPECT_EQ(order(), "0 +1 +2");
}

// Erasing image 0 destroys it, and the weak pointer shows that, while mask 1 is left as a root.
TEST_F(LayerStackTest, ErasingAParentLeavesItsMaskInertUntilTheNextRepair) {
    stack.appendLayer(kImage);   // A = 0
    stack.appendLayer(kMask);    // a1 = 1
    stack.appendLayer(kFilter);  // F = 2
    std::weak_ptr<Layer> gone = stack.getLayerByID(0);
    stack.eraseLayer(0);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(order(), "1 2");
    auto image = std::make_shared<Image>(1, 1, 3);
    image->m_pData[0] = 3;
    int steps = 0;
    // The orphaned mask reports ProcessDone and leaves the pixel value 3 untouched.
    EXPECT_EQ(stack.getLayerByID(1)->processCached(image, 0, steps), ProcessDone);
    EXPECT_EQ(image->m_pData[0], 3);
    // fixHierarchy returns false and changes nothing, because no image layer precedes mask 1.
    // Erasing the unknown id 99 is a no-op.
    EXPECT_FALSE(stack.fixHierarchy());
    EXPECT_EQ(order(), "1 2");
    stack.eraseLayer(99);
    EXPECT_EQ(order(), "1 2");
}

// Erasing the first of two masks keeps the other as the only child of 0, and id 1 no longer
// resolves.
TEST_F(LayerStackTest, ErasingAChildRepairsTheHierarchy) {
    stack.appendLayer(kImage);  // 0
    stack.appendLayer(kMask);   // 1
    stack.appendLayer(kMask);   // 2
    stack.eraseLayer(1);
    EXPECT_EQ(order(), "0 +2");
    EXPECT_EQ(childrenOf(0), (std::vector<int>{2}));
    EXPECT_FALSE(stack.getLayerByID(1));
}

// fixHierarchy returns whether it regrouped anything. With the flag set it makes filter 2 a child
// of image 0 after mask 1; with the flag cleared it makes it a root again. A third call with
// nothing left to change returns false.
TEST_F(LayerStackTest, AffectPreviousOnlyAttachesAndDetachesAFilter) {
    stack.appendLayer(kImage);   // 0
    stack.appendLayer(kMask);    // 1
    stack.appendLayer(kFilter);  // 2
    stack.appendLayer(kFilter);  // 3
    ParameterMap p = stack.getLayerByID(2)->getParameters();
    p["affect_previous_only"] = true;
    stack.setLayerParameters(2, p);
    EXPECT_TRUE(stack.fixHierarchy());
    EXPECT_EQ(order(), "0 +1 +2 3");
    p["affect_previous_only"] = false;
    stack.setLayerParameters(2, p);
    EXPECT_TRUE(stack.fixHierarchy());
    EXPECT_EQ(order(), "0 +1 2 3");
    EXPECT_FALSE(stack.fixHierarchy());
}

// Storing mask 2's own parameters again still counts as a change: filter 0 before it keeps its
// cache, while parent 1 and filter 3 lose theirs. It is the parent, not the mask, that gets
// flagged blend-only.
TEST_F(LayerStackTest, ParameterEditsDropTheRightCaches) {
    stack.appendLayer(kFilter);  // 0
    stack.appendLayer(kImage);   // 1
    stack.appendLayer(kMask);    // 2
    stack.appendLayer(kFilter);  // 3
    fillCaches();
    stack.setLayerParameters(2, stack.getLayerByID(2)->getParameters());
    EXPECT_TRUE(cached(0));
    EXPECT_FALSE(cached(1));
    EXPECT_FALSE(cached(3));
    EXPECT_TRUE(stack.getLayerByID(1)->m_bBlendOnly);
    EXPECT_FALSE(stack.getLayerByID(2)->m_bBlendOnly);

    // Setting blend_only on filter 3 flags it and drops only its own cache, so layer 1 keeps its
    // result. The key stays among the stored parameters. The unknown id 77 is ignored.
    fillCaches();
    ParameterMap blendOnly = stack.getLayerByID(3)->getParameters();
    blendOnly["blend_only"] = true;
    stack.setLayerParameters(3, blendOnly);
    EXPECT_TRUE(cached(1));
    EXPECT_FALSE(cached(3));
    EXPECT_TRUE(stack.getLayerByID(3)->m_bBlendOnly);
    EXPECT_TRUE(stack.getLayerByID(3)->getParameters().count("blend_only"));
    stack.setLayerParameters(77, blendOnly);
}

// Even after makeDirty(false), storing the same stack parameters again drops the cache of layer 0.
TEST_F(LayerStackTest, ClearAndParametersKeepOrDropWhatTheyShould) {
    ParameterMap p;
    p["resolution_x"] = 1000;
    stack.setParameters(p);
    stack.appendLayer(kFilter);
    fillCaches();
    stack.makeDirty(false);
    stack.setParameters(p);
    EXPECT_FALSE(cached(0));
    // clear() empties the list and the id map and sets the dirty flag, but keeps stack parameters
    // such as resolution_x; getLayer then returns null for 0 and -1.
    stack.clear();
    EXPECT_TRUE(stack.m_layers.empty());
    EXPECT_TRUE(stack.m_layersByID.empty());
    EXPECT_TRUE(stack.m_bDirty);
    EXPECT_EQ(std::any_cast<int>(stack.getParameters().at("resolution_x")), 1000);
    EXPECT_FALSE(stack.getLayer(0));
    EXPECT_FALSE(stack.getLayer(-1));
}

// An empty stack needs 0 steps and is not multi-pass.
TEST_F(LayerStackTest, QueriesOverTheLayers) {
    EXPECT_EQ(stack.getRequiredSteps(), 0);
    EXPECT_FALSE(stack.multiPass());
    auto scene = std::static_pointer_cast<TestImage>(stack.appendLayer(kScene));
    scene->steps = 3;
    auto mask = std::static_pointer_cast<TestMask>(stack.appendLayer(kMask));
    mask->steps = 5;  // children do not count
    stack.appendLayer(kFilter);
    // The expected count is 4, and the mask child's 5 steps do not raise it.
    EXPECT_EQ(stack.getRequiredSteps(), 4);
    EXPECT_TRUE(stack.multiPass());
    EXPECT_TRUE(stack.canModifyViewPosition());
    // Hiding the scene switches off multiPass and canModifyViewPosition but leaves the step count
    // at 4.
    scene->m_parameters["visible"] = false;
    EXPECT_FALSE(stack.multiPass());
    EXPECT_FALSE(stack.canModifyViewPosition());
    EXPECT_EQ(stack.getRequiredSteps(), 4);

    EXPECT_FALSE(stack.hasStyleLayers());
    EXPECT_FALSE(stack.hasUmbrafold());
    auto style = stack.appendLayer(kStyle);
    // A style layer counts for hasStyleLayers even while it is hidden.
    style->m_parameters["visible"] = false;
    EXPECT_TRUE(stack.hasStyleLayers());
    stack.appendLayer(kUmbrafold);
    EXPECT_TRUE(stack.hasUmbrafold());
}

TEST_F(LayerStackTest, AnEditOnlyOfWhatNoPictureReadsKeepsEveryCachedResult) {
    // Each edit of the middle layer, named "Old": whether the stack treats it
    // as a change of the picture (dropping the cached results from it on).
    const struct {
        const char* edit;
        void (*apply)(ParameterMap&);
        // This is the expected return of setLayerParameters, and also whether layers 1 and 2 lose
        // their caches.
        bool picture;
    } cases[] = {
        {"renamed", [](ParameterMap& p) { p["name"] = std::string("Sky"); }, false},
        {"name removed", [](ParameterMap& p) { p.erase("name"); }, false},
        {"renamed and hidden",
         [](ParameterMap& p) {
             p["name"] = std::string("Sky");
             p["visible"] = false;
         },
         true},
        {"hidden", [](ParameterMap& p) { p["visible"] = false; }, true},
        {"visibility removed", [](ParameterMap& p) { p.erase("visible"); }, true},
        {"undescribed value added", [](ParameterMap& p) { p["strength"] = 2; }, true},
        {"renamed, undescribed value of another type",
         [](ParameterMap& p) {
             p["name"] = std::string("Sky");
             p["strength"] = 2.0f;
         },
         true},
        {"unchanged", [](ParameterMap&) {}, true},
    };
    // Each case builds a fresh stack of three filters and gives the middle one a name and an int
    // strength. Every layer is then given a cache, and the edit is applied to a copy of those
    // parameters.
    for (const auto& c : cases) {
        LayerStack s;
        for (int i = 0; i < 3; ++i) s.appendLayer(kFilter);
        ParameterMap p = s.getLayerByID(1)->getParameters();
        p["name"] = std::string("Old");
        p["strength"] = 1;
        s.getLayerByID(1)->setParameters(p);
        for (const auto& layer : s.m_layers) {
            auto image = std::make_shared<Image>(1, 1, 3);
            layer->setCache(image);
        }
        c.apply(p);
        // Only a change of the name alone, or its removal, reports false and keeps every cache.
        // Storing identical parameters, hiding, removing visible, or adding or retyping a value
        // all report true and drop the caches of 1 and 2, never that of 0.
        EXPECT_EQ(s.setLayerParameters(1, p), c.picture) << c.edit;
        EXPECT_EQ(s.getLayerByID(1)->getParameters().size(), p.size()) << c.edit;  // stored either way
        EXPECT_TRUE(s.getLayerByID(0)->m_cache) << c.edit;
        EXPECT_EQ(static_cast<bool>(s.getLayerByID(1)->m_cache), !c.picture) << c.edit;
        EXPECT_EQ(static_cast<bool>(s.getLayerByID(2)->m_cache), !c.picture) << c.edit;
        // Neither kind of edit sets the stack's dirty flag.
        EXPECT_FALSE(s.m_bDirty) << c.edit;
    }
    // An unknown id reports no change to the picture.
    EXPECT_FALSE(stack.setLayerParameters(77, ParameterMap()));
}
