/*
 * Checks four image filters against pixel values worked out by hand: recolouring tool images,
 * tinting pixels beside transparent ones, flattening alpha onto a background with a contrast
 * stretch, and cutting a frame and rounded corners into the alpha plane. Each test starts from
 * makeImage's flat colour and uniform alpha, changes a few pixels, and compares single pixels, and
 * often every alpha value, after the call.
 */
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/image.h>

#include "foundation/BitmapFilters.h"

using namespace nk::wx;

namespace {

// An image of one colour with an alpha plane of one value.
wxImage makeImage(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    // InitAlpha must come before SetAlpha, which needs the alpha plane to exist.
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetAlpha(x, y, a);
    return image;
}

}  // namespace

TEST(BitmapFilters, ToolImagesTakeFlatColoursAndKeepAlpha) {
    wxImage normal = makeImage(2, 2, 10, 20, 30, 255);
    wxImage disabled = makeImage(2, 2, 40, 50, 60, 255);
    normal.SetAlpha(1, 1, 77);
    disabled.SetAlpha(0, 1, 33);
    // Both images are recoloured in place while their alpha planes are kept, including the two
    // altered values.
    filterToolImagesConstantColor(normal, disabled, wxColour(100, 100, 100), wxNullColour, wxNullColour);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(normal.GetRed(x, y), 100);
            EXPECT_EQ(normal.GetBlue(x, y), 100);
            EXPECT_EQ(disabled.GetRed(x, y), 177);
            EXPECT_EQ(disabled.GetGreen(x, y), 177);
        }
    EXPECT_EQ(normal.GetAlpha(1, 1), 77);
    EXPECT_EQ(disabled.GetAlpha(0, 1), 33);

    // A valid disabled colour is used as it is; an invalid image is skipped.
    wxImage none;
    filterToolImagesConstantColor(none, disabled, wxColour(100, 100, 100), wxColour(1, 2, 3), wxColour(9, 9, 9));
    EXPECT_FALSE(none.IsOk());
    EXPECT_EQ(disabled.GetRed(1, 1), 1);
    EXPECT_EQ(disabled.GetGreen(1, 1), 2);
    EXPECT_EQ(disabled.GetBlue(1, 1), 3);
}

TEST(BitmapFilters, StrokeInsideBlendsByTransparentNeighbours) {
    wxImage image = makeImage(7, 5, 0, 0, 0, 255);
    // (2,2) sees two transparent pixels within radius 1; (5,2) sees four.
    image.SetAlpha(1, 2, 0);
    image.SetAlpha(3, 2, 0);
    image.SetAlpha(5, 1, 0);
    image.SetAlpha(4, 2, 0);
    image.SetAlpha(6, 2, 0);
    image.SetAlpha(5, 3, 0);
    image.SetAlpha(0, 0, 128);
    wxImage before = image.Copy();
    // Each transparent neighbour adds a quarter of the stroke colour: (2,2) with two gives 200 ×
    // 2/4 = 100 red and 25 blue, and (5,2) with four gets the full colour; the half alpha at (0,0)
    // must also survive.
    filterImageStrokeInside(image, wxColour(200, 100, 50), 1);
    EXPECT_EQ(image.GetRed(2, 2), 100);
    EXPECT_EQ(image.GetGreen(2, 2), 50);
    EXPECT_EQ(image.GetBlue(2, 2), 25);
    EXPECT_EQ(image.GetRed(5, 2), 200);
    EXPECT_EQ(image.GetBlue(5, 2), 50);
    // One transparent neighbour: a quarter.
    EXPECT_EQ(image.GetRed(0, 2), 50);
    // Far from transparent pixels nothing changes; alpha never changes.
    EXPECT_EQ(image.GetRed(0, 4), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(image.GetAlpha(x, y), before.GetAlpha(x, y));

    // Radius 0 reaches no neighbour, so nothing changes; an image without alpha is left without it
    // and untouched.
    wxImage same = before.Copy();
    filterImageStrokeInside(same, wxColour(200, 100, 50), 0);
    EXPECT_EQ(same.GetRed(2, 2), 0);
    wxImage opaque(3, 3);
    filterImageStrokeInside(opaque, wxColour(200, 100, 50), 2);
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_EQ(opaque.GetRed(1, 1), 0);
}

// Each case checks out = grey + (in − grey) × factor, clamped to 0–255, using grey's low byte: 100
// about 128 by 2 gives 128 − 56 = 72, 200 gives 272 and clamps to 255, and 384 acts as 128.
TEST(BitmapFilters, AlphaBackgroundContrastAndFlatten) {
    struct Case {
        unsigned char in;
        float factor;
        int grey;
        unsigned char out;
    };
    const Case cases[] = {
        {200, 2.0f, 128, 255}, {128, 2.0f, 128, 128}, {100, 2.0f, 128, 72},
        {10, 2.0f, 128, 0},    {100, 1.0f, 128, 100}, {100, 2.0f, 128 + 256, 72},  // low byte of grey
        {100, 0.5f, 0, 50},
    };
    for (const Case& c : cases) {
        wxImage image = makeImage(1, 1, c.in, c.in, c.in, 255);
        filterImageAlphaBg(image, wxColour(1, 2, 3), c.factor, c.grey);
        EXPECT_EQ(image.GetRed(0, 0), c.out) << int(c.in) << " x" << c.factor << " about " << c.grey;
    }

    wxImage image = makeImage(3, 1, 100, 150, 200, 255);
    image.SetAlpha(1, 0, 0);
    image.SetAlpha(2, 0, 51);  // A = 0.2
    // Every pixel ends fully opaque after blending, so the result is flat.
    filterImageAlphaBg(image, wxColour(10, 20, 30), 1.0f, 127);
    EXPECT_EQ(image.GetRed(0, 0), 100);  // opaque pixels unchanged with factor 1
    EXPECT_EQ(image.GetBlue(0, 0), 200);
    EXPECT_EQ(image.GetRed(1, 0), 10);  // alpha 0 gives the background
    EXPECT_EQ(image.GetGreen(1, 0), 20);
    EXPECT_EQ(image.GetBlue(1, 0), 30);
    EXPECT_EQ(image.GetRed(2, 0), 28);   // 100 * 0.2 + 10 * 0.8
    EXPECT_EQ(image.GetBlue(2, 0), 64);  // 200 * 0.2 + 30 * 0.8
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.GetAlpha(x, 0), 255);

    wxImage noAlpha(1, 1);
    noAlpha.SetRGB(0, 0, 200, 200, 200);
    // Without an alpha plane the image is left alone, though factor 2 would have clamped 200 to
    // 255.
    filterImageAlphaBg(noAlpha, wxColour(0, 0, 0), 2.0f, 128);
    EXPECT_EQ(noAlpha.GetRed(0, 0), 200);
}

TEST(BitmapFilters, RoundCornersClearsFrameAndCutsCorners) {
    wxImage image = makeImage(20, 20, 0, 0, 0, 255);
    // With 2 and 1 the outer ring becomes transparent, the pixel one step in at each corner is
    // cleared, and its two side neighbours get 128.
    roundImageCornersAlpha(image, 2, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int expected = 255;
            if (x == 0 || y == 0 || x == 19 || y == 19) expected = 0;
            const bool corner = (x == 1 || x == 18) && (y == 1 || y == 18);
            const bool nextToCorner =
                ((x == 2 || x == 17) && (y == 1 || y == 18)) || ((y == 2 || y == 17) && (x == 1 || x == 18));
            if (corner) expected = 0;
            if (nextToCorner) expected = 128;
            ASSERT_EQ(image.GetAlpha(x, y), expected) << x << "," << y;
        }

    wxImage soft = makeImage(10, 8, 0, 0, 0, 0);
    // With 1 and 0 only the four corner pixels change, to 128, even from alpha 0.
    roundImageCornersAlpha(soft, 1, 0);
    EXPECT_EQ(soft.GetAlpha(0, 0), 128);
    EXPECT_EQ(soft.GetAlpha(9, 0), 128);
    EXPECT_EQ(soft.GetAlpha(9, 7), 128);
    EXPECT_EQ(soft.GetAlpha(0, 7), 128);
    EXPECT_EQ(soft.GetAlpha(1, 0), 0);

    // Too small, or border too wide: nothing happens.
    wxImage small = makeImage(4, 4, 0, 0, 0, 255);
    roundImageCornersAlpha(small, 2, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(small.GetAlpha(x, y), 255);
    wxImage other = makeImage(10, 10, 0, 0, 0, 255);
    roundImageCornersAlpha(other, 3, 2);
    EXPECT_EQ(other.GetAlpha(1, 1), 0);
    EXPECT_EQ(other.GetAlpha(2, 2), 255);  // style 3: the frame only
    wxImage wide = makeImage(10, 10, 0, 0, 0, 255);
    // A border of 7 on a 10-pixel side is too wide, so even the frame pixel at (0,0) stays.
    roundImageCornersAlpha(wide, 2, 7);
    EXPECT_EQ(wide.GetAlpha(0, 0), 255);
}
