// Per-channel table layers on RGB rows wide enough for the vectorised row
// path (groups of 64 pixels) plus a remainder: exact against the formulas,
// one thread against many.
#include <gtest/gtest.h>

#include <vector>

#include "layers/effects/FilterFunctorChannelTables.h"
#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerColorTemperatureTint.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerVignette.h"
#include "tests/effects/EffectTestSupport.h"

using namespace inkwave;
using effecttest::makePicture;
using effecttest::run;

namespace {

void expectExactOnEveryThreadCount(Layer& layer, const oracle::Picture& in, const oracle::Picture& expected)
{
    const oracle::Picture one = run(layer, in, 1);
    EXPECT_EQ(effecttest::maxDifference(expected, one), 0);
    EXPECT_EQ(run(layer, in, 8).pixels, one.pixels);
}

}  // namespace

TEST(ColourLayersWideRows, TableLayersMatchFormulasOnRgb)
{
    // 64 x 3 + 13 pixels: three whole groups and a remainder on every row.
    const oracle::Picture in = makePicture(205, 47, 3, 11);
    {
        LayerGammaExposure layer(3);
        nk::set_param("gamma", layer.m_parameters, 0.6f);
        nk::set_param("exposure", layer.m_parameters, 1.7f);
        oracle::Picture expected = in;
        oracle::gammaExposure(expected, 0.6f, 1.7f);
        expectExactOnEveryThreadCount(layer, in, expected);
    }
    {
        LayerColorTemperatureTint layer(1);
        nk::set_param("temperature", layer.m_parameters, 41.0f);
        nk::set_param("tint", layer.m_parameters, -23.0f);
        oracle::Picture expected = in;
        oracle::temperatureTint(expected, 41.0f, -23.0f);
        expectExactOnEveryThreadCount(layer, in, expected);
    }
    const float settings[][2] = {{0, 1}, {30, 2.5f}, {-80, 0.3f}};
    for (const auto& s : settings) {
        LayerBrightnessContrast layer(2);
        nk::set_param("brightness", layer.m_parameters, s[0]);
        nk::set_param("contrast", layer.m_parameters, s[1]);
        oracle::Picture expected = in;
        oracle::brightnessContrast(expected, s[0], s[1]);
        SCOPED_TRACE(testing::Message() << s[0] << " " << s[1]);
        expectExactOnEveryThreadCount(layer, in, expected);
    }
}

TEST(ColourLayersWideRows, LargestByteThroughEachChannelsTable)
{
    // A table of its own per channel; 64 x 3 + 13 pixels, with the largest
    // byte in each channel in turn and ties.
    unsigned char tables[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) tables[c][v] = static_cast<unsigned char>((v * (3 + 2 * c) + 17 * c) & 255);
    for (int channels : {3, 4}) {
        const oracle::Picture in = makePicture(205, 1, channels, 5);
        std::vector<unsigned char> row = in.pixels;
        for (size_t i = 0; i + 2 < row.size(); i += channels * 7) row[i + 1] = row[i];  // ties
        std::vector<unsigned char> expected = row;
        for (size_t i = 0; i < expected.size(); i += channels) {
            unsigned char* p = &expected[i];
            const unsigned char m = std::max(p[0], std::max(p[1], p[2]));
            for (int c = 0; c < 3; ++c) p[c] = tables[c][m];
        }
        mapLargestByteRow(row.data(), 205, channels, tables);
        EXPECT_EQ(row, expected) << channels << " channels";
    }
}

TEST(VignetteLayer, RepeatedPassesFollowSizeAndSetting)
{
    // One layer reused across sizes and settings must never apply the
    // factors of an earlier pass.
    LayerVignette layer(8);
    const struct {
        int width, height;
        float r, p;
    } passes[] = {{90, 60, 1.0f, 0.8f}, {90, 60, 1.0f, 0.8f}, {61, 45, 1.0f, 0.8f},
                  {90, 60, 1.5f, 0.8f}, {90, 60, 1.5f, 1.9f}, {90, 60, 1.0f, 0.8f}};
    for (const auto& pass : passes) {
        nk::set_param("r", layer.m_parameters, pass.r);
        nk::set_param("p", layer.m_parameters, pass.p);
        const oracle::Picture in = makePicture(pass.width, pass.height, 3, 21);
        oracle::Picture expected = in;
        oracle::vignette(expected, pass.r, pass.p);
        EXPECT_EQ(effecttest::maxDifference(expected, run(layer, in, 8)), 0)
            << pass.width << "x" << pass.height << " " << pass.r << " " << pass.p;
    }
}
