#pragma once
// Per-pixel formulas of the colour, vignette and fog layers over whole rows,
// laid out so that the compiler vectorises them. The arithmetic is the same
// single-precision sequence as the one-pixel form of each formula, and these
// loops are never contracted into fused multiply-adds, so every byte stays
// exactly what the one-pixel form gives.

namespace inkwave {

// The hue/saturation/value shift of `count` pixels of `channels` bytes each
// (at least 3), in place.
void shiftHSVRow(unsigned char* pixels, int count, int channels, float h, float s, float v);

// Colour bytes times a factor per pixel: pixels[x * channels + c] for c < colours.
void scaleRow(unsigned char* pixels, int count, int channels, int colours, const float* factors);

// Fog weights of `count` depth values: curve((clamp01((z(d) - start) / range)) x opacity),
// the curve being w, w^2 or w^3 for power 1, 2 or 3.
void fogWeights(float* weights, const float* depth, int count, float fNear, float fFar, float start, float range,
                float opacity, int power);

// colour x w + byte x (1 - w) on the first `colours` bytes of every pixel.
void blendRow(unsigned char* pixels, int count, int channels, int colours, const float* weights,
              const unsigned char* colour);

}  // namespace inkwave
