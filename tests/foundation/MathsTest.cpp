/*
 * Checks the numeric helpers used in rendering: the inverse and product of 4x4 float matrices,
 * blackbody colours, glyph layout for a bitmap font, and mipmap generation. Matrices are built
 * from 16 floats in storage order, so the indices in the tests are storage indices. Expected
 * values are worked out by hand from small inputs, so most checks use exact equality.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/Blackbody.h"
#include "foundation/Matrix4x4.h"
#include "foundation/MipMap.h"
#include "foundation/OGLText.h"
#include "foundation/sml.h"

using Mat = nk::math::matrix4x4<float>;

namespace {

// Copies the 16 floats in storage order; a translation sits in elements 12 to 14, as the first
// inverse test shows.
Mat fromArray(const std::array<float, 16>& a) { return Mat(a.data()); }

// A tolerance of 0 asks for exact equality; the failing index is printed to locate the element.
void expectNear(const Mat& a, const Mat& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

}  // namespace

TEST(Matrix4x4Test, InverseOfAffineMatrices) {
    // A translation by (2, -3, 4) must invert exactly to (-2, 3, -4).
    const Mat translation = fromArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, -3, 4, 1});
    expectNear(translation.inverse(), fromArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, 3, -4, 1}), 0);

    // Rotation, scale and translation: M * inverse(M) is the identity.
    const Mat m = fromArray({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1});
    // Both product orders are checked, because either one alone could hide a transposed inverse.
    expectNear(m * m.inverse(), Mat(), 1e-6f);
    expectNear(m.inverse() * m, Mat(), 1e-6f);
}

// Elements 3 and 7 lie outside the affine part, each with its own tolerance. A value of 2e-6 in
// element 3 exceeds 1e-6, so the identity comes back. A value of 9e-6 in element 7 stays within
// 1e-5, so the translation of 5 in element 12 still inverts to -5.
TEST(Matrix4x4Test, InverseFallsBackToIdentity) {
    Mat almost;
    almost[3] = 2e-6f;  // the tolerance for e3 is 1e-6
    almost[12] = 5;
    EXPECT_EQ(almost.inverse(), Mat());
    Mat within;
    within[7] = 9e-6f;  // e7 allows 1e-5
    within[12] = 5;
    EXPECT_EQ(within.inverse()[12], -5.0f);

    // A perspective matrix (element 11 is -1, element 15 is 0) and a matrix whose 3x3 part has
    // determinant 1e-3 * 1e-3 * 1e-2 = 1e-8 both give the identity.
    const Mat projection = fromArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -0.2f, 0});
    EXPECT_EQ(projection.inverse(), Mat());
    const Mat singular = fromArray({1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-2f, 0, 1, 1, 1, 1});
    EXPECT_EQ(singular.inverse(), Mat());
}

// Checks that p[4i+j] is the sum over k of a[4i+k] * b[4k+j]. With b[i] = (16 - i) / 2, p[0] = 1*8
// + 2*6 + 3*4 + 4*2 = 40. Small half-integers keep every sum exact in float.
TEST(Matrix4x4Test, ProductFollowsTheStorageFormula) {
    std::array<float, 16> a{}, b{};
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(16 - i) * 0.5f;
    }
    const Mat p = fromArray(a) * fromArray(b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
            EXPECT_EQ(p[4 * i + j], sum);
        }
    EXPECT_EQ(fromArray(a) * Mat(), fromArray(a));
    EXPECT_EQ(Mat() * fromArray(a), fromArray(a));

    // The double-precision sml product must match the float one exactly, and sa(1, 2) reads
    // storage index 4*1 + 2 = 6, which holds 7.
    sml::mat<double, 4, 4> sa, sb;
    for (int i = 0; i < 16; ++i) {
        sa[i] = a[i];
        sb[i] = b[i];
    }
    const sml::mat<double, 4, 4> sp = sml::prod(sa, sb);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sp[i], static_cast<double>(p[i]));
    EXPECT_EQ(sa(1, 2), 7.0);  // row after row
}

// With the last argument false, 1000 K gives the 1667 K colour and blue stays negative. With it
// true, 40000 K gives the 25000 K colour, and the out-of-range channels come out as 1 or 0.
TEST(BlackbodyTest, ReferenceColoursAndLimits) {
    struct Case { float kelvin, r, g, b; };
    for (const Case& c : {Case{1667, 2.965118f, 0.520923f, -0.040822f}, Case{4000, 1.415218f, 0.923699f, 0.533179f},
                          Case{6500, 1.042981f, 0.983719f, 1.034710f}, Case{25000, 0.727556f, 0.987430f, 1.926727f}}) {
        float r, g, b;
        nk::image::blackbodyToRGB(c.kelvin, r, g, b, false);
        EXPECT_NEAR(r, c.r, 1e-4f) << c.kelvin;
        EXPECT_NEAR(g, c.g, 1e-4f) << c.kelvin;
        EXPECT_NEAR(b, c.b, 1e-4f) << c.kelvin;
    }
    float r1, g1, b1, r2, g2, b2;
    nk::image::blackbodyToRGB(1000.0f, r1, g1, b1, false);
    nk::image::blackbodyToRGB(1667.0f, r2, g2, b2, false);
    EXPECT_EQ(std::make_tuple(r1, g1, b1), std::make_tuple(r2, g2, b2));
    EXPECT_LT(b1, 0.0f);
    nk::image::blackbodyToRGB(40000.0f, r1, g1, b1, true);
    nk::image::blackbodyToRGB(25000.0f, r2, g2, b2, true);
    EXPECT_EQ(std::make_tuple(r1, g1, b1), std::make_tuple(r2, g2, b2));
    EXPECT_EQ(b1, 1.0f);
    nk::image::blackbodyToRGB(1000.0f, r1, g1, b1, true);
    EXPECT_EQ(r1, 1.0f);
    EXPECT_EQ(b1, 0.0f);
}

TEST(OGLTextTest, LayoutOfGlyphsAndLines) {
    nk::rendering::OGLText<wchar_t> font;
    font.m_iLineHeight = 10;
    font.m_uFirstChar = 'a';
    font.m_uLastChar = 'b';
    font.m_charIndex = {0, 1};
    font.m_glyphs = {{'a', 0, 0, 4, 8, 0.0f, 0.0f, 0.5f, 1.0f}, {'b', 0, 0, 6, 8, 0.5f, 0.0f, 1.0f, 1.0f}};
    struct V { float s, t, x, y; };
    std::vector<V> out;
    font.layout(L"a\nZb", 1.0f, 100.0f, 2.0f, [&](float s, float t, float x, float y) { out.push_back({s, t, x, y}); });
    ASSERT_EQ(out.size(), 8u);
    // First glyph at the start: (x, y), (x, y - h), (x + w, y - h), (x + w, y).
    EXPECT_EQ(out[0].x, 1.0f);
    EXPECT_EQ(out[0].y, 100.0f);
    EXPECT_EQ(out[1].y, 84.0f);
    EXPECT_EQ(out[2].x, 9.0f);
    EXPECT_EQ(out[2].s, 0.5f);
    EXPECT_EQ(out[2].t, 1.0f);
    EXPECT_EQ(out[3].t, 0.0f);
    // After the newline: back at the start x, 1.5 line heights (times scale)
    // lower; the uncovered 'Z' neither draws nor advances.
    EXPECT_EQ(out[4].x, 1.0f);
    // 70 is 100 minus 1.5 * 10 * 2. The next vertex's s of 0.5 is where 'b' starts in the texture.
    EXPECT_EQ(out[4].y, 70.0f);
    EXPECT_EQ(out[4].s, 0.5f);
    // 13 is 1 plus the width 6 of 'b' times 2.
    EXPECT_EQ(out[6].x, 13.0f);
}

TEST(MipMapTest, FourByFourRgba) {
    // Levels 1 and 2 start as 0xAA, so any byte that still holds it was not written.
    std::vector<unsigned char> l0(4 * 4 * 4), l1(2 * 2 * 4, 0xAA), l2(4, 0xAA);
    for (int i = 0; i < 16; ++i) {
        l0[i * 4 + 0] = static_cast<unsigned char>(i * 10);
        l0[i * 4 + 1] = 7;
        l0[i * 4 + 2] = static_cast<unsigned char>(i);
        l0[i * 4 + 3] = static_cast<unsigned char>(i % 4 == 0 ? 100 : 10 * i);
    }
    unsigned char* levels[] = {l0.data(), l1.data(), l2.data()};
    nk::generateMipMap(4, 4, levels, 4, 0);
    // Top-left block: pixels 0, 1, 4, 5.
    EXPECT_EQ(l1[0], (0 + 10 + 40 + 50) / 4);
    EXPECT_EQ(l1[1], 7);
    EXPECT_EQ(l1[2], (0 + 1 + 4 + 5) / 4);
    // Alphas 100, 10, 100, 50: mean 65, nearest is 50.
    EXPECT_EQ(l1[3], 50);
    EXPECT_NE(l2[0], 0xAA);

    // Alpha mode 2 takes each block's top-left alpha. The second block's alphas are 20, 30, 60 and
    // 70, and it keeps 20.
    nk::generateMipMap(4, 4, levels, 4, 1);
    EXPECT_EQ(l1[3], 100);
    nk::generateMipMap(4, 4, levels, 4, 2);
    EXPECT_EQ(l1[3], 100);
    EXPECT_EQ(l1[7], 20);  // top-left of the second block is pixel 2
}

// From an 8x2 base, level 1 averages 2x2 blocks: (0 + 1 + 8 + 9) / 4 = 4 in integers. Each one-row
// level below it copies every other pixel of the level above.
TEST(MipMapTest, OneRowLevelsTakeEveryOtherPixel) {
    std::vector<unsigned char> l0(8 * 2 * 3), l1(4 * 3), l2(2 * 3), l3(3, 0xEE);
    for (int i = 0; i < 16; ++i) l0[i * 3] = static_cast<unsigned char>(i);
    unsigned char* levels[] = {l0.data(), l1.data(), l2.data(), l3.data()};
    nk::generateMipMap(8, 2, levels, 3, 0);
    EXPECT_EQ(l1[0], (0 + 1 + 8 + 9) / 4);
    EXPECT_EQ(l1[3], (2 + 3 + 10 + 11) / 4);
    EXPECT_EQ(l2[0], l1[0]);
    EXPECT_EQ(l2[3], l1[6]);
    EXPECT_EQ(l3[0], l2[0]);

    std::vector<unsigned char> row(8 * 3, 1), untouched(4 * 3, 9);
    unsigned char* small[] = {row.data(), untouched.data()};
    // With a base only one row high, level 1 keeps its 9s, so it is not written.
    nk::generateMipMap(8, 1, small, 3, 0);
    EXPECT_EQ(untouched[0], 9);
}
