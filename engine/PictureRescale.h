#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"

class wxImage;

namespace inkwave {

// Where a picture's colour and alpha bytes lie: pixel i's red, green and
// blue at rgb[i * rgbStep + 0..2], its alpha at alpha[i * alphaStep] (no
// alpha when null). Covers wxImage's planes (3 and 1) and interleaved RGBA
// (4 and 4, alpha = rgb + 3). A grey source (no alpha) has one byte a
// pixel, rgb[i * rgbStep], standing for red, green and blue alike. Row j
// starts at pixel j * rowPixels: 0 for rows one after another, more for a
// part of a wider picture, negative for rows that run the other way.
struct PicturePlanes {
    const unsigned char* rgb;
    int rgbStep;
    const unsigned char* alpha;
    int alphaStep;
    bool grey = false;
    std::ptrdiff_t rowPixels = 0;
};

struct PictureOutPlanes {
    unsigned char* rgb;
    int rgbStep;
    unsigned char* alpha;  // written when the source has alpha
    int alphaStep;
    bool grey = false;  // one byte a pixel, rgb[i * rgbStep], from a grey source
    std::ptrdiff_t rowPixels = 0;
};

// The bytes of wxImage::Scale(width, height, wxIMAGE_QUALITY_HIGH) of a
// source of sourceWidth x sourceHeight: a box average when both sides
// shrink, else a cubic B-spline, with colours weighted by alpha. Output rows
// run in bands on the filter workers (`threads` of them, 0 for the default);
// the bytes are the same for any count. Nothing is written unless all four
// sizes are positive; the same size copies the pixels. A grey target takes
// one byte a pixel and needs a grey source.
void rescalePixels(const PicturePlanes& source, int sourceWidth, int sourceHeight,
                   const PictureOutPlanes& target, int width, int height, int threads = 0);

// The part of a sourceWidth x sourceHeight picture that a cut to the aspect
// of width x height keeps, from the corner of its first row and column.
void croppedSize(int sourceWidth, int sourceHeight, int width, int height, int& keptWidth, int& keptHeight);

// The one scaling of a picture to exactly width x height, as Image's file
// constructor makes it: with crop, cut to the target's aspect first
// (croppedSize; no copy), then rescalePixels (a copy at the same size). The
// host and the picture reader both scale with this, so that a picture has
// the same bytes wherever it was scaled. Nothing is written unless all four
// sizes are positive.
void scalePictureOnce(const PicturePlanes& source, int sourceWidth, int sourceHeight, bool crop,
                      const PictureOutPlanes& target, int width, int height, int threads = 0);

// A decoded picture (top row first) scaled once as the host's Image scales
// it, whose rows run bottom first (its crop keeps the picture's bottom-left
// part): written into `to` top row first, width x channels bytes a row.
void scaleDecodedPicture(const DecodedPicture& picture, bool crop, unsigned char* to, int width, int height,
                         int threads = 0);

// A decoded picture larger than needed on both sides, reduced with
// rescalePixels (on this thread) to the smallest size, its proportions kept,
// that still covers fitWidth x fitHeight; left alone otherwise (0 x 0: not
// needed smaller). False with the reason when the memory cannot be had.
bool reducePictureToFit(DecodedPicture& picture, int fitWidth, int fitHeight, std::string& reason);

// picture.Rescale(width, height, wxIMAGE_QUALITY_HIGH), with the same bytes,
// on the filter workers. Pictures wx would refuse, and cursors (whose hot
// spot wx moves along), go to wx's own call.
void rescalePicture(wxImage& picture, int width, int height, int threads = 0);

}  // namespace inkwave
