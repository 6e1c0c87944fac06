// Blend functors against literal expected bytes. The values were worked out
// by hand from the blend formulas in single precision; none is produced by
// the code under test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Filter.h"
#include "layers/images/FilterFunctorBlend.h"

using namespace inkwave;

namespace {

// Working/layer byte pairs, one pixel each.
const int kPairs[][2] = {{128, 64}, {64, 128}, {200, 100}, {100, 200}, {0, 255},
                         {255, 0},  {255, 255}, {10, 250}, {127, 128}, {128, 127}};
// Must equal the number of rows in kPairs and the length of every array in ModeTable; both hold 10
// today.
const int kPairCount = 10;

// Expected bytes for one blend mode, one per working/layer pair, under five setups. Three are for
// the plain functor at opacity 1, 0.5 and 0.3; two are for the alpha variant, with layer alpha 128
// at opacity 1 and layer alpha 200 at opacity 0.7.
struct ModeTable {
    const char* mode;
    int opacity1[kPairCount];
    int opacity05[kPairCount];
    int opacity03[kPairCount];
    int alpha128op1[kPairCount];   // layer alpha 128, opacity 1
    int alpha200op07[kPairCount];  // layer alpha 200, opacity 0.7
};

// The order must match the checkMode calls in LiteralResultsOfEveryMode, from index 0 for normal
// to 8 for color_burn. For normal, B=128 and L=64 at opacity 0.5 gives 64*0.5 + 128*0.5 = 96. At
// opacity 0.3 it gives 64*0.3 + 128*0.7 = 108.8, truncated to 108. For multiply at opacity 1,
// 128*64/255 = 32.1 gives 32.
const ModeTable kTables[] = {
    {"normal",
     {64, 128, 100, 200, 255, 0, 255, 250, 128, 127},
     {96, 96, 150, 150, 127, 127, 255, 130, 127, 127},
     {108, 83, 170, 130, 76, 178, 255, 82, 127, 127},
     {95, 96, 149, 150, 128, 126, 255, 130, 127, 127},
     {92, 99, 145, 154, 140, 114, 255, 141, 127, 127}},
    {"overlay",
     {64, 64, 188, 156, 0, 255, 255, 19, 127, 127},
     {96, 64, 194, 128, 0, 255, 255, 14, 127, 127},
     {109, 64, 196, 117, 0, 255, 255, 12, 127, 127},
     {96, 64, 194, 128, 0, 255, 255, 14, 127, 127},
     {93, 64, 193, 131, 0, 255, 255, 15, 127, 127}},
    {"multiply",
     {32, 32, 78, 78, 0, 0, 255, 9, 63, 63},
     {80, 48, 139, 89, 0, 127, 255, 9, 95, 95},
     {99, 54, 163, 93, 0, 178, 255, 9, 108, 108},
     {79, 48, 138, 89, 0, 126, 255, 9, 95, 95},
     {75, 46, 133, 88, 0, 114, 255, 9, 92, 92}},
    {"add",
     {192, 192, 255, 255, 255, 255, 255, 255, 255, 255},
     {160, 128, 250, 200, 127, 255, 255, 135, 191, 191},
     {147, 102, 230, 160, 76, 255, 255, 85, 165, 166},
     {160, 128, 250, 200, 128, 255, 255, 135, 191, 191},
     {163, 134, 254, 209, 140, 255, 255, 147, 197, 197}},
    {"subtract",
     {64, 0, 100, 0, 0, 255, 0, 0, 0, 1},
     {96, 0, 150, 0, 0, 255, 127, 0, 63, 64},
     {108, 25, 170, 40, 0, 255, 178, 0, 88, 89},
     {95, 0, 149, 0, 0, 255, 126, 0, 62, 64},
     {92, 0, 145, 0, 0, 255, 114, 0, 56, 58}},
    {"difference",
     {64, 64, 100, 100, 255, 255, 0, 240, 1, 1},
     {96, 64, 150, 100, 127, 255, 127, 125, 64, 64},
     {108, 64, 170, 100, 76, 255, 178, 79, 89, 89},
     {95, 64, 149, 100, 128, 255, 126, 125, 63, 64},
     {92, 64, 145, 100, 140, 255, 114, 136, 57, 58}},
    {"hard_light",
     {64, 64, 156, 188, 255, 0, 255, 245, 127, 127},
     {96, 64, 178, 144, 127, 127, 255, 127, 127, 127},
     {108, 64, 187, 126, 76, 178, 255, 80, 127, 127},
     {96, 64, 178, 144, 128, 126, 255, 128, 127, 127},
     {93, 64, 176, 148, 140, 114, 255, 139, 127, 127}},
    {"screen",
     {159, 159, 221, 221, 255, 255, 255, 250, 191, 191},
     {143, 111, 210, 160, 127, 255, 255, 130, 159, 159},
     {137, 92, 206, 136, 76, 255, 255, 82, 146, 146},
     {143, 112, 210, 161, 128, 255, 255, 130, 159, 159},
     {145, 116, 211, 166, 140, 255, 255, 141, 162, 162}},
    {"color_burn",
     {0, 0, 114, 57, 0, 0, 255, 5, 0, 0},
     {0, 0, 157, 78, 0, 127, 255, 7, 63, 64},
     {14, 7, 174, 87, 0, 178, 255, 8, 88, 89},
     {0, 0, 157, 78, 0, 126, 255, 7, 63, 63},
     {0, 0, 153, 76, 0, 114, 255, 7, 57, 57}},
};

// Builds a Filter over width by height pixels and runs it with the given thread count. An ASSERT
// in this void helper returns only from the helper. A failed doWork then fails the test while the
// caller goes on.
template <class F>
void run(int width, int height, const F& functor, int threads = 1)
{
    Filter<F> filter(width, height, functor);
    ASSERT_TRUE(filter.doWork(threads));
}

// Blends single-channel images (one pixel per pair) with the mode's plain functor.
template <class Mode>
std::vector<unsigned char> plain(const std::vector<unsigned char>& working, const std::vector<unsigned char>& layer,
                                 float opacity)
{
    // Copies are blended so every call starts from the same input; the blended working copy is
    // returned.
    std::vector<unsigned char> w = working, l = layer;
    run(static_cast<int>(w.size()), 1,
        FilterFunctorBlend<Mode>(w.data(), 1, l.data(), 1, opacity, 1.0f - opacity, 1));
    return w;
}

// The same through a table of every byte pair.
template <class Mode>
std::vector<unsigned char> tabled(const std::vector<unsigned char>& working, const std::vector<unsigned char>& layer,
                                  float opacity)
{
    // One table entry for each of the 256 x 256 byte pairs, filled for the given opacity. The
    // table functor only looks results up, and must reproduce the plain functor byte for byte.
    std::vector<unsigned char> w = working, l = layer, table(256 * 256);
    blend::fillBlendTable<Mode>(table.data(), opacity, 1.0f - opacity);
    run(static_cast<int>(w.size()), 1, FilterFunctorBlendTable(w.data(), 1, l.data(), 1, table.data(), 1));
    return w;
}

// Runs the alpha variant against a one-channel working image. Each layer pixel becomes four bytes:
// the value, two zeros and the given alpha.
template <class Mode>
std::vector<unsigned char> withAlpha(const std::vector<unsigned char>& working, const std::vector<unsigned char>& layer,
                                     int alpha, float opacity)
{
    std::vector<unsigned char> w = working, l;
    for (unsigned char v : layer) {
        l.push_back(v);
        l.push_back(0);
        l.push_back(0);
        // The alpha goes into the fourth byte of every layer pixel, so every pixel in a call
        // shares one alpha.
        l.push_back(static_cast<unsigned char>(alpha));
    }
    run(static_cast<int>(w.size()), 1, FilterFunctorBlendAlpha<Mode>(w.data(), 1, l.data(), opacity, 1));
    return w;
}

template <class Mode>
void checkMode(const ModeTable& t)
{
    std::vector<unsigned char> B, L;
    for (const auto& p : kPairs) {
        B.push_back(static_cast<unsigned char>(p[0]));
        L.push_back(static_cast<unsigned char>(p[1]));
    }
    const std::vector<unsigned char> r1 = plain<Mode>(B, L, 1.0f);
    const std::vector<unsigned char> r05 = plain<Mode>(B, L, 0.5f);
    const std::vector<unsigned char> r03 = plain<Mode>(B, L, 0.3f);
    // The tabled results are compared with the plain results, not with the literal table. The
    // literal rows then need checking only once per setup.
    EXPECT_EQ(tabled<Mode>(B, L, 1.0f), r1);
    EXPECT_EQ(tabled<Mode>(B, L, 0.5f), r05);
    EXPECT_EQ(tabled<Mode>(B, L, 0.3f), r03);
    const std::vector<unsigned char> a128 = withAlpha<Mode>(B, L, 128, 1.0f);
    const std::vector<unsigned char> a200 = withAlpha<Mode>(B, L, 200, 0.7f);
    for (int i = 0; i < kPairCount; ++i) {
        // Names the mode and the pair, so a failing comparison shows which row went wrong.
        SCOPED_TRACE(std::string(t.mode) + " B=" + std::to_string(kPairs[i][0]) + " L=" + std::to_string(kPairs[i][1]));
        EXPECT_EQ(r1[i], t.opacity1[i]);
        EXPECT_EQ(r05[i], t.opacity05[i]);
        EXPECT_EQ(r03[i], t.opacity03[i]);
        EXPECT_EQ(a128[i], t.alpha128op1[i]);
        EXPECT_EQ(a200[i], t.alpha200op07[i]);
    }
}

// Every byte pair: alpha 0 changes nothing, alpha 255 at opacity 1 equals the
// plain functor at opacity 1, and opacity 0 in the plain functor changes nothing.
template <class Mode>
void checkAlphaExtremes(const char* name)
{
    // All 65,536 byte pairs, one pixel each.
    std::vector<unsigned char> B, L;
    for (int b = 0; b < 256; ++b)
        for (int l = 0; l < 256; ++l) {
            B.push_back(static_cast<unsigned char>(b));
            L.push_back(static_cast<unsigned char>(l));
        }
    SCOPED_TRACE(name);
    // Layer alpha 0 must leave the working bytes as they were, whatever the opacity; 0.37 is
    // simply a value that is neither 0 nor 1.
    EXPECT_EQ(withAlpha<Mode>(B, L, 0, 1.0f), B);
    EXPECT_EQ(withAlpha<Mode>(B, L, 0, 0.37f), B);
    EXPECT_EQ(withAlpha<Mode>(B, L, 255, 1.0f), plain<Mode>(B, L, 1.0f));
    // Opacity 0 in the plain functor gives the working byte full weight and the layer none.
    EXPECT_EQ(plain<Mode>(B, L, 0.0f), B);
}

}  // namespace

TEST(BlendModes, LiteralResultsOfEveryMode)
{
    checkMode<blend::Normal>(kTables[0]);
    checkMode<blend::Overlay>(kTables[1]);
    checkMode<blend::Multiply>(kTables[2]);
    checkMode<blend::Add>(kTables[3]);
    checkMode<blend::Subtract>(kTables[4]);
    checkMode<blend::Difference>(kTables[5]);
    checkMode<blend::HardLight>(kTables[6]);
    checkMode<blend::Screen>(kTables[7]);
    checkMode<blend::ColorBurn>(kTables[8]);
}

TEST(BlendModes, AlphaExtremesAndZeroOpacityOverAllBytePairs)
{
    checkAlphaExtremes<blend::Normal>("normal");
    checkAlphaExtremes<blend::Overlay>("overlay");
    checkAlphaExtremes<blend::Multiply>("multiply");
    checkAlphaExtremes<blend::Add>("add");
    checkAlphaExtremes<blend::Subtract>("subtract");
    checkAlphaExtremes<blend::Difference>("difference");
    checkAlphaExtremes<blend::HardLight>("hard_light");
    checkAlphaExtremes<blend::Screen>("screen");
    checkAlphaExtremes<blend::ColorBurn>("color_burn");
}

TEST(BlendModes, NormalAtFullOpacityCopiesAndTruncatesAtHalf)
{
    std::vector<unsigned char> B = {0, 17, 255}, L = {255, 200, 3};
    // At opacity 1, Normal copies the layer exactly, the 0 and 255 ends included.
    EXPECT_EQ(plain<blend::Normal>(B, L, 1.0f), L);
    // 127.5 is truncated, not rounded.
    EXPECT_EQ(plain<blend::Normal>({0}, {255}, 0.5f)[0], 127);
}

TEST(BlendModes, ColorBurnWithBlackLayerGivesZero)
{
    // A zero layer byte is where the colour-burn formula would divide by zero. The result must be
    // 0 for a black, middle or white working byte.
    EXPECT_EQ(plain<blend::ColorBurn>({0, 100, 255}, {0, 0, 0}, 1.0f), (std::vector<unsigned char>{0, 0, 0}));
}

// Opacity 2 weighs the layer by 2 and the working byte by -1, and opacity -1 does the reverse.
// Only the final channel value is clamped to the 0 to 255 range.
TEST(BlendModes, OpacityOutsideRangeIsClampedPerChannel)
{
    // Stored opacities are used as given; the channel result is clamped.
    EXPECT_EQ(plain<blend::Normal>({100}, {200}, 2.0f)[0], 255);   // 400 - 100
    EXPECT_EQ(plain<blend::Normal>({100}, {200}, -1.0f)[0], 0);    // -200 + 200 = 0
    EXPECT_EQ(plain<blend::Normal>({200}, {100}, -1.0f)[0], 255);  // -100 + 400
}

TEST(BlendModes, WorkingAlphaIsNeverWrittenAndChannelCountLimitsTheBlend)
{
    // RGBA working image under a plain RGB layer: three channels blended.
    std::vector<unsigned char> w = {10, 20, 30, 77}, l = {110, 120, 130};
    // The working image has four channels and the layer three, and only three are blended. The
    // working alpha of 77 is kept, while the colour becomes the layer's because the opacity is 1
    // and its complement 0.
    run(1, 1, FilterFunctorMix(w.data(), 4, l.data(), 3, 1.0f, 0.0f, 3));
    EXPECT_EQ(w, (std::vector<unsigned char>{110, 120, 130, 77}));

    // RGBA under the alpha variant: colour from the layer, alpha kept.
    w = {10, 20, 30, 77};
    std::vector<unsigned char> la = {110, 120, 130, 255};
    // The layer alpha is 255 at opacity 1, so the colour is copied whole. The fourth working byte
    // is still left alone.
    run(1, 1, FilterFunctorMixAlpha(w.data(), 4, la.data(), 1.0f, 3));
    EXPECT_EQ(w, (std::vector<unsigned char>{110, 120, 130, 77}));

    // Two-channel pair: only two channels are touched.
    std::vector<unsigned char> w2 = {10, 20, 10, 20}, l2 = {200, 100, 200, 100};
    // The pass is one pixel wide and two high, with two channels each: 10 + 200 = 210 and 20 + 100
    // = 120 in both pixels.
    run(1, 2, FilterFunctorAdd(w2.data(), 2, l2.data(), 2, 1.0f, 0.0f, 2));
    EXPECT_EQ(w2, (std::vector<unsigned char>{210, 120, 210, 120}));
}

TEST(BlendModes, AlphaMerge)
{
    std::vector<unsigned char> w = {1, 2, 3, 100, 1, 2, 3, 100}, l = {9, 9, 9, 200, 9, 9, 9, 200};
    // Channel index 3 is the alpha of a four-channel pixel. A 1x1 pass reaches only the first
    // pixel, so w[7] stays at 100.
    run(1, 1, FilterFunctorAddChannel(w.data(), 4, l.data(), 4, 3, 0.5f, 0.5f));
    EXPECT_EQ(w[3], 200);  // (100 + 200) * 0.5 + 100 * 0.5
    EXPECT_EQ(w[7], 100);  // second pixel outside the 1x1 pass
    EXPECT_EQ(w[0], 1);
    // w[3] starts this pass at 200 from the pass above. With weights 1 and 0, 200 + 200 = 400 and
    // 100 + 200 = 300 are both clamped to 255.
    run(2, 1, FilterFunctorAddChannel(w.data(), 4, l.data(), 4, 3, 1.0f, 0.0f));
    EXPECT_EQ(w[3], 255);  // clamped
    EXPECT_EQ(w[7], 255);  // 100 + 200 clamped
}

TEST(BlendModes, BandedPassEqualsSingleThreadedPass)
{
    // 83 rows do not split evenly into 5 bands, so the banded pass must handle a band of uneven
    // height.
    const int width = 37, height = 83;
    std::vector<unsigned char> working(width * height * 3), layer(width * height * 4);
    // A fixed seed makes the pseudo-random images the same on every run, so a failure can be
    // repeated.
    unsigned seed = 12345;
    for (auto& v : working) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    for (auto& v : layer) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);

    std::vector<unsigned char> single = working, banded = working;
    run(width, height, FilterFunctorOverlayAlpha(single.data(), 3, layer.data(), 0.8f, 3), 1);
    run(width, height, FilterFunctorOverlayAlpha(banded.data(), 3, layer.data(), 0.8f, 3), 5);
    EXPECT_EQ(single, banded);
    // This guards against a pass that changes nothing, which would make the single and banded
    // results equal trivially.
    EXPECT_NE(single, working);
}
