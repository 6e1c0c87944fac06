// Fog: exact against the formula with all three curves, normalised and not,
// the depth range reducer, and the failures of a missing buffer or type.
#include <gtest/gtest.h>

#include <limits>

#include "engine/Filter.h"
#include "layers/effects/DepthRange.h"
#include "layers/effects/LayerFog.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;

namespace {

// Bundles the output picture, the result code and the layer's error text, so each run can be
// checked on all three.
struct FogRun {
    oracle::Picture out;
    int result = 0;
    std::string error;
};

// The vector's data is handed to the layer as a pointer, so `depth` must outlive the run. Near 1
// and far 100 match what the oracle gets in the formula test. The viewport is set to the picture's
// own size so the buffer is read.
FogRun runFog(LayerFog& layer, const oracle::Picture& in, std::vector<float>& depth, int threads)
{
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    layer.setCustomViewportSize(in.width, in.height);
    FogRun r;
    r.out = effecttest::run(layer, in, threads, &r.result);
    // The error is copied after the run, while `m_error` still holds this run's message.
    r.error = layer.m_error;
    return r;
}

}  // namespace

// Every entry is 0.5 except the five set below. So the range must come out as 0.25 to 0.75 on one
// band and on eight. That holds only if -1, 1.0 and NaN are all passed over.
TEST(DepthRange, ReducerSkipsIgnoredValuesAndNaN)
{
    std::vector<float> depth(50 * 45, 0.5f);
    depth[7] = 0.25f;
    depth[100] = 1.0f;                                       // the far plane never counts as the maximum
    depth[200] = -1.0f;                                      // the ignored minimum value
    depth[300] = std::numeric_limits<float>::quiet_NaN();    // counts for neither
    depth[2000] = 0.75f;
    for (int threads : {1, 8}) {
        FilterWorkerPool::setThreadCount(threads);
        float lo = 0, hi = 0;
        ASSERT_TRUE(getDepthRange(depth.data(), 50, 45, lo, hi));
        EXPECT_EQ(lo, 0.25f);
        EXPECT_EQ(hi, 0.75f);
    }
    FilterWorkerPool::setThreadCount(0);
    // With near 2 and far 50, depth 0 maps to the near distance and depth 1 to the far one.
    EXPECT_FLOAT_EQ(linearDepth(0.0f, 2.0f, 50.0f), 2.0f);
    EXPECT_FLOAT_EQ(linearDepth(1.0f, 2.0f, 50.0f), 50.0f);
}

// Runs 2 channel counts × 2 normalise settings × 3 curves, which is 12 layers. With normalise on,
// start and end are 0.2 and 0.9; with it off they are 20 and 80, in distance units between near 1
// and far 100.
TEST(FogLayer, MatchesFormulaForEveryCurve)
{
    const unsigned char colours[][3] = {{255, 255, 255}, {30, 140, 250}};
    const char* types[] = {"linear", "quadratic", "cubic"};
    for (int channels : {3, 4})
        for (bool normalize : {true, false})
            for (int curve = 0; curve < 3; ++curve) {
                const oracle::Picture in = effecttest::makePicture(83, 57, channels, 11);
                std::vector<float> depth = effecttest::makeDepth(83, 57);
                LayerFog layer(10);
                const float start = normalize ? 0.2f : 20.0f, end = normalize ? 0.9f : 80.0f;
                nk::set_param("start", layer.m_parameters, start);
                nk::set_param("end", layer.m_parameters, end);
                nk::set_param("normalize", layer.m_parameters, normalize);
                nk::set_param("opacity", layer.m_parameters, 0.8f);
                nk::set_param("type", layer.m_parameters, std::string(types[curve]));
                // `curve % 2` picks white for linear and cubic and the blue-ish colour for
                // quadratic.
                const unsigned char* c = colours[curve % 2];
                nk::set_param("color", layer.m_parameters, nk::math::vec4<float>(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1));
                oracle::Picture expected = in;
                // The oracle takes the curve as index 0, 1 or 2, in the same order as `types`.
                oracle::fog(expected, depth, 1.0f, 100.0f, start, end, normalize, 0.8f, curve, c);
                const FogRun r = runFog(layer, in, depth, 8);
                EXPECT_EQ(r.result, ProcessDone);
                EXPECT_EQ(effecttest::maxDifference(expected, r.out), 0) << types[curve] << normalize;
                EXPECT_TRUE(effecttest::alphaKept(in, r.out));
                // The same layer is run again on one band; its bytes must equal the eight-band
                // run's.
                EXPECT_EQ(runFog(layer, in, depth, 1).out.pixels, r.out.pixels);
                float kept = 0;
                nk::get_param("start", layer.m_parameters, kept);
                EXPECT_EQ(kept, start);  // normalisation never changes the stored values
            }
}

// A black 4×2 picture with every parameter at its default except the curve.
TEST(FogLayer, DefaultsGiveTheBackgroundHalfTheColour)
{
    oracle::Picture in;
    in.width = 4;
    in.height = 2;
    in.pixels.assign(4 * 2 * 3, 0);
    std::vector<float> depth = {0.1f, 0.3f, 0.6f, 1.0f, 0.2f, 0.5f, 0.95f, 1.0f};
    // The expected bytes show the fraction is dropped: 127.5 gives 127, 63.75 gives 63, 31.875
    // gives 31.
    const int expectedBackground[] = {127, 63, 31};  // 0.5, 0.25, 0.125 of white
    const char* types[] = {"linear", "quadratic", "cubic"};
    for (int k = 0; k < 3; ++k) {
        LayerFog layer(10);
        nk::set_param("type", layer.m_parameters, std::string(types[k]));
        const FogRun r = runFog(layer, in, depth, 1);
        // Pixel (3, 0) has depth 1.0, the background.
        EXPECT_EQ(r.out.at(3, 0, 0), expectedBackground[k]) << types[k];
        EXPECT_EQ(r.out.at(0, 0, 1), 0);  // the nearest pixel has no fog
    }
}

TEST(FogLayer, HardStepOpacityAndNothingDrawn)
{
    oracle::Picture in;
    in.width = 3;
    in.height = 1;
    in.pixels = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    // The second and third pixels must lie at distance 5 or beyond, since they take the full black
    // colour.
    std::vector<float> depth = {0.5f, 0.9f, 0.99f};
    LayerFog step(10);
    nk::set_param("normalize", step.m_parameters, false);
    nk::set_param("start", step.m_parameters, 5.0f);
    nk::set_param("end", step.m_parameters, 5.0f);  // end at start: a hard step
    nk::set_param("opacity", step.m_parameters, 1.0f);
    nk::set_param("color", step.m_parameters, nk::math::vec4<float>(0, 0, 0, 1));
    const FogRun r = runFog(step, in, depth, 1);
    EXPECT_EQ(r.out.at(0, 0, 0), 100);  // z(0.5) ~ 1.98, nearer than 5
    EXPECT_EQ(r.out.at(1, 0, 0), 0);
    EXPECT_EQ(r.out.at(2, 0, 0), 0);

    // Opacity 0 must leave every byte as it was, whatever the depth.
    LayerFog none(10);
    nk::set_param("opacity", none.m_parameters, 0.0f);
    EXPECT_EQ(runFog(none, in, depth, 1).out.pixels, in.pixels);

    // Nothing drawn: every depth 1.0, the defaults fog everything by half.
    std::vector<float> empty(3, 1.0f);
    LayerFog blank(10);
    const FogRun b = runFog(blank, in, empty, 1);
    EXPECT_EQ(b.out.at(0, 0, 0), 177);  // 255 x 0.5 + 100 x 0.5
}

TEST(FogLayer, FailuresLeaveThePicture)
{
    const oracle::Picture in = effecttest::makePicture(20, 10, 3, 3);
    std::vector<float> depth = effecttest::makeDepth(20, 10);

    // The type name is matched case for case, so "Linear" is refused.
    LayerFog capital(10);
    nk::set_param("type", capital.m_parameters, std::string("Linear"));
    FogRun r = runFog(capital, in, depth, 1);
    EXPECT_EQ(r.result, ProcessError);
    EXPECT_EQ(r.error, "Unable to apply fog filter");
    EXPECT_EQ(r.out.pixels, in.pixels);

    LayerFog noType(10);
    // Erasing the key removes the type entirely rather than leaving an empty one.
    noType.m_parameters.erase("type");
    EXPECT_EQ(runFog(noType, in, depth, 1).result, ProcessError);

    // `setViewportDepth` is never called, so the layer has no buffer at all.
    LayerFog noDepth(10);
    int result = 0;
    const oracle::Picture out = effecttest::run(noDepth, in, 1, &result);
    EXPECT_EQ(result, ProcessError);
    EXPECT_EQ(noDepth.m_error, "Unable to apply fog filter");
    EXPECT_EQ(out.pixels, in.pixels);

    // A buffer made for another size is not read.
    LayerFog wrongSize(10);
    wrongSize.setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    // The picture is 20×10, but the viewport says 10×10.
    wrongSize.setCustomViewportSize(10, 10);
    effecttest::run(wrongSize, in, 1, &result);
    EXPECT_EQ(result, ProcessError);

    // A map without a colour falls back to white.
    LayerFog noColour(10);
    // Start 0 and end 0.001 are in distance units with near at 1. Every depth in the buffer lies
    // past the end, so opacity 1 replaces each colour byte with the fallback.
    noColour.m_parameters.erase("color");
    nk::set_param("normalize", noColour.m_parameters, false);
    nk::set_param("start", noColour.m_parameters, 0.0f);
    nk::set_param("end", noColour.m_parameters, 0.001f);
    nk::set_param("opacity", noColour.m_parameters, 1.0f);
    r = runFog(noColour, in, depth, 1);
    EXPECT_EQ(r.result, ProcessDone);
    EXPECT_EQ(r.out.at(5, 5, 2), 255);
}
