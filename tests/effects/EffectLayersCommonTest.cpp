// What every adjustment layer shares: its type code in the factory, its
// descriptor list, a run over tiny pictures and a 4-channel picture with the
// alpha kept, and bad parameter values that must neither crash nor hang.
#include <gtest/gtest.h>

#include <limits>

#include "engine/HostView.h"
#include "engine/LayerStack.h"
#include "foundation/Vec.h"
#include "layers/effects/LayerHSV.h"
#include "layers/effects/LayerPaint.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/engine/FakeHostView.h"

using namespace inkwave;

namespace {

// Type codes of the 11 adjustment layers the factory is asked to build: 1 to 10, then 21.
const int kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21};

// One type code with its own parameter binds, in descriptor order after the three entries every
// layer shares.
struct Expected {
    int type;
    std::vector<std::string> binds;
};

// Each listed bind must appear both as a descriptor and as a key in the new layer's m_parameters.
const Expected kBinds[] = {
    {1, {"h", "s", "v"}},
    {2, {"brightness", "contrast"}},
    {3, {"gamma", "exposure"}},
    {4, {"algorithm", "f_z", "autofocus", "power"}},
    {5, {"size", "weight"}},
    {6, {"size", "center_x", "center_y", "start_radius", "aspect_ratio", "steps"}},
    {7, {"size", "brightness"}},
    {8, {"r", "p"}},
    {9, {"radius", "intensity"}},
    {10, {"start", "end", "normalize", "opacity", "type", "color"}},
    {21, {"temperature", "tint"}},
};

// Reads a descriptor's "bind" entry as a string so lists can be compared by name.
std::string bindOf(const ParameterMap& d)
{
    std::string b;
    nk::get_param("bind", d, b);
    return b;
}

// Gives the layer a depth buffer and viewport of the picture's size, so layers that read depth can
// run. Any result other than ProcessDone is reported with the type and the layer's error text.
oracle::Picture runWithDepth(Layer& layer, const oracle::Picture& in, int threads)
{
    std::vector<float> depth = effecttest::makeDepth(in.width, in.height);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    layer.setCustomViewportSize(in.width, in.height);
    int result = 0;
    oracle::Picture out = effecttest::run(layer, in, threads, &result);
    EXPECT_EQ(result, ProcessDone) << "type " << layer.m_iType << ": " << layer.m_error;
    return out;
}

}  // namespace

TEST(EffectLayers, FactoryBuildsEveryTypeWithItsDescriptors)
{
    LayerStack stack;
    for (const Expected& e : kBinds) {
        std::shared_ptr<Layer> layer = stack.createLayer(e.type, 7);
        ASSERT_TRUE(layer) << e.type;
        EXPECT_EQ(layer->m_iType, e.type);
        EXPECT_FALSE(layer->affectPreviousOnly());
        EXPECT_FALSE(layer->canHaveChildren());
        std::vector<ParameterMap>& list = layer->getParameterDescriptors();
        // The descriptor list must come back as the same object on every call.
        EXPECT_EQ(&list, &layer->getParameterDescriptors());
        // Three shared entries (name, visible, affect_previous_only) precede the type's own binds.
        ASSERT_EQ(list.size(), 3 + e.binds.size()) << e.type;
        EXPECT_EQ(bindOf(list[0]), "name");
        EXPECT_EQ(bindOf(list[1]), "visible");
        EXPECT_EQ(bindOf(list[2]), "affect_previous_only");
        for (size_t i = 0; i < e.binds.size(); ++i) {
            EXPECT_EQ(bindOf(list[3 + i]), e.binds[i]) << e.type;
            EXPECT_TRUE(nk::has_param(e.binds[i], layer->m_parameters)) << e.binds[i];
        }
    }
}

TEST(EffectLayers, DescriptorShapes)
{
    LayerHSV hsv(1);
    const ParameterMap& hue = hsv.getParameterDescriptors()[3];
    std::string control;
    nk::get_param("control_type", hue, control);
    EXPECT_EQ(control, "slider");
    // def starts at 1, so reading 0 shows the default really was read from the descriptor.
    int min = 0, max = 0, def = 1, slider = 0;
    nk::get_param("min", hue, min);
    nk::get_param("max", hue, max);
    nk::get_param("default", hue, def);
    nk::get_param("slider_size", hue, slider);
    EXPECT_EQ(min, -255);
    EXPECT_EQ(max, 255);
    EXPECT_EQ(def, 0);
    EXPECT_EQ(slider, 160);
    nk::math::vec2<int> size;
    EXPECT_TRUE(nk::get_param("size", hue, size));
    EXPECT_EQ(size, nk::math::vec2<int>(60, -1));

    LayerStack stack;
    std::shared_ptr<Layer> fog = stack.createLayer(10, 1);
    const std::vector<ParameterMap>& list = fog->getParameterDescriptors();
    // For type 10, index 3 is "start", 7 is "type" and 8 is "color", following the bind order in
    // kBinds.
    EXPECT_FALSE(nk::has_param("control_type", list[3]));  // "start" is a plain field
    EXPECT_FALSE(nk::has_param("size", list[7]));          // choice
    std::vector<std::pair<std::string, std::string>> choices;
    ASSERT_TRUE(nk::get_param("choices", list[7], choices));
    ASSERT_EQ(choices.size(), 3u);
    // The third curve choice is "cubic", matching the oracle fog's curve 2, which cubes the
    // weight.
    EXPECT_EQ(choices[2].second, "cubic");
    nk::math::vec4<float> white;
    EXPECT_TRUE(nk::get_param("default", list[8], white));
    EXPECT_EQ(white, nk::math::vec4<float>(1, 1, 1, 1));

    std::shared_ptr<Layer> paint = stack.createLayer(9, 2);
    int intensity = 0;
    EXPECT_TRUE(nk::get_param("intensity", paint->m_parameters, intensity));
    EXPECT_EQ(intensity, 20);
}

// Runs every type at 4 sizes, down to 1 × 1, with 3 and 4 channels. The 1-thread and 8-thread
// outputs must match byte for byte, and alpha must be kept.
TEST(EffectLayers, TinyPicturesAndAlphaWithEveryLayer)
{
    LayerStack stack;
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {5, 39}, {64, 40}};
    for (int type : kTypes)
        for (const auto& size : sizes)
            for (int channels : {3, 4}) {
                std::shared_ptr<Layer> layer = stack.createLayer(type, 1);
                // Types 5, 7 and 9 get a size of 200, larger than any side used here (at most 64).
                if (type == 5 || type == 7 || type == 9) nk::set_param("size", layer->m_parameters, 200.0f);
                const oracle::Picture in = effecttest::makePicture(size.first, size.second, channels, 3);
                const oracle::Picture one = runWithDepth(*layer, in, 1);
                const oracle::Picture many = runWithDepth(*layer, in, 8);
                EXPECT_EQ(one.pixels, many.pixels) << "type " << type << " " << size.first << "x" << size.second;
                EXPECT_TRUE(effecttest::alphaKept(in, many)) << "type " << type;
            }
}

TEST(EffectLayers, OddParameterValuesStayDefined)
{
    // Wrong types, NaN, infinities and huge numbers from a damaged project.
    const std::any values[] = {std::any(std::string("12")), std::any(std::numeric_limits<float>::quiet_NaN()),
                               std::any(std::numeric_limits<float>::infinity()),
                               std::any(-std::numeric_limits<float>::infinity()), std::any(1.0e30f),
                               std::any(-1.0e30f), std::any(std::numeric_limits<int>::max()),
                               std::any(std::numeric_limits<int>::min()), std::any(0), std::any(true)};
    LayerStack stack;
    const oracle::Picture in = effecttest::makePicture(48, 41, 3, 7);
    for (const Expected& e : kBinds)
        for (const std::string& bind : e.binds)
            for (const std::any& value : values) {
                std::shared_ptr<Layer> layer = stack.createLayer(e.type, 1);
                // The value is stored straight as std::any, so the layer meets a value of the
                // wrong type or range when it reads the parameter.
                layer->m_parameters[bind] = value;
                std::vector<float> depth = effecttest::makeDepth(in.width, in.height);
                layer->setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
                layer->setCustomViewportSize(in.width, in.height);
                int result = 0;
                effecttest::run(*layer, in, 8, &result);
                // The only demand is a defined outcome: either done or a reported error.
                EXPECT_TRUE(result == ProcessDone || result == ProcessError) << e.type << " " << bind;
            }
}

TEST(PaintLayer, SameOnOneAndManyThreads)
{
    const oracle::Picture in = effecttest::makePicture(130, 97, 3, 12);
    LayerPaint layer(9);
    nk::set_param("radius", layer.m_parameters, 40.0f);
    nk::set_param("intensity", layer.m_parameters, 60);
    EXPECT_EQ(effecttest::run(layer, in, 1).pixels, effecttest::run(layer, in, 8).pixels);
}

// With no image given, process captures one from the host view: 6 × 4 and 3 channels, grey 100.
// The HSV value offset of 40 then gives 100 + 40 = 140, with saturation 0, so the pixel stays
// grey.
TEST(EffectLayers, EmptyImageIsCapturedFromTheView)
{
    auto view = std::make_shared<test::FakeHostView>(6, 4);  // grey 100, nothing drawn
    setHostView(view);
    LayerHSV hsv(1);
    nk::set_param("v", hsv.m_parameters, 40);
    std::shared_ptr<Image> image;
    EXPECT_EQ(hsv.process(image, 0), ProcessDone);
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->m_iWidth, 6);
    EXPECT_EQ(image->m_iChannels, 3);
    EXPECT_EQ(image->m_pData[0], 140);

    // A depth buffer of the viewport's size is read; the fog then reaches the
    // background (everything at 1.0) with the defaults: half white.
    std::vector<float> depth(24, 1.0f);
    LayerStack stack;
    std::shared_ptr<Layer> fog = stack.createLayer(10, 2);
    fog->setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    std::shared_ptr<Image> captured;
    EXPECT_EQ(fog->process(captured, 0), ProcessDone) << fog->m_error;
    ASSERT_TRUE(captured && captured->isOk());
    EXPECT_EQ(captured->m_pData[0], 177);
    // Clears the global host view and screen size so later tests start without them.
    setHostView(nullptr);
    Layer::setScreenSizeGL(0, 0);
}
