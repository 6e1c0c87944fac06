// Gaussian blur: within one of the literal two-dimensional convolution,
// including its border rule, for every size class; guards and tiny pictures.
#include <gtest/gtest.h>

#include <limits>

#include "layers/effects/LayerBlur.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;

TEST(BlurLayer, KernelSideFollowsThePictureSize)
{
    // "size" 3 on 1920 x 1080: 5.76 rounds to 6 pixels, an even size gives a 7 x 7 kernel.
    auto image = std::make_shared<Image>(1920, 1080, 3);
    ParameterMap p;
    nk::set_param("size", p, 3.0f);
    const int n = Layer::getRelativeDimension("size", p, image, 2);
    EXPECT_EQ(n, 6);
    FilterFunctorGaussianBlur f(nullptr, 3, nullptr, 3, n, 3.0f);
    EXPECT_EQ(f.m_iSide, 7);
    std::pair<int, std::vector<float>> k;
    FilterFunctorGaussianBlurBase::calculateKernel(7, 3.0, k);
    ASSERT_EQ(k.second.size(), 49u);
    double sum = 0;
    for (float w : k.second) sum += w;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(k.second[0], k.second[48]);
}

TEST(BlurLayer, WithinOneOfTheConvolution)
{
    struct Case {
        int width, height, channels;
        float size, weight;
    } cases[] = {
        {200, 120, 3, 3, 3},     // n = 3 (0.6 x ... rounds): a 3 x 3 kernel
        {200, 120, 4, 20, 1.5f}, // 4 -> a 5 x 5 kernel, alpha kept
        {150, 97, 3, 60, 10},    // 9 x 9 at the largest sigma
        {64, 41, 3, 400, 4},     // kernel wider than the picture: border rule everywhere
        {300, 50, 3, 45, 7},
        {7, 5, 3, 1000, 2},
        {150, 70, 4, 500, 10},  // 75 rows in every column sum: more than one batch of rows
        {100, 1200, 3, 5, 2},   // tall: the threads share more pieces than bands
        {90, 700, 4, 4, 1.5f},
    };
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 21);
        LayerBlur layer(5);
        nk::set_param("size", layer.m_parameters, c.size);
        nk::set_param("weight", layer.m_parameters, c.weight);
        auto image = effecttest::toImage(in);
        const int n = Layer::getRelativeDimension("size", layer.m_parameters, image, 2);
        const oracle::Picture expected = oracle::blur(in, n, c.weight);
        const oracle::Picture many = effecttest::run(layer, in, 8);
        const oracle::Picture one = effecttest::run(layer, in, 1);
        EXPECT_LE(effecttest::maxDifference(expected, many), 1) << c.width << "x" << c.height << " n " << n;
        EXPECT_EQ(one.pixels, many.pixels);
        EXPECT_TRUE(effecttest::alphaKept(in, many));
    }
}

TEST(BlurLayer, CornerReadsItselfOutsideThePicture)
{
    // A bright corner on black: the five kernel cells outside the picture read
    // the corner itself, so it keeps far more than a zero-padded blur would.
    oracle::Picture in;
    in.width = in.height = 10;
    in.pixels.assign(300, 0);
    for (int c = 0; c < 3; ++c) in.at(0, 0, c) = 200;
    const oracle::Picture expected = oracle::blur(in, 3, 1.0f);
    LayerBlur layer(5);
    nk::set_param("size", layer.m_parameters, 300.0f);  // 3 pixels on a 10 pixel picture
    nk::set_param("weight", layer.m_parameters, 1.0f);
    const oracle::Picture out = effecttest::run(layer, in, 1);
    EXPECT_LE(effecttest::maxDifference(expected, out), 1);
    EXPECT_GT(out.at(0, 0, 0), 100);
}

TEST(BlurLayer, GuardsAndTinyPictures)
{
    const oracle::Picture in = effecttest::makePicture(120, 39, 3, 8);
    // Size that rounds to 0, a negative size, a one-pixel kernel, sigma 0: unchanged.
    const float sizes[][2] = {{3, 3}, {-50, 3}, {9, 3}, {30, 0}};
    for (const auto& s : sizes) {
        LayerBlur layer(5);
        nk::set_param("size", layer.m_parameters, s[0]);
        nk::set_param("weight", layer.m_parameters, s[1]);
        int result = 0;
        EXPECT_EQ(effecttest::run(layer, in, 8, &result).pixels, in.pixels) << s[0] << " " << s[1];
        EXPECT_EQ(result, ProcessDone);
    }
    // NaN and infinite weights, huge sizes: a defined result, no crash.
    LayerBlur odd(5);
    nk::set_param("size", odd.m_parameters, 1.0e9f);
    nk::set_param("weight", odd.m_parameters, std::numeric_limits<float>::infinity());
    effecttest::run(odd, in, 8);
    LayerBlur nan(5);
    nk::set_param("weight", nan.m_parameters, std::numeric_limits<float>::quiet_NaN());
    nk::set_param("size", nan.m_parameters, 60.0f);
    auto image = effecttest::toImage(in);
    const oracle::Picture expected = oracle::blur(in, Layer::getRelativeDimension("size", nan.m_parameters, image, 2), 3.0f);
    EXPECT_LE(effecttest::maxDifference(expected, effecttest::run(nan, in, 8)), 1);
    for (int side : {1, 2}) {
        const oracle::Picture tiny = effecttest::makePicture(side, side, 3, 2);
        LayerBlur layer(5);
        nk::set_param("size", layer.m_parameters, 1000.0f);
        EXPECT_LE(effecttest::maxDifference(oracle::blur(tiny, side, 3.0f), effecttest::run(layer, tiny, 8)), 1);
    }
}
