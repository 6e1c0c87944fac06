/*
 * Tests how LayerStack writes and reads projects. It compares saved bytes with streams that
 * StreamBuilder lays out field by field, and checks round trips, defaults and older versions. A
 * run of malformed or cut-off streams must each be refused with its own reason and leave the
 * stack's layers, parameters and saved bytes unchanged. layout() reduces a stack to a short string
 * so that order, parent links and id lookup can be compared in one check. The ProjectStream
 * fixture installs the test layers for each test, so type codes such as kImage and kMask give
 * layers that take part in the parent and child rules.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestLayers.h"
#include "engine/LayerStack.h"
#include "engine/ProjectStreamIO.h"
#include "foundation/Vec.h"
#include "foundation/iface.h"

using namespace inkwave;
using namespace inkwave::testing_layers;

namespace {

// Writes project streams field by field, the way a file would hold them.
class StreamBuilder {
public:
    StreamBuilder& i32(int32_t v) {
        writeInt32(m_out, v);
        return *this;
    }
    StreamBuilder& map(const ParameterMap& m) {
        iface::write(m_out, m);
        return *this;
    }
    StreamBuilder& raw(const std::string& bytes) {
        m_out << bytes;
        return *this;
    }
    // A stream header: the version, which defaults to 1; then the stack parameter map; then the
    // layer count. Version 0 streams are written with i32 calls instead, because they have no map.
    StreamBuilder& header(const ParameterMap& parameters, int32_t count, int32_t version = 1) {
        return i32(version).map(parameters).i32(count);
    }
    // One layer entry whose record repeats the entry's id and type unless told otherwise.
    StreamBuilder& entry(int32_t id, int32_t type, const std::vector<int32_t>& children,
                         const ParameterMap& parameters = ParameterMap(), int32_t recordId = INT32_MIN,
                         int32_t recordType = INT32_MIN) {
        // INT32_MIN is the marker meaning "repeat the entry's own id or type", so the malformed
        // cases can give a record that names another layer. The child count comes from
        // children.size(), so a negative count has to be written by hand.
        i32(id).i32(type);
        i32(0).i32(recordId == INT32_MIN ? id : recordId).i32(recordType == INT32_MIN ? type : recordType);
        map(parameters);
        i32(static_cast<int32_t>(children.size()));
        for (int32_t c : children) i32(c);
        return *this;
    }
    std::string str() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

std::string saved(const LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

bool loadBytes(LayerStack& stack, const std::string& bytes, std::string* why = nullptr) {
    std::istringstream in(bytes);
    return stack.load(in, why);
}

// Processing order as "id:type", children marked with a leading '+'.
std::string layout(const LayerStack& stack) {
    std::string out;
    // Each layer shows as "id:type". A leading '+' marks a layer with a parent, and a trailing '!'
    // marks a layer that getLayerByID does not return for its own id.
    for (const auto& layer : stack.m_layers) {
        if (!out.empty()) out += " ";
        if (!layer->m_parent.expired()) out += "+";
        out += std::to_string(layer->m_iID) + ":" + std::to_string(layer->m_iType);
        if (stack.getLayerByID(layer->m_iID) != layer) out += "!";
    }
    return out;
}

class ProjectStream : public ::testing::Test {
protected:
    UseTestLayers testLayers;
};

}  // namespace

TEST_F(ProjectStream, AnEmptyStackWritesVersionParametersAndNoLayers) {
    LayerStack stack;
    // Twelve bytes in all: the version 1 with its low byte first, then four zero bytes for the
    // empty stack parameter map, then a layer count of zero.
    EXPECT_EQ(saved(stack), std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12));
}

TEST_F(ProjectStream, TheWrittenBytesFollowTheFieldLayout) {
    LayerStack stack;
    ParameterMap stackParameters;
    stackParameters["resolution_x"] = 640;
    stack.setParameters(stackParameters);
    auto image = stack.appendLayer(kImage);  // 0
    auto mask = stack.appendLayer(kMask);    // 1
    image->m_parameters["colour"] = nk::math::vec4<float>(0.25f, 0.5f, 0.75f, 1.0f);

    // Only the image's map is passed through convertParametersToSave. The mask's map and the stack
    // parameters are expected to be written exactly as they are held.
    ParameterMap imageStored = image->m_parameters, maskStored = mask->m_parameters;
    Layer::convertParametersToSave(imageStored);
    // The mask was appended after the image and becomes its child, so entry 0 lists child 1.
    const std::string expected = StreamBuilder()
                                     .header(stackParameters, 2)
                                     .entry(0, kImage, {1}, imageStored)
                                     .entry(1, kMask, {}, maskStored)
                                     .str();
    EXPECT_EQ(saved(stack), expected);
}

TEST_F(ProjectStream, ARoundTripRestoresLayersHierarchyAndParameters) {
    LayerStack stack;
    ParameterMap stackParameters;
    stackParameters["resolution_x"] = 1000;
    stackParameters["resolution_use_viewport"] = false;
    stackParameters["animation_file_name"] = std::wstring(L"film \u00e9.avi");
    stack.setParameters(stackParameters);
    // kStyle (14) falls in the image family, so it takes no parent. The two masks attach to image
    // 1, and the filter with id 9 keeps its given id.
    stack.appendLayer(kFilter);                 // 0
    auto image = stack.appendLayer(kImage);     // 1
    stack.appendLayer(kMask);                   // 2
    auto second = stack.appendLayer(kMask);     // 3
    stack.appendLayer(kStyle);                  // 4
    stack.appendLayer(kFilter, 9);              // 9
    image->m_parameters["colour"] = nk::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f);
    image->m_parameters["opacity"] = 0.5f;
    image->m_parameters["file"] = std::wstring(L"pic\u00fc.png");
    ParameterMap nested;
    nested["inner"] = 2.5;
    second->m_parameters["nested"] = nested;
    second->m_parameters["name"] = std::string("edge");
    const std::string bytes = saved(stack);

    LayerStack loaded;
    ASSERT_TRUE(loadBytes(loaded, bytes));
    EXPECT_TRUE(loaded.m_bDirty);
    EXPECT_EQ(layout(loaded), layout(stack));
    EXPECT_EQ(layout(loaded), "0:1 1:15 +2:16 +3:16 4:14 9:1");
    const auto& colour = loaded.getLayerByID(1)->m_parameters.at("colour");
    EXPECT_EQ(std::any_cast<nk::math::vec4<float>>(colour), nk::math::vec4<float>(0.1f, 0.2f, 0.3f, 0.4f));
    // The wide string that was set comes back as a narrow std::string holding its UTF-8 form.
    EXPECT_EQ(std::any_cast<std::string>(loaded.getLayerByID(1)->m_parameters.at("file")), "pic\xc3\xbc.png");
    EXPECT_EQ(std::any_cast<float>(loaded.getLayerByID(1)->m_parameters.at("opacity")), 0.5f);
    const auto inner = std::any_cast<ParameterMap>(loaded.getLayerByID(3)->m_parameters.at("nested"));
    EXPECT_EQ(std::any_cast<double>(inner.at("inner")), 2.5);
    EXPECT_EQ(loaded.getLayerByID(3)->getName(), "edge");
    EXPECT_EQ(loaded.getLayerByID(2)->m_parent.lock(), loaded.getLayerByID(1));
    EXPECT_EQ(std::any_cast<int>(loaded.getParameters().at("resolution_x")), 1000);
    EXPECT_EQ(std::any_cast<std::string>(loaded.getParameters().at("animation_file_name")), "film \xc3\xa9.avi");
    // The live maps are never converted.
    EXPECT_NO_THROW(std::any_cast<std::wstring>(stack.getParameters().at("animation_file_name")));

    // Stored forms are stable: saving what was loaded gives the same bytes.
    EXPECT_EQ(saved(loaded), bytes);
    // The loaded stack is fully editable.
    EXPECT_EQ(loaded.getUniqueLayerID(), 5);
    loaded.appendLayer(kMask);
    // The appended mask gets id 5 and becomes a child of style layer 4, ahead of filter 9.
    EXPECT_EQ(layout(loaded), "0:1 1:15 +2:16 +3:16 4:14 +5:16 9:1");
}

TEST_F(ProjectStream, MissingValuesKeepDefaultsAndEarlierStackParameters) {
    LayerStack stack;
    ParameterMap before;
    before["resolution_x"] = 800;
    before["resolution_y"] = 600;
    stack.setParameters(before);
    ParameterMap inStream, layerValues;
    inStream["resolution_y"] = 500;
    layerValues["extra"] = 3;
    // The stream carries only resolution_y. Loading merges it into the stack parameters already
    // set, so resolution_x keeps 800 while resolution_y becomes 500.
    ASSERT_TRUE(loadBytes(stack, StreamBuilder().header(inStream, 1).entry(4, kFilter, {}, layerValues).str()));
    EXPECT_EQ(std::any_cast<int>(stack.getParameters().at("resolution_x")), 800);
    EXPECT_EQ(std::any_cast<int>(stack.getParameters().at("resolution_y")), 500);
    const auto layer = stack.getLayerByID(4);
    ASSERT_TRUE(layer);
    // Values absent from the layer's map keep the layer's defaults, and the stream's extra key is
    // added beside them.
    EXPECT_TRUE(layer->visible());
    EXPECT_EQ(std::any_cast<bool>(layer->m_parameters.at("affect_previous_only")), false);
    EXPECT_EQ(std::any_cast<int>(layer->m_parameters.at("extra")), 3);
}

TEST_F(ProjectStream, EmptyAndVersionlessStreams) {
    LayerStack stack;
    ParameterMap p;
    p["resolution_x"] = 800;
    stack.setParameters(p);
    stack.appendLayer(kFilter);
    // An empty stream is accepted as an empty project. It clears the layers but does not touch the
    // stack parameters.
    EXPECT_TRUE(loadBytes(stack, ""));
    EXPECT_TRUE(stack.m_layers.empty());
    EXPECT_EQ(std::any_cast<int>(stack.getParameters().at("resolution_x")), 800);

    // Version 0 carries no stack parameters: the count follows at once.
    ASSERT_TRUE(loadBytes(stack, StreamBuilder().i32(0).i32(1).entry(3, kImage, {}).str()));
    EXPECT_EQ(layout(stack), "3:15");
    // The single parameter is the resolution_x kept from before; version 0 added none.
    EXPECT_EQ(stack.getParameters().size(), 1u);
}

TEST_F(ProjectStream, ANewerVersionIsRefusedAndOnlyTheCachesAreDropped) {
    LayerStack stack;
    stack.appendLayer(kImage);
    stack.appendLayer(kMask);
    auto image = std::make_shared<Image>(1, 1, 3);
    stack.getLayer(0)->setCache(image);
    const std::string before = saved(stack);
    // Version 2 with no layers. Apart from the refusal, the only effect is that layer caches are
    // dropped; the saved bytes stay as they were.
    EXPECT_FALSE(loadBytes(stack, StreamBuilder().header(ParameterMap(), 0, 2).str()));
    EXPECT_EQ(saved(stack), before);
    EXPECT_FALSE(stack.getLayer(0)->m_cache);
}

TEST_F(ProjectStream, MalformedStreamsAreRefusedAndLeaveTheStackAsItWas) {
    ParameterMap stackParameters;
    stackParameters["resolution_x"] = 321;
    std::string corruptMap;
    {
        std::ostringstream m;
        // A parameter map with one key, "a", whose value tag 99 names no type, so reading the map
        // fails.
        writeInt32(m, 1);      // one entry
        writeInt32(m, 1);      // key length
        m << "a";
        writeInt32(m, 99);     // no such tag
        writeInt32(m, 0);
        corruptMap = m.str();
    }
    // Each refusal says why (the editor logs it with the file's name).
    const char* const cutOff = "the data is cut off";
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // Each case's why is the exact text load reports. Where it names a layer, the layer's position
    // (1-based), id and type come from the entry that failed.
    const Case cases[] = {
        {"type code 0", StreamBuilder().header({}, 1).entry(0, 0, {}).str(),
         "layer 1 (id 0, type 0): no such layer type"},
        {"type code 22", StreamBuilder().header({}, 1).entry(0, 22, {}).str(),
         "layer 1 (id 0, type 22): no such layer type"},
        {"record id differs", StreamBuilder().header({}, 1).entry(0, kFilter, {}, {}, 5).str(),
         "layer 1 (id 0, type 1): its settings name another layer"},
        {"record type differs", StreamBuilder().header({}, 1).entry(0, kFilter, {}, {}, INT32_MIN, 2).str(),
         "layer 1 (id 0, type 1): its settings name another layer"},
        {"negative layer count", StreamBuilder().header({}, -1).str(), "a negative layer count"},
        {"count larger than the data", StreamBuilder().header({}, 5).entry(0, kFilter, {}).str(), cutOff},
        {"huge layer count", StreamBuilder().header({}, 0x7fffffff).str(), cutOff},
        {"negative child count", StreamBuilder().header({}, 1).i32(0).i32(kImage).i32(0).i32(0).i32(kImage)
                                     .map({}).i32(-3).str(),
         "layer 1 (id 0, type 15): a negative child count"},
        {"huge child count", StreamBuilder().header({}, 1).i32(0).i32(kImage).i32(0).i32(0).i32(kImage)
                                 .map({}).i32(0x7fffffff).i32(0).str(),
         cutOff},
        {"child id names no layer", StreamBuilder().header({}, 1).entry(0, kImage, {9}).str(),
         "a layer lists a missing child or itself"},
        {"layer is its own child", StreamBuilder().header({}, 1).entry(0, kImage, {0}).str(),
         "a layer lists a missing child or itself"},
        {"cycle", StreamBuilder().header({}, 2).entry(0, kImage, {1}).entry(1, kImage, {0}).str(),
         "a child with children"},
        {"grandchild", StreamBuilder().header({}, 3).entry(0, kImage, {1}).entry(1, kImage, {2})
                           .entry(2, kMask, {}).str(),
         "a child with children"},
        {"child under two parents", StreamBuilder().header({}, 3).entry(0, kImage, {2}).entry(1, kImage, {2})
                                        .entry(2, kMask, {}).str(),
         "a layer that is a child twice"},
        {"child listed twice", StreamBuilder().header({}, 2).entry(0, kImage, {1, 1}).entry(1, kMask, {}).str(),
         "a layer that is a child twice"},
        {"duplicate ids", StreamBuilder().header({}, 2).entry(3, kFilter, {}).entry(3, kImage, {}).str(),
         "layer 2 (id 3, type 15): its id is taken"},
        {"corrupt stack parameters", StreamBuilder().i32(1).raw(corruptMap).i32(0).str(),
         "unknown type in the any_map"},
        {"corrupt layer parameters", StreamBuilder().header({}, 1).i32(0).i32(kFilter).i32(0).i32(0)
                                         .i32(kFilter).raw(corruptMap).i32(0).str(),
         "unknown type in the any_map"},
        {"version only", StreamBuilder().i32(1).str(), "any_map data is cut off"},
        {"two bytes", std::string("\x01\x00", 2), cutOff},
        {"newer version", StreamBuilder().header({}, 0, 2).str(), "version 2 is newer than this one"},
    };

    // Ids 10 to 12 are given explicitly, so an accidental reuse of ids 0 and up by a refused load
    // would show in layout.
    LayerStack stack;
    stack.setParameters(stackParameters);
    stack.appendLayer(kImage, 10);
    stack.appendLayer(kMask, 11);
    stack.appendLayer(kFilter, 12);
    const std::string before = saved(stack);
    const std::string shape = layout(stack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(loadBytes(stack, c.bytes, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(layout(stack), shape);
        EXPECT_EQ(saved(stack), before);
    }
    // Still a working stack.
    stack.appendLayer(kMask);
    // The first free id is 0, and the new mask joins image 10 after mask 11 as a child.
    EXPECT_EQ(layout(stack), "10:15 +11:16 +0:16 12:1");
    EXPECT_TRUE(loadBytes(stack, before));
    EXPECT_EQ(layout(stack), shape);
}

TEST_F(ProjectStream, EveryCutOffStreamIsRefused) {
    LayerStack source;
    ParameterMap p;
    p["resolution_x"] = 1;
    source.setParameters(p);
    source.appendLayer(kImage);
    source.appendLayer(kMask);
    source.appendLayer(kFilter);
    source.getLayer(1)->m_parameters["colour"] = nk::math::vec4<float>(1, 0, 0, 1);
    const std::string bytes = saved(source);

    LayerStack stack;
    stack.appendLayer(kFilter, 5);
    // n starts at 1 because the empty stream (n = 0) is accepted as an empty project. Every longer
    // prefix up to size - 1 must fail and leave filter 5 alone.
    for (size_t n = 1; n < bytes.size(); ++n) {
        ASSERT_FALSE(loadBytes(stack, bytes.substr(0, n))) << n << " of " << bytes.size() << " bytes";
        ASSERT_EQ(layout(stack), "5:1");
    }
    EXPECT_TRUE(loadBytes(stack, bytes));
    EXPECT_EQ(layout(stack), "0:15 +1:16 2:1");
}

TEST_F(ProjectStream, AnEntryWithoutIdTakesAFreeOne) {
    LayerStack stack;
    // An id of -1 gets a free id. With 0 and 2 named in the stream, the free id is 1.
    ASSERT_TRUE(loadBytes(stack, StreamBuilder().header({}, 3).entry(0, kImage, {}).entry(-1, kFilter, {})
                                     .entry(2, kFilter, {}).str()));
    EXPECT_EQ(layout(stack), "0:15 1:1 2:1");
}
