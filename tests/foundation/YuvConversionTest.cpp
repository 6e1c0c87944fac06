/*
 * Checks RGB24ToYuv420p. It uses BT.601 integer formulas: every pixel gets a Y sample, and each
 * 2x2 block gets one U and one V, taken from its top-left pixel. Strides may exceed the width, and
 * padding bytes must stay untouched. The last test checks that the exported lookup tables hold the
 * coefficient products.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/YuvConversion.h"

using nk::image::RGB24ToYuv420p;

namespace {

// ints, so failures print numbers rather than characters.
struct Yuv {
    int y, u, v;
};

// Converts a 1x1 image with strides of 1, so the single chroma sample comes from the only pixel.
Yuv convertOne(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char rgb[3] = {r, g, b};
    unsigned char y = 0, u = 0, v = 0;
    const int one = 1;
    RGB24ToYuv420p(&y, 1, &u, 1, &v, 1, rgb, one, one);
    return {y, u, v};
}

}  // namespace

TEST(YuvConversion, Bt601VectorsOfPrimaryColours) {
    struct Case {
        unsigned char r, g, b;
        Yuv expected;
    };
    // White maps to 235 and black to 16, with neutral chroma of 128. The primaries give the usual
    // studio-range vectors.
    const Case cases[] = {
        {255, 255, 255, {235, 128, 128}}, {0, 0, 0, {16, 128, 128}},   {255, 0, 0, {81, 90, 239}},
        {0, 255, 0, {144, 54, 34}},       {0, 0, 255, {40, 239, 110}},
    };
    for (const Case& c : cases) {
        const Yuv got = convertOne(c.r, c.g, c.b);
        EXPECT_EQ(got.y, c.expected.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(got.u, c.expected.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(got.v, c.expected.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// The shift is arithmetic, so a negative sum rounds toward minus infinity and the 128 bias leaves
// 127.
TEST(YuvConversion, ChromaShiftRoundsTowardMinusInfinity) {
    // U of (1, 0, 0): -38 >> 8 is -1, not 0.
    EXPECT_EQ(convertOne(1, 0, 0).u, 127);
    // V of (0, 0, 1): -18 >> 8 is -1.
    EXPECT_EQ(convertOne(0, 0, 1).v, 127);
    // Y has no rounding term: 66 + 129 + 25 = 220 >> 8 = 0.
    EXPECT_EQ(convertOne(1, 1, 1).y, 16);
}

// Each Y comes from its own pixel. The single U and V (90, 239) match red, the top-left pixel of
// the block.
TEST(YuvConversion, ChromaComesFromTopLeftPixelOfEachBlock) {
    const unsigned char rgb[12] = {255, 0, 0,   0,   255, 0,     // top row: red, green
                                   0,   0, 255, 255, 255, 255};  // blue, white
    unsigned char y[4], u[1], v[1];
    const int two = 2;
    RGB24ToYuv420p(y, 2, u, 1, v, 1, rgb, two, two);
    EXPECT_EQ(y[0], 81);
    EXPECT_EQ(y[1], 144);
    EXPECT_EQ(y[2], 40);
    EXPECT_EQ(y[3], 235);
    EXPECT_EQ(u[0], 90);
    EXPECT_EQ(v[0], 239);
}

// A 3x3 image with wider strides. Buffers are prefilled with 0xAA so any write past the width or
// past the two chroma columns shows up.
TEST(YuvConversion, OddSizesAndStridesFillOnlyTheirSamples) {
    const int w = 3, h = 3;
    std::vector<unsigned char> rgb(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        rgb[i * 3] = static_cast<unsigned char>(i * 20);
        rgb[i * 3 + 1] = static_cast<unsigned char>(255 - i * 20);
        rgb[i * 3 + 2] = static_cast<unsigned char>(i * 7);
    }
    const int yStride = 5, cStride = 4;
    std::vector<unsigned char> y(yStride * h, 0xAA), u(cStride * 2, 0xAA), v(cStride * 2, 0xAA);
    RGB24ToYuv420p(y.data(), yStride, u.data(), cStride, v.data(), cStride, rgb.data(), w, h);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < yStride; ++j) {
            if (j >= w) {
                EXPECT_EQ(y[i * yStride + j], 0xAA) << "stride padding written";
                continue;
            }
            const int p = (i * w + j) * 3;
            EXPECT_EQ(y[i * yStride + j], ((66 * rgb[p] + 129 * rgb[p + 1] + 25 * rgb[p + 2]) >> 8) + 16);
        }
    }
    // Chroma: ceil(3/2) = 2 samples by 2 rows, from pixels (0,0), (0,2), (2,0), (2,2).
    for (int ci = 0; ci < 2; ++ci) {
        for (int cj = 0; cj < cStride; ++cj) {
            if (cj >= 2) {
                EXPECT_EQ(u[ci * cStride + cj], 0xAA);
                EXPECT_EQ(v[ci * cStride + cj], 0xAA);
                continue;
            }
            // For chroma sample (ci, cj), the source pixel is at row ci*2 and column cj*2; for
            // example, (1, 1) reads pixel (2, 2).
            const int p = ((ci * 2) * w + cj * 2) * 3;
            const int r = rgb[p], g = rgb[p + 1], b = rgb[p + 2];
            EXPECT_EQ(u[ci * cStride + cj], ((-38 * r - 74 * g + 112 * b) >> 8) + 128);
            EXPECT_EQ(v[ci * cStride + cj], ((112 * r - 94 * g - 18 * b) >> 8) + 128);
        }
    }
}

// The tables hold the coefficient times the index, with negative coefficients kept negative: for
// example, lookup_m_38[3] is -114.
TEST(YuvConversion, LookupTablesHoldTheProducts) {
    EXPECT_EQ(nk::image::lookup66[0], 0);
    EXPECT_EQ(nk::image::lookup66[255], 66 * 255);
    EXPECT_EQ(nk::image::lookup129[2], 258);
    EXPECT_EQ(nk::image::lookup25[10], 250);
    EXPECT_EQ(nk::image::lookup112[255], 28560);
    EXPECT_EQ(nk::image::lookup_m_38[3], -114);
    EXPECT_EQ(nk::image::lookup_m_74[255], -18870);
    EXPECT_EQ(nk::image::lookup_m_94[1], -94);
    EXPECT_EQ(nk::image::lookup_m_18[100], -1800);
}
