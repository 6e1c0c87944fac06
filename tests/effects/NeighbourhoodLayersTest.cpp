// Bloom, paint and radial blur: against their literal per-pixel loops, with
// the Part's worked values and the guards for sizes the panel never offers.
#include <gtest/gtest.h>

#include <limits>

#include "engine/Filter.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/LayerBloom.h"
#include "layers/effects/LayerPaint.h"
#include "layers/effects/LayerRadialBlur.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;

namespace {

oracle::Picture flat(int w, int h, unsigned char v)
{
    oracle::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w) * h * 3, v);
    return p;
}

int pixelsOf(float thousandths, const oracle::Picture& p, const char* key = "size")
{
    auto image = effecttest::toImage(p);
    ParameterMap m;
    nk::set_param(key, m, thousandths);
    return Layer::getRelativeDimension(key, m, image, 0);
}

}  // namespace

TEST(BloomLayer, WithinOneOfTheDiscMean)
{
    struct Case {
        int width, height, channels;
        float size, brightness;
    } cases[] = {{160, 90, 3, 30, 1},   {120, 77, 4, 60, 2.5f}, {110, 45, 3, 55, 10}, {50, 39, 3, 1000, 1},
                 // Radius 42: the disc runs as a sum of separable kernels.
                 {700, 24, 3, 60, 10},  {700, 45, 4, 100, 2}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 13);
        LayerBloom layer(7);
        nk::set_param("size", layer.m_parameters, c.size);
        nk::set_param("brightness", layer.m_parameters, c.brightness);
        // A stored size beyond the panel's 60 counts as 60.
        const int r = pixelsOf(std::min(c.size, 60.0f), in);
        const oracle::Picture expected = oracle::bloom(in, r, c.brightness);
        const oracle::Picture many = effecttest::run(layer, in, 8);
        EXPECT_LE(effecttest::maxDifference(expected, many), 1) << c.width << " r " << r;
        EXPECT_EQ(effecttest::run(layer, in, 1).pixels, many.pixels);
        EXPECT_TRUE(effecttest::alphaKept(in, many));
    }
}

TEST(BloomLayer, LargeDiscsRunSeparable)
{
    FilterFunctorBloom small(nullptr, 3, nullptr, 3, 19, 1.0f, 1.0f);
    small.setSize(1920, 1080);
    EXPECT_FALSE(small.m_separable);
    FilterFunctorBloom large(nullptr, 3, nullptr, 3, 42, 1.0f, 1.0f);
    large.m_forced = FilterFunctorBloom::Method::Separable;
    large.setSize(700, 45);
    ASSERT_TRUE(large.m_separable);
    EXPECT_LT(large.m_separable->terms, 20);
}

TEST(BloomLayer, CheapestMethodFollowsTheRadius)
{
    using Method = FilterFunctorBloom::Method;
    const struct {
        int radius;
        Method method;
    } cases[] = {{5, Method::Rows}, {12, Method::Rows}, {38, Method::Spectra}, {230, Method::Spectra}};
    for (const auto& c : cases) {
        FilterFunctorBloom bloom(nullptr, 3, nullptr, 3, c.radius, 1.0f, 1.0f);
        bloom.setSize(1920, 1080);
        EXPECT_EQ(bloom.m_method, c.method) << c.radius;
        EXPECT_EQ(bloom.m_spectra != nullptr, c.method == Method::Spectra);
    }
}

// Every way of summing the disc, forced, against the literal loop; each gives
// the same bytes on 1 and on 8 bands (the spectra's blocks of rows start
// where the bands start).
TEST(BloomLayer, EveryMethodWithinOneOfTheDiscMean)
{
    using Method = FilterFunctorBloom::Method;
    struct Case {
        int width, height, channels, radius;
        float brightness;
    } cases[] = {{97, 61, 3, 2, 1}, {160, 90, 4, 9, 3}, {301, 83, 3, 25, 10}, {64, 300, 3, 40, 2}, {40, 21, 3, 57, 5}};
    for (const Case& c : cases) {
        oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 29);
        const oracle::Picture expected = oracle::bloom(in, c.radius, c.brightness);
        for (Method method : {Method::Rows, Method::Separable, Method::Spectra}) {
            oracle::Picture one;
            for (int threads : {1, 8}) {
                oracle::Picture out = in;
                FilterFunctorBloom bloom(in.pixels.data(), c.channels, out.pixels.data(), c.channels, c.radius,
                                         c.brightness, 1.0f);
                bloom.m_forced = method;
                Filter<FilterFunctorBloom> filter(c.width, c.height, bloom);
                filter.doWork(threads);
                const bool spectra = filter.m_functor.m_spectra != nullptr;
                EXPECT_EQ(spectra, method == Method::Spectra);
                EXPECT_LE(effecttest::maxDifference(expected, out), 1)
                    << c.width << "x" << c.height << " r " << c.radius << " method " << static_cast<int>(method);
                EXPECT_TRUE(effecttest::alphaKept(in, out));
                if (threads == 1)
                    one = out;
                else
                    EXPECT_EQ(one.pixels, out.pixels) << c.width << " r " << c.radius;
            }
        }
    }
}

// The whole picture's spectrum, in place as the layer runs it, against the
// literal loop: discs wider than the picture, odd sizes, four channels; the
// same bytes on 1 and on 8 threads.
TEST(BloomLayer, PlaneWithinOneOfTheDiscMean)
{
    using Method = FilterFunctorBloom::Method;
    struct Case {
        int width, height, channels, radius;
        float brightness;
    } cases[] = {{97, 61, 3, 2, 1},  {160, 90, 4, 9, 3},   {301, 83, 3, 25, 10}, {64, 300, 3, 40, 2},
                 {40, 21, 3, 57, 5}, {1, 50, 3, 7, 2},     {50, 1, 4, 7, 2},     {333, 47, 3, 230, 10},
                 {17, 17, 3, 3, 1}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 31);
        const oracle::Picture expected = oracle::bloom(in, c.radius, c.brightness);
        oracle::Picture one;
        for (int threads : {1, 8}) {
            oracle::Picture out = in;
            FilterFunctorBloom bloom(out.pixels.data(), c.channels, out.pixels.data(), c.channels, c.radius,
                                     c.brightness, 1.0f);
            bloom.m_forced = Method::Plane;
            bloom.setSize(c.width, c.height);
            ASSERT_TRUE(bloom.m_plane);
            bloom.runPlane(threads);
            EXPECT_LE(effecttest::maxDifference(expected, out), 1)
                << c.width << "x" << c.height << " r " << c.radius;
            EXPECT_TRUE(effecttest::alphaKept(in, out));
            if (threads == 1)
                one = out;
            else
                EXPECT_EQ(one.pixels, out.pixels) << c.width << "x" << c.height << " r " << c.radius;
        }
    }
}

TEST(BloomLayer, LargeDiscsTakeThePlane)
{
    EXPECT_FALSE(FilterFunctorBloom::planeIsCheaper(1920, 1080, 6));
    EXPECT_TRUE(FilterFunctorBloom::planeIsCheaper(1920, 1080, 115));
    EXPECT_TRUE(FilterFunctorBloom::planeIsCheaper(3840, 2160, 230));
    EXPECT_FALSE(FilterFunctorBloom::planeIsCheaper(3840, 2160, 1));
}

TEST(BloomLayer, WorkedValuesAndZeroWeightSum)
{
    LayerBloom one(7);
    nk::set_param("size", one.m_parameters, 100.0f);  // r = 10 on 100 pixels
    EXPECT_EQ(effecttest::run(one, flat(100, 60, 128), 8).at(50, 30, 0), 192);
    nk::set_param("brightness", one.m_parameters, 2.0f);
    EXPECT_EQ(effecttest::run(one, flat(100, 60, 128), 8).at(50, 30, 0), 255);
    nk::set_param("brightness", one.m_parameters, 0.0f);
    const oracle::Picture in = effecttest::makePicture(100, 60, 3, 1);
    EXPECT_EQ(effecttest::run(one, in, 8).pixels, in.pixels);

    // Black surroundings add nothing.
    oracle::Picture dot = flat(30, 30, 0);
    dot.at(15, 15, 0) = 200;
    LayerBloom dark(7);
    nk::set_param("size", dark.m_parameters, 200.0f);
    EXPECT_EQ(effecttest::run(dark, dot, 1).at(15, 15, 0), 200);

    // "size" 3 under 500 pixels gives r 1 or 0: no neighbour, no glow, no NaN.
    for (auto size : {std::pair<int, int>{300, 200}, {1, 1}, {2, 2}}) {
        const oracle::Picture small = effecttest::makePicture(size.first, size.second, 3, 2);
        LayerBloom layer(7);
        nk::set_param("size", layer.m_parameters, 3.0f);
        EXPECT_EQ(effecttest::run(layer, small, 8).pixels, small.pixels);
    }
    // "size" 10 on 1920 pixels: r = 19.2, rounded to 19.
    EXPECT_EQ(pixelsOf(10, flat(1920, 10, 0)), 19);
}

TEST(PaintLayer, MatchesTheHistogramRule)
{
    struct Case {
        int width, height, channels;
        float radius;
        int intensity;
    } cases[] = {{90, 61, 3, 30, 20}, {77, 50, 4, 60, 250}, {64, 41, 3, 10, 0}, {40, 39, 3, 200, 7}, {3, 2, 3, 1000, 20}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 17);
        LayerPaint layer(9);
        nk::set_param("radius", layer.m_parameters, c.radius);
        nk::set_param("intensity", layer.m_parameters, c.intensity);
        const int R = pixelsOf(c.radius, in, "radius");
        const oracle::Picture expected = oracle::paint(in, R, c.intensity);
        const oracle::Picture many = effecttest::run(layer, in, 8);
        EXPECT_EQ(effecttest::maxDifference(expected, many), 0) << c.width << " R " << R << " i " << c.intensity;
        EXPECT_TRUE(effecttest::alphaKept(in, many));
    }
}

TEST(PaintLayer, TiesGoToTheLevelThatReachedTheCountFirst)
{
    // Two levels, two samples each, in a 2 x 2 picture with the whole of it
    // in every window: dark, bright / bright, dark in visiting order.
    oracle::Picture p;
    p.width = 2;
    p.height = 2;
    p.pixels = {10, 10, 10, 250, 250, 250, 240, 240, 240, 20, 20, 20};
    LayerPaint layer(9);
    nk::set_param("radius", layer.m_parameters, 1000.0f);
    nk::set_param("intensity", layer.m_parameters, 10);
    const oracle::Picture out = effecttest::run(layer, p, 1);
    // Bright reaches 2 at the third sample, dark only at the fourth.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.pixels[i * 3], 245) << i;
    EXPECT_EQ(out.pixels, oracle::paint(p, 2, 10).pixels);
}

// Bands that move their column histograms down many rows, a window near the
// largest whose sums fit the packed words, and one just past it that takes
// the per-pixel path: all against the literal rule, on one thread and many.
TEST(PaintLayer, ColumnHistogramsAndWideWindowsMatchTheRule)
{
    struct Case {
        int width, height;
        float radius;
        int intensity;
    } cases[] = {{260, 170, 30, 80}, {120, 130, 340, 40}, {100, 100, 460, 250}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, 3, 5);
        LayerPaint layer(9);
        nk::set_param("radius", layer.m_parameters, c.radius);
        nk::set_param("intensity", layer.m_parameters, c.intensity);
        const int R = pixelsOf(c.radius, in, "radius");
        const oracle::Picture expected = oracle::paint(in, R, c.intensity);
        EXPECT_EQ(effecttest::run(layer, in, 1).pixels, expected.pixels) << c.width << " R " << R;
        EXPECT_EQ(effecttest::run(layer, in, 8).pixels, expected.pixels) << c.width << " R " << R;
    }
}

// The AVX-512 window search and the plain one against the literal rule:
// widths that are not a whole number of registers, windows past the
// picture's edges or larger than it, level counts that fill one register
// exactly or spill into the next, four channels.
TEST(PaintLayer, VectorAndPlainWindowSearchMatchTheRule)
{
    struct Case {
        int width, height, channels;
        float radius;
        int intensity;
    } cases[] = {{33, 29, 3, 100, 31},  {65, 40, 4, 50, 32},   {1, 37, 3, 300, 250}, {37, 1, 4, 300, 64},
                 {47, 23, 3, 1000, 20}, {70, 45, 4, 20, 255}, {31, 31, 3, 60, 16}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 23);
        const int R = pixelsOf(c.radius, in, "radius");
        const oracle::Picture expected = oracle::paint(in, R, c.intensity);
        for (bool vectorised : {true, false}) {
            LayerPaint layer(9);
            layer.m_bVectorised = vectorised;
            nk::set_param("radius", layer.m_parameters, c.radius);
            nk::set_param("intensity", layer.m_parameters, c.intensity);
            for (int threads : {1, 8})
                EXPECT_EQ(effecttest::run(layer, in, threads).pixels, expected.pixels)
                    << c.width << "x" << c.height << " R " << R << " i " << c.intensity << " vectorised " << vectorised
                    << " threads " << threads;
        }
    }
}

// Every field a packed window can hold over every count it can hold: the
// multiply gives the quotient, at and next to each multiple of the count.
TEST(PaintLayer, ReciprocalQuotientsAreExact)
{
    const int largest = static_cast<int>(((uint32_t(1) << 21) - 1) / 255);
    for (int n = 1; n <= largest; ++n)
        for (uint32_t q = 0; q <= 255; ++q)
            for (int d : {-1, 0, 1}) {
                const int64_t field = static_cast<int64_t>(q) * n + d;
                if (field < 0 || field >= (int64_t(1) << 21)) continue;
                ASSERT_EQ(FilterFunctorPaint::quotient(static_cast<uint32_t>(field), n), field / n) << field << "/" << n;
            }
}

TEST(PaintLayer, GuardsAndWindowSize)
{
    EXPECT_EQ(pixelsOf(3, flat(1920, 1080, 0), "radius"), 6);
    EXPECT_EQ(pixelsOf(3.9f, flat(1920, 1080, 0), "radius"), 6);
    const oracle::Picture in = effecttest::makePicture(50, 45, 3, 4);
    // A negative intensity puts every sample at level 0: the window's mean.
    LayerPaint negative(9);
    nk::set_param("intensity", negative.m_parameters, -40);
    nk::set_param("radius", negative.m_parameters, 40.0f);
    EXPECT_EQ(effecttest::run(negative, in, 8).pixels, oracle::paint(in, 2, 0).pixels);
    // A one-colour window keeps its colour.
    LayerPaint same(9);
    EXPECT_EQ(effecttest::run(same, flat(20, 20, 77), 1).pixels, flat(20, 20, 77).pixels);
}

TEST(RadialBlurLayer, WithinOneOfTheRaySamples)
{
    struct Case {
        int width, height, channels;
        float size, cx, cy, start, aspect;
        int steps;
    } cases[] = {{120, 80, 3, 5, 0.5f, 0.5f, 0.1f, 1, 8},  {101, 67, 4, 10, 0.2f, 0.9f, 0, 3, 20},
                 {64, 40, 3, 0.1f, 1, 0, 2, 0.1f, 1},      {80, 50, 3, 3, 0.5f, 0.5f, 0.05f, 1, 10}};
    for (const Case& c : cases) {
        const oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 29);
        LayerRadialBlur layer(6);
        nk::set_param("size", layer.m_parameters, c.size);
        nk::set_param("center_x", layer.m_parameters, c.cx);
        nk::set_param("center_y", layer.m_parameters, c.cy);
        nk::set_param("start_radius", layer.m_parameters, c.start);
        nk::set_param("aspect_ratio", layer.m_parameters, c.aspect);
        nk::set_param("steps", layer.m_parameters, c.steps);
        const oracle::Picture expected = oracle::radialBlur(in, c.size, c.cx, c.cy, c.start, c.aspect, c.steps);
        const oracle::Picture many = effecttest::run(layer, in, 8);
        EXPECT_LE(effecttest::maxDifference(expected, many), 1) << c.width;
        EXPECT_EQ(effecttest::run(layer, in, 1).pixels, many.pixels);
        EXPECT_TRUE(effecttest::alphaKept(in, many));
    }
}

// Eight pixels at a time give the scalar loop's bytes: rays that end on the
// picture's last bytes, every channel count, a centre on a pixel, steps
// whose equal parts fall short, and rays of infinite length.
TEST(RadialBlurLayer, VectorisedGivesTheScalarBytes)
{
    struct Case {
        int width, height, channels;
        float size, cx, cy, start, aspect;
        int steps;
    } cases[] = {{120, 80, 3, 5, 0.5f, 0.5f, 0.1f, 1, 8},   {101, 67, 4, 10, 0.2f, 0.9f, 0, 3, 20},
                 {77, 45, 3, 10, 0, 0, 0, 1, 20},           {64, 40, 1, 8, 0.3f, 0.6f, 0, 0.5f, 13},
                 {33, 20, 2, 9, 0.9f, 0.1f, 0.02f, 2, 10},   {90, 50, 3, 3e38f, 0.5f, 0.5f, 0, 1, 5},
                 {9, 5, 3, 10, 1, 1, 0, 1, 7}};
    for (const Case& c : cases) {
        oracle::Picture in = effecttest::makePicture(c.width, c.height, c.channels, 31);
        oracle::Picture outputs[2];
        for (bool vectorised : {false, true}) {
            oracle::Picture& out = outputs[vectorised];
            out = in;
            FilterFunctorRadialBlur blur(in.pixels.data(), c.channels, out.pixels.data(), c.channels, c.size, c.cx,
                                         c.cy, c.start, c.aspect, c.steps);
            blur.m_bVectorised = vectorised;
            runPass(c.width, c.height, blur);
        }
        EXPECT_EQ(outputs[0].pixels, outputs[1].pixels) << c.width << "x" << c.height << "x" << c.channels;
    }
}

TEST(RadialBlurLayer, CentreAndStartEllipseAndOddSettings)
{
    const oracle::Picture in = effecttest::makePicture(60, 40, 3, 6);
    LayerRadialBlur sharp(6);
    nk::set_param("start_radius", sharp.m_parameters, 2.0f);  // every ray has length 0
    EXPECT_EQ(effecttest::run(sharp, in, 1).pixels, in.pixels);

    LayerRadialBlur tenSteps(6);
    nk::set_param("start_radius", tenSteps.m_parameters, 2.0f);
    nk::set_param("steps", tenSteps.m_parameters, 10);
    oracle::Picture three = flat(4, 4, 3);
    EXPECT_EQ(effecttest::run(tenSteps, three, 1).at(0, 0, 0), 2);  // ten parts of 0.3 fall short of 3

    // No steps: black except the centre pixel; zero aspect and huge steps stay defined.
    LayerRadialBlur none(6);
    nk::set_param("steps", none.m_parameters, 0);
    const oracle::Picture out = effecttest::run(none, in, 8);
    EXPECT_EQ(out.at(30, 20, 1), in.at(30, 20, 1));
    EXPECT_EQ(out.at(3, 3, 1), 0);
    LayerRadialBlur odd(6);
    nk::set_param("aspect_ratio", odd.m_parameters, 0.0f);
    nk::set_param("steps", odd.m_parameters, std::numeric_limits<int>::max());
    effecttest::run(odd, in, 8);
}
