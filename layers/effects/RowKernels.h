#pragma once
// The inner loops of the blurring layers, written once so that the compiler
// vectorises them; on x86-64 each is built for AVX-512, AVX2 and the baseline,
// and the best one the processor has is picked when the program loads.

#include <cstddef>

namespace inkwave {

// acc[i] (+)= sum over j < count of weights[j] * rows[j][i], for i in [0, n):
// added to acc, or written over it when `add` is false. Summed in j order for
// every i, so the result does not depend on how the row is split.
void addWeightedRows(float* acc, int n, const float* const* rows, const float* weights, int count, bool add = true);

// acc[i] (+)= a[i] * b[i] for i in [0, n): added to acc, or written over it
// when `add` is false.
void multiplyAddRow(float* acc, const float* a, const float* b, int n, bool add);

// out[i] = sum over k < taps of weights[k] * in[i + k * stride], for i in [0, n).
void convolveRow(float* out, int n, const float* in, int stride, const float* weights, int taps);

// out[i] = limit(sums[i] + own[i] x (1 - inside[i] x rowInside)): a blurred
// row with the weight of the kernel cells outside the picture given to the
// pixel itself; limited to 0..255 and truncated.
void finishBlurRow(unsigned char* out, const float* sums, const unsigned char* own, const float* inside,
                   float rowInside, int n);

// finishBlurRow of the weighted sum of `count` rows (at most kMaxFusedRows),
// in one sweep: out[i] = limit(sum over k of weights[k] * rows[k][i] +
// own[i] x (1 - inside[i] x rowInside)). Summed in k order.
constexpr int kMaxFusedRows = 16;
void blurRowsToBytes(unsigned char* out, int n, const float* const* rows, const float* weights, int count,
                     const unsigned char* own, const float* inside, float rowInside);

// The bloom's glow over n pixels: for each pixel x, own = src[x *
// srcChannels], ws = weightSums[x] (weightSum for all when weightSums is
// null), mean = (sums[x * sumStride] - own) / ws, m = mean / 255, and
// dst[x * dstChannels] = limit(own + m x m x 255 x brightness x gain), or own
// where ws is not above 1e-12 (no neighbour).
void bloomGlowRow(unsigned char* dst, int dstChannels, const unsigned char* src, int srcChannels, const float* sums,
                  int sumStride, int n, const float* weightSums, float weightSum, float brightness, float gain);

// Bytes to floats: out[x * colours + c] = in[x * channels + c] for c < colours.
void bytesToFloats(float* out, const unsigned char* in, int pixels, int channels, int colours);

}  // namespace inkwave

#include <cstdint>

namespace inkwave {

// A histogram window moved by one column: window[i] += in[i] - out[i] for i
// in [0, n) (a null column adds or removes nothing). Returns the largest
// count after the move (0 for n < 1).
int slideLevelCounts(int16_t* window, const int16_t* in, const int16_t* out, int n);

// How many of counts[0..n) equal value; first: the lowest such index (0 when none).
int countLevels(const int16_t* counts, int n, int value, int& first);

}  // namespace inkwave
