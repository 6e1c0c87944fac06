// Per-pixel colour layers: exact against the literal formulas, the Part's
// worked examples, fallbacks of maps without keys, alpha, and band splits.
#include <gtest/gtest.h>

#include <limits>

#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerColorTemperatureTint.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"
#include "layers/effects/LayerVignette.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;
using effecttest::makePicture;
using effecttest::run;

namespace {

// Builds a one-pixel, three-channel picture with no alpha, so a worked example's output can be
// compared byte for byte.
oracle::Picture onePixel(unsigned char r, unsigned char g, unsigned char b)
{
    oracle::Picture p;
    p.width = p.height = 1;
    p.pixels = {r, g, b};
    return p;
}

}  // namespace

TEST(HSVLayer, WorkedExamples)
{
    // Each case gives the hue, saturation and value shifts, one input pixel and the exact bytes
    // the layer must write for it.
    struct Case {
        int h, s, v;
        unsigned char in[3];
        unsigned char out[3];
    } cases[] = {
        {100, 0, 0, {255, 0, 0}, {0, 255, 84}},      // pure red shifted into region 2
        {0, 0, 40, {0, 0, 0}, {40, 40, 40}},          // black: no hue, value raised
        {0, 0, 0, {255, 254, 0}, {255, 255, 0}},      // rounding of the sector formulas
        {0, 0, 0, {90, 90, 90}, {90, 90, 90}},        // grey is exact
        {0, -255, 0, {200, 30, 60}, {200, 200, 200}}, // no saturation: grey at the value
        {0, 0, 500, {10, 10, 10}, {255, 255, 255}},   // value beyond 255 is limited
    };
    for (const Case& c : cases) {
        // A fresh layer per case, so no shift set for an earlier case carries into the next.
        LayerHSV layer(1);
        nk::set_param("h", layer.m_parameters, c.h);
        nk::set_param("s", layer.m_parameters, c.s);
        nk::set_param("v", layer.m_parameters, c.v);
        // One thread: a single pixel cannot be split into bands anyway.
        const oracle::Picture out = run(layer, onePixel(c.in[0], c.in[1], c.in[2]), 1);
        // The three shifts are printed so that a failing case can be found in the table.
        EXPECT_EQ(out.pixels, std::vector<unsigned char>(c.out, c.out + 3)) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(HSVLayer, MatchesFormulaOnEveryHueAndKeepsAlpha)
{
    // The shifts include zero and both ends of the range, -255 and 255, on each channel.
    const int shifts[][3] = {{0, 0, 0}, {100, 0, 0}, {-255, 0, 0}, {30, -40, 25}, {-17, 90, -60}, {255, 255, 255}};
    for (int channels : {3, 4}) {
        const oracle::Picture in = makePicture(97, 61, channels, 5);
        for (const auto& s : shifts) {
            LayerHSV layer(1);
            nk::set_param("h", layer.m_parameters, s[0]);
            nk::set_param("s", layer.m_parameters, s[1]);
            nk::set_param("v", layer.m_parameters, s[2]);
            oracle::Picture expected = in;
            // The oracle changes its copy in place; the input stays untouched for the alpha check
            // below.
            oracle::hsv(expected, s[0], s[1], s[2]);
            const oracle::Picture out = run(layer, in, 8);
            // Zero difference: with eight threads the layer must match the oracle exactly, not
            // merely within one.
            EXPECT_EQ(effecttest::maxDifference(expected, out), 0) << s[0] << " " << s[1] << " " << s[2];
            EXPECT_TRUE(effecttest::alphaKept(in, out));
        }
    }
    // Every colour with the top half step of a sector, where q and t leave 0..255.
    oracle::Picture all;
    // 4096 x 4 gives 16384 pixels. Each channel is derived from the index and wrapped by the cast,
    // e.g. i = 1 gives (37, 12, 1), so many combinations of channel order and spread are covered.
    all.width = 4096;
    all.height = 4;
    for (int i = 0; i < 4096 * 4; ++i) {
        all.pixels.push_back(static_cast<unsigned char>((i * 37) & 255));
        all.pixels.push_back(static_cast<unsigned char>((i * 101) >> 3));
        all.pixels.push_back(static_cast<unsigned char>(i & 255));
    }
    // Only the hue is shifted here, saturation and value left at 0, and a single thread is used so
    // the comparison is of the formula alone.
    for (int h : {0, 42, 43, 128, 214}) {
        LayerHSV layer(1);
        nk::set_param("h", layer.m_parameters, h);
        oracle::Picture expected = all;
        oracle::hsv(expected, h, 0, 0);
        EXPECT_EQ(effecttest::maxDifference(expected, run(layer, all, 1)), 0) << h;
    }
}

TEST(GammaExposureLayer, FormulaExamplesAndFallbacks)
{
    const oracle::Picture in = makePicture(64, 45, 4, 2);
    // Pairs of gamma and exposure, including exposure 0 and a negative gamma, each checked against
    // the oracle.
    const float settings[][2] = {{1, 1}, {1, 2}, {0.5f, 1}, {2, 1}, {0.1f, 5}, {1, 0}, {-1, 3}};
    for (const auto& s : settings) {
        LayerGammaExposure layer(3);
        nk::set_param("gamma", layer.m_parameters, s[0]);
        nk::set_param("exposure", layer.m_parameters, s[1]);
        oracle::Picture expected = in;
        oracle::gammaExposure(expected, s[0], s[1]);
        const oracle::Picture out = run(layer, in, 8);
        EXPECT_EQ(effecttest::maxDifference(expected, out), 0) << s[0] << " " << s[1];
        EXPECT_TRUE(effecttest::alphaKept(in, out));
    }
    // gamma 0.5 maps 255 to 15.97, stored 15.
    LayerGammaExposure half(3);
    nk::set_param("gamma", half.m_parameters, 0.5f);
    // The same pixel also shows 16 going to 4 and 0 staying 0.
    EXPECT_EQ(run(half, onePixel(255, 16, 0), 1).pixels, (std::vector<unsigned char>{15, 4, 0}));
    // Without its keys the layer uses gamma 0 and exposure 0: black.
    LayerGammaExposure bare(3);
    // Erasing the keys makes the layer's lookups find nothing, which is the case the fallback
    // handles.
    bare.m_parameters.erase("gamma");
    bare.m_parameters.erase("exposure");
    EXPECT_EQ(run(bare, onePixel(200, 100, 3), 1).pixels, (std::vector<unsigned char>{0, 0, 0}));
}

TEST(ColorTemperatureTintLayer, ShiftsRedBlueAndGreen)
{
    LayerColorTemperatureTint warm(1);
    nk::set_param("temperature", warm.m_parameters, 100.0f);
    // Temperature 100 drives red up to 255 and blue down to 0 while green keeps 128.
    EXPECT_EQ(run(warm, onePixel(200, 128, 50), 1).pixels, (std::vector<unsigned char>{255, 128, 0}));
    LayerColorTemperatureTint magenta(1);
    nk::set_param("tint", magenta.m_parameters, -100.0f);
    // Tint -100 takes green from 80 to 0 and leaves red and blue as they were.
    EXPECT_EQ(run(magenta, onePixel(1, 80, 2), 1).pixels, (std::vector<unsigned char>{1, 0, 2}));

    const oracle::Picture in = makePicture(80, 50, 4, 9);
    LayerColorTemperatureTint layer(1);
    nk::set_param("temperature", layer.m_parameters, -37.5f);
    nk::set_param("tint", layer.m_parameters, 12);  // an int where a float is expected
    oracle::Picture expected = in;
    // The oracle gets the float 12.0, so the int stored for "tint" must be read as that same
    // float.
    oracle::temperatureTint(expected, -37.5f, 12.0f);
    const oracle::Picture out = run(layer, in, 8);
    EXPECT_EQ(effecttest::maxDifference(expected, out), 0);
    EXPECT_TRUE(effecttest::alphaKept(in, out));
}

TEST(BrightnessContrastLayer, AdjustsAboutTheChannelMeans)
{
    const oracle::Picture in = makePicture(120, 77, 4, 4);
    const float settings[][2] = {{0, 1}, {0, 0}, {30, 2.5f}, {-80, 0.3f}, {255, 1}, {-255, 1}};
    for (const auto& s : settings) {
        LayerBrightnessContrast layer(2);
        nk::set_param("brightness", layer.m_parameters, s[0]);
        nk::set_param("contrast", layer.m_parameters, s[1]);
        oracle::Picture expected = in;
        oracle::brightnessContrast(expected, s[0], s[1]);
        // The adjustment works about the channel means, so one thread and eight must give
        // identical bytes whatever the bands.
        const oracle::Picture one = run(layer, in, 1);
        const oracle::Picture many = run(layer, in, 8);
        EXPECT_EQ(effecttest::maxDifference(expected, many), 0) << s[0] << " " << s[1];
        EXPECT_EQ(one.pixels, many.pixels);
        EXPECT_TRUE(effecttest::alphaKept(in, many));
    }
    // A uniform 128 picture has mean 128 exactly, however the rows are banded.
    oracle::Picture flat;
    flat.width = 300;
    flat.height = 200;
    flat.pixels.assign(300 * 200 * 3, 128);
    LayerBrightnessContrast bare(2);
    bare.m_parameters.erase("contrast");  // fallback contrast 0: every channel becomes its mean
    // Three thread counts split the 200 rows differently; each must return the flat picture
    // unchanged.
    for (int threads : {1, 3, 8}) EXPECT_EQ(run(bare, flat, threads).pixels, flat.pixels) << threads;
}

TEST(VignetteLayer, CornerAndCentreExamples)
{
    oracle::Picture in;
    // A uniform grey of 200 on an even square, so any change is the vignette alone.
    in.width = in.height = 100;
    in.pixels.assign(100 * 100 * 3, 200);
    struct Case {
        float r, p;
        unsigned char corner;
    } cases[] = {{1, 0.8f, 47}, {5, 0.8f, 189}, {1, 2, 5}};
    for (const Case& c : cases) {
        LayerVignette layer(8);
        nk::set_param("r", layer.m_parameters, c.r);
        nk::set_param("p", layer.m_parameters, c.p);
        const oracle::Picture out = run(layer, in, 8);
        EXPECT_EQ(out.at(0, 0, 0), c.corner) << c.r << " " << c.p;
        // The centre pixel keeps its value in every case.
        EXPECT_EQ(out.at(50, 50, 1), 200);
    }
}

TEST(VignetteLayer, MatchesFormulaOnOddAndEvenSizes)
{
    for (int channels : {3, 4})
        for (auto size : {std::pair<int, int>{101, 57}, {64, 40}, {1, 1}, {2, 2}, {33, 39}}) {
            const oracle::Picture in = makePicture(size.first, size.second, channels, 3);
            LayerVignette layer(8);
            nk::set_param("r", layer.m_parameters, 1.3f);
            nk::set_param("p", layer.m_parameters, 1.9f);
            oracle::Picture expected = in;
            oracle::vignette(expected, 1.3f, 1.9f);
            const oracle::Picture out = run(layer, in, 8);
            EXPECT_EQ(effecttest::maxDifference(expected, out), 0) << size.first << "x" << size.second;
            EXPECT_TRUE(effecttest::alphaKept(in, out));
        }
}

TEST(VignetteLayer, ZeroOrNaNRadiusLeavesThePicture)
{
    const oracle::Picture in = makePicture(50, 40, 3, 1);
    LayerVignette zero(8);
    nk::set_param("r", zero.m_parameters, 0.0f);
    int result = 0;
    // A zero radius returns the input bytes and still reports ProcessDone.
    EXPECT_EQ(run(zero, in, 8, &result).pixels, in.pixels);
    EXPECT_EQ(result, ProcessDone);
    LayerVignette nan(8);
    // Only r is set, so p keeps the layer's own value; the expectation below requires that value
    // to be 0.8.
    nk::set_param("r", nan.m_parameters, std::numeric_limits<float>::quiet_NaN());
    oracle::Picture expected = in;
    oracle::vignette(expected, 1.0f, 0.8f);  // NaN reads as the fallback
    EXPECT_EQ(run(nan, in, 8).pixels, expected.pixels);
}
