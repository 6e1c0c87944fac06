/*
 * Checks that the engine's rescaler gives exactly the bytes of wxImage::Scale at
 * wxIMAGE_QUALITY_HIGH. Each case builds a seeded noise picture, scales it once with wx as the
 * reference, then rescales copies with rescalePicture or rescalePixels on 1 and 8 threads and
 * compares every colour and alpha byte through expectSameBytes. The cases cover wx's own planes,
 * interleaved RGBA buffers, a kept mask colour, a same-size call, RGB pictures that are grey, and
 * one-byte grey input written out as RGB.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <wx/image.h>

#include "engine/PictureRescale.h"

using namespace inkwave;

namespace {

// Noise, with alpha mixing fully clear, fully opaque and partial pixels so
// that the weighting by alpha and the all-clear case both show.
wxImage noisePicture(int w, int h, bool alpha, unsigned seed)
{
    // A fixed seed makes each picture reproducible, so a failing case shows the same bytes on
    // every run.
    std::mt19937 rng(seed);
    // The colour plane is not cleared here, because the loop below writes every byte of it.
    wxImage picture(w, h, false);
    unsigned char* rgb = picture.GetData();
    for (int i = 0; i < w * h * 3; ++i) rgb[i] = static_cast<unsigned char>(rng());
    if (alpha) {
        picture.SetAlpha();
        unsigned char* a = picture.GetAlpha();
        for (int i = 0; i < w * h; ++i) {
            // Kind 0 gives a clear pixel, kind 1 an opaque one, and kinds 2 and 3 a random byte,
            // so about half the pixels carry partial alpha.
            const unsigned kind = rng() % 4;
            a[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(rng());
        }
    }
    return picture;
}

// Fatal asserts return from this helper only, but they keep memcmp from reading past a buffer when
// the sizes differ.
void expectSameBytes(const wxImage& expected, const wxImage& actual, const std::string& what)
{
    ASSERT_TRUE(actual.IsOk()) << what;
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
    // n counts pixels: the colour plane holds 3n bytes and the alpha plane holds n.
    const size_t n = static_cast<size_t>(expected.GetWidth()) * expected.GetHeight();
    EXPECT_EQ(std::memcmp(actual.GetData(), expected.GetData(), n * 3), 0) << what;
    // Alpha has to be present or absent on both sides before the alpha planes can be compared.
    ASSERT_EQ(actual.HasAlpha(), expected.HasAlpha()) << what;
    if (expected.HasAlpha()) {
        EXPECT_EQ(std::memcmp(actual.GetAlpha(), expected.GetAlpha(), n), 0) << what;
    }
}

struct Case {
    int sourceWidth, sourceHeight, width, height;
};

// Up, down, one side up and one down, one side kept, sizes 1 and 2, odd
// sizes, and pictures tall enough to be cut into bands.
const Case kCases[] = {
    {64, 48, 128, 96},   {64, 48, 32, 24},   {64, 48, 100, 20},  {64, 48, 20, 100},
    {7, 5, 3, 2},        {1, 1, 5, 7},       {2, 2, 1, 1},       {5, 7, 1, 1},
    {1, 9, 3, 1},        {2, 3, 9, 1},       {2, 2, 3, 3},       {3, 3, 2, 2},
    {9, 9, 9, 4},        {9, 9, 4, 9},       {33, 17, 99, 51},   {100, 100, 37, 41},
    {301, 203, 256, 256}, {203, 301, 97, 233}, {250, 260, 61, 83}, {61, 83, 250, 260},
    {640, 480, 1, 300},  {17, 400, 300, 2},
};

}  // namespace

TEST(PictureRescale, SameBytesAsWxHighQualityOnOneAndEightThreads)
{
    // The seed counts up across cases and alpha choices, so every picture is different (the first
    // case uses seed 1 without alpha and 2 with).
    unsigned seed = 1;
    for (const Case& c : kCases) {
        for (bool alpha : {false, true}) {
            const wxImage source = noisePicture(c.sourceWidth, c.sourceHeight, alpha, seed++);
            // The reference is made once and used for both thread counts.
            const wxImage expected = source.Scale(c.width, c.height, wxIMAGE_QUALITY_HIGH);
            for (int threads : {1, 8}) {
                // rescalePicture changes its argument in place, so each run gets a copy and the
                // source stays whole for the next run.
                wxImage picture = source.Copy();
                rescalePicture(picture, c.width, c.height, threads);
                expectSameBytes(expected, picture,
                                std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " +
                                    std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    (alpha ? " with alpha" : "") + ", " + std::to_string(threads) + " threads");
            }
        }
    }
}

// Interleaved RGBA in and out (the engine's own pictures) gives wx's bytes too.
TEST(PictureRescale, InterleavedPlanesGiveTheSameBytes)
{
    // Both sides shrink, both sides grow, and one side each way.
    const Case cases[] = {{120, 90, 50, 41}, {50, 41, 120, 90}, {120, 41, 50, 90}};
    for (const Case& c : cases) {
        const wxImage source = noisePicture(c.sourceWidth, c.sourceHeight, true, 99);
        const wxImage expected = source.Scale(c.width, c.height, wxIMAGE_QUALITY_HIGH);
        // The RGB bytes and the alpha byte are packed into one buffer at 4 bytes a pixel, with the
        // alpha at offset 3.
        const size_t n = static_cast<size_t>(c.sourceWidth) * c.sourceHeight;
        std::vector<unsigned char> rgba(n * 4);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&rgba[i * 4], source.GetData() + i * 3, 3);
            rgba[i * 4 + 3] = source.GetAlpha()[i];
        }
        const size_t m = static_cast<size_t>(c.width) * c.height;
        std::vector<unsigned char> out(m * 4);
        // The colour and alpha pointers point into the same buffer, and each moves 4 bytes a
        // pixel, both in and out.
        rescalePixels(PicturePlanes{rgba.data(), 4, rgba.data() + 3, 4}, c.sourceWidth, c.sourceHeight,
                      PictureOutPlanes{out.data(), 4, out.data() + 3, 4}, c.width, c.height, 8);
        for (size_t i = 0; i < m; ++i) {
            // ASSERT stops at the first pixel that differs, so a failure names one index instead
            // of thousands.
            ASSERT_EQ(std::memcmp(&out[i * 4], expected.GetData() + i * 3, 3), 0) << "pixel " << i;
            ASSERT_EQ(out[i * 4 + 3], expected.GetAlpha()[i]) << "pixel " << i;
        }
    }
}

TEST(PictureRescale, KeepsTheMaskColourAndLeavesTheSameSizeAlone)
{
    wxImage masked = noisePicture(40, 30, false, 7);
    masked.SetMaskColour(1, 2, 3);
    // The reference comes from the masked picture, so wx's handling of the mask is what must be
    // matched.
    const wxImage expected = masked.Scale(60, 20, wxIMAGE_QUALITY_HIGH);
    rescalePicture(masked, 60, 20, 4);
    expectSameBytes(expected, masked, "masked");
    ASSERT_TRUE(masked.HasMask());
    EXPECT_EQ(masked.GetMaskRed(), 1);
    EXPECT_EQ(masked.GetMaskGreen(), 2);
    EXPECT_EQ(masked.GetMaskBlue(), 3);

    // At the same size, the bytes, including alpha, must stay exactly as they were before the
    // call.
    wxImage same = noisePicture(40, 30, true, 8);
    const wxImage before = same.Copy();
    rescalePicture(same, 40, 30, 4);
    expectSameBytes(before, same, "same size");
}

// Grey pictures (textures read as RGB) take a path that sums one channel:
// wx's bytes still, and a picture grey but for one pixel takes the full one.
TEST(PictureRescale, GreyPicturesGiveTheSameBytes)
{
    const Case cases[] = {{64, 48, 128, 96}, {33, 17, 99, 51}, {61, 83, 250, 260}, {1, 1, 5, 7}, {100, 100, 37, 141}};
    unsigned seed = 40;
    for (const Case& c : cases)
        for (bool oneColoured : {false, true}) {
            wxImage source = noisePicture(c.sourceWidth, c.sourceHeight, false, seed++);
            unsigned char* rgb = source.GetData();
            const size_t n = static_cast<size_t>(c.sourceWidth) * c.sourceHeight;
            // Green and blue copy red, so every pixel is grey.
            for (size_t i = 0; i < n; ++i) rgb[i * 3 + 1] = rgb[i * 3 + 2] = rgb[i * 3];
            // XOR with 0x55 always changes the byte, so the middle pixel (pixel 1536 of the 64x48
            // case) is no longer grey.
            if (oneColoured) rgb[(n / 2) * 3 + 2] ^= 0x55;
            const wxImage expected = source.Scale(c.width, c.height, wxIMAGE_QUALITY_HIGH);
            for (int threads : {1, 8}) {
                wxImage picture = source.Copy();
                rescalePicture(picture, c.width, c.height, threads);
                expectSameBytes(expected, picture,
                                std::to_string(c.sourceWidth) + " to " + std::to_string(c.width) +
                                    (oneColoured ? " one coloured pixel" : " grey") + ", " +
                                    std::to_string(threads) + " threads");
            }
        }
}

// A grey file decoded one byte a pixel, scaled into RGB: wx's bytes of the
// same picture read as RGB (up, down, one side each way, the same size;
// rows shorter than a run, runs cut at the row's end, and a side shrinking
// so much that a run's sources spread beyond one vector).
TEST(PictureRescale, OneBytePerPixelGreyGivesWxBytes)
{
    const Case cases[] = {{64, 48, 128, 96}, {64, 48, 32, 24}, {64, 48, 100, 20},  {33, 17, 33, 17},
                          {1, 1, 5, 7},      {33, 17, 99, 51}, {61, 83, 250, 260}, {300, 20, 100, 50},
                          {1000, 9, 70, 30}, {2, 3, 9, 1}};
    unsigned seed = 70;
    for (const Case& c : cases) {
        wxImage source = noisePicture(c.sourceWidth, c.sourceHeight, false, seed++);
        const size_t n = static_cast<size_t>(c.sourceWidth) * c.sourceHeight;
        std::vector<unsigned char> grey(n);
        unsigned char* rgb = source.GetData();
        // The grey buffer and the RGB picture hold the same values, so wx's reference scales the
        // same picture.
        for (size_t i = 0; i < n; ++i) grey[i] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = rgb[i * 3];
        const wxImage expected = source.Scale(c.width, c.height, wxIMAGE_QUALITY_HIGH);
        for (int threads : {1, 8}) {
            wxImage picture(c.width, c.height, false);
            // The input is one byte a pixel with no alpha, and the grey flag is set on it.
            PicturePlanes in{grey.data(), 1, nullptr, 1};
            in.grey = true;
            // The output is wx's own plane at 3 bytes a pixel, with no alpha plane.
            rescalePixels(in, c.sourceWidth, c.sourceHeight, PictureOutPlanes{picture.GetData(), 3, nullptr, 1},
                          c.width, c.height, threads);
            expectSameBytes(expected, picture,
                            std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " +
                                std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                                std::to_string(threads) + " threads");
        }
    }
}
