// Depth of field: both algorithms against their literal forms, autofocus,
// algorithm names, and the guards for small pictures and odd powers.
#include <gtest/gtest.h>

#include "layers/effects/LayerDOF.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;

namespace {

// Pairs the output picture with the status code the run reported, so one call lets a test check
// both.
struct DofRun {
    oracle::Picture out;
    int result = 0;
};

// Hands the layer only the depth buffer's data pointer, with near 1 and far 100 (the same n and f
// the oracles use), and the picture's own size as the viewport, then runs it on the given number
// of threads.
DofRun runDof(LayerDOF& layer, const oracle::Picture& in, std::vector<float>& depth, int threads)
{
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    layer.setCustomViewportSize(in.width, in.height);
    DofRun r;
    r.out = effecttest::run(layer, in, threads, &r.result);
    return r;
}

}  // namespace

// Covers two algorithms × two channel counts × autofocus on and off. For each case the output must
// be within 1 of the oracle, the same on 1 and 8 threads, and alpha must be untouched. The stored
// f_z must also stay as it was set.
TEST(DepthOfFieldLayer, BothAlgorithmsMatchTheirForms)
{
    for (const char* algorithm : {"gaussian", "box"})
        for (int channels : {3, 4})
            for (bool autofocus : {true, false}) {
                const oracle::Picture in = effecttest::makePicture(96, 70, channels, 31);
                std::vector<float> depth = effecttest::makeDepth(96, 70);
                LayerDOF layer(4);
                nk::set_param("algorithm", layer.m_parameters, std::string(algorithm));
                nk::set_param("autofocus", layer.m_parameters, autofocus);
                nk::set_param("f_z", layer.m_parameters, 30.0f);
                nk::set_param("power", layer.m_parameters, 8.0f);
                // With autofocus the focus is the linearised depth at the centre pixel, row 35 and
                // column 48 of the 96 × 70 picture; without it the focus is f_z.
                const float focus = autofocus ? oracle::z(depth[35 * 96 + 48], 1, 100) : 30.0f;
                const oracle::Picture expected = std::string(algorithm) == "box"
                                                     ? oracle::dofBox(in, depth, 1, 100, focus, 8.0f)
                                                     : oracle::dofGaussian(in, depth, 1, 100, focus, 8.0f);
                const DofRun many = runDof(layer, in, depth, 8);
                EXPECT_EQ(many.result, ProcessDone);
                EXPECT_LE(effecttest::maxDifference(expected, many.out), 1) << algorithm << channels << autofocus;
                EXPECT_EQ(runDof(layer, in, depth, 1).out.pixels, many.out.pixels);
                EXPECT_TRUE(effecttest::alphaKept(in, many.out));
                float kept = 0;
                // Autofocus must not write the focus it measured back into the f_z parameter.
                nk::get_param("f_z", layer.m_parameters, kept);
                EXPECT_EQ(kept, 30.0f);
            }
}

TEST(DepthOfFieldLayer, FocusedCentreAndStrongestBlur)
{
    const oracle::Picture in = effecttest::makePicture(120, 80, 3, 2);
    std::vector<float> depth = effecttest::makeDepth(120, 80);
    for (const char* algorithm : {"gaussian", "box"}) {
        LayerDOF layer(4);
        nk::set_param("algorithm", layer.m_parameters, std::string(algorithm));
        nk::set_param("power", layer.m_parameters, 10.0f);
        const DofRun r = runDof(layer, in, depth, 8);
        // The centre pixel (60, 40) must come out unchanged under the default settings, because
        // the layer focuses there.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(r.out.at(60, 40, c), in.at(60, 40, c)) << algorithm;
        // Power 0 leaves everything.
        LayerDOF flat(4);
        nk::set_param("algorithm", flat.m_parameters, std::string(algorithm));
        nk::set_param("power", flat.m_parameters, 0.0f);
        EXPECT_EQ(runDof(flat, in, depth, 8).out.pixels, in.pixels);
        // A negative power (never offered) blurs nothing either.
        nk::set_param("power", flat.m_parameters, -5.0f);
        EXPECT_EQ(runDof(flat, in, depth, 8).out.pixels, in.pixels);
    }
    // Background at the far plane with a near focus: the 15 x 15 kernel.
    std::vector<float> far(static_cast<size_t>(120) * 80, 1.0f);
    LayerDOF strong(4);
    nk::set_param("autofocus", strong.m_parameters, false);
    nk::set_param("f_z", strong.m_parameters, 0.0f);
    EXPECT_LE(effecttest::maxDifference(oracle::dofGaussian(in, far, 1, 100, 0, 3), runDof(strong, in, far, 8).out), 1);
    // These mirror the oracle's truncation of (7 + 0.01) × defocus. 1.0 gives 7.01, so 7. 0.142
    // gives 0.995, so 0. A value just above 1/7.01 gives just over 1, so 1.
    EXPECT_EQ(FilterFunctorDOFGaussian::halfWidth(1.0f), 7);
    EXPECT_EQ(FilterFunctorDOFGaussian::halfWidth(0.142f), 0);
    EXPECT_EQ(FilterFunctorDOFGaussian::halfWidth(1.0f / 7.01f + 1e-6f), 1);
}

TEST(DepthOfFieldLayer, AlgorithmNamesDepthAndSmallPictures)
{
    const oracle::Picture in = effecttest::makePicture(40, 30, 3, 5);
    std::vector<float> depth = effecttest::makeDepth(40, 30);
    LayerDOF capital(4);
    // Algorithm names are matched by case: "Gaussian" yields ProcessError with its message, and
    // the picture stays as it was.
    nk::set_param("algorithm", capital.m_parameters, std::string("Gaussian"));
    DofRun r = runDof(capital, in, depth, 1);
    EXPECT_EQ(r.result, ProcessError);
    EXPECT_EQ(capital.m_error, "Unknown algorithm");
    EXPECT_EQ(r.out.pixels, in.pixels);

    // A map without "algorithm" runs the box algorithm.
    LayerDOF bare(4);
    // With the "algorithm" entry erased, the result must match the box oracle, focused on the
    // centre pixel at row 15, column 20 of 40 × 30.
    bare.m_parameters.erase("algorithm");
    nk::set_param("power", bare.m_parameters, 9.0f);
    const float focus = oracle::z(depth[15 * 40 + 20], 1, 100);
    EXPECT_LE(effecttest::maxDifference(oracle::dofBox(in, depth, 1, 100, focus, 9.0f), runDof(bare, in, depth, 1).out), 1);

    // No depth buffer was ever given, so the run must fail with the layer's error text.
    LayerDOF noDepth(4);
    int result = 0;
    effecttest::run(noDepth, in, 1, &result);
    EXPECT_EQ(result, ProcessError);
    EXPECT_EQ(noDepth.m_error, "Unable to apply DOF filter");

    // A 20 × 30 viewport against a 40 × 30 picture must be refused.
    LayerDOF wrongSize(4);
    wrongSize.setViewportDepth(nullptr, depth.data(), 1.0f, 100.0f);
    wrongSize.setCustomViewportSize(20, 30);
    effecttest::run(wrongSize, in, 1, &result);
    EXPECT_EQ(result, ProcessError);

    // Box under 9 pixels: unchanged; gaussian works on any size.
    for (auto size : {std::pair<int, int>{8, 20}, {1, 1}, {2, 2}}) {
        const oracle::Picture small = effecttest::makePicture(size.first, size.second, 3, 3);
        std::vector<float> d(static_cast<size_t>(size.first) * size.second, 1.0f);
        LayerDOF box(4);
        nk::set_param("algorithm", box.m_parameters, std::string("box"));
        nk::set_param("autofocus", box.m_parameters, false);
        EXPECT_EQ(runDof(box, small, d, 8).out.pixels, small.pixels);
        LayerDOF gauss(4);
        nk::set_param("autofocus", gauss.m_parameters, false);
        EXPECT_LE(effecttest::maxDifference(oracle::dofGaussian(small, d, 1, 100, 0.5f, 3), runDof(gauss, small, d, 8).out), 1);
    }
}
