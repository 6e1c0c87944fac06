#include "layers/effects/RowKernels.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(INKWAVE_NO_CLONES)
#if defined(__clang__)
#if !__has_feature(address_sanitizer)
#define INKWAVE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#else
#define INKWAVE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#endif
#ifndef INKWAVE_VECTOR_CLONES
#define INKWAVE_VECTOR_CLONES
#endif

namespace inkwave {

namespace {
// Columns per block: the block's sums stay in the first-level cache while
// every source row passes over it.
constexpr int kBlock = 512;
}  // namespace

INKWAVE_VECTOR_CLONES
void addWeightedRows(float* acc, int n, const float* const* rows, const float* weights, int count)
{
    for (int begin = 0; begin < n; begin += kBlock) {
        const int end = std::min(n, begin + kBlock);
        float* __restrict a = acc + begin;
        const int len = end - begin;
        int j = 0;
        // Four rows at a time halve the traffic through the sums.
        for (; j + 4 <= count; j += 4) {
            const float w0 = weights[j], w1 = weights[j + 1], w2 = weights[j + 2], w3 = weights[j + 3];
            const float* __restrict r0 = rows[j] + begin;
            const float* __restrict r1 = rows[j + 1] + begin;
            const float* __restrict r2 = rows[j + 2] + begin;
            const float* __restrict r3 = rows[j + 3] + begin;
            for (int i = 0; i < len; ++i) a[i] = (((a[i] + w0 * r0[i]) + w1 * r1[i]) + w2 * r2[i]) + w3 * r3[i];
        }
        for (; j < count; ++j) {
            const float w = weights[j];
            const float* __restrict r = rows[j] + begin;
            for (int i = 0; i < len; ++i) a[i] += w * r[i];
        }
    }
}

void convolveRow(float* out, int n, const float* in, int stride, const float* weights, int taps)
{
    constexpr int kMaxRows = 64;
    const float* rows[kMaxRows];
    std::fill(out, out + n, 0.0f);
    for (int k0 = 0; k0 < taps; k0 += kMaxRows) {
        const int count = std::min(kMaxRows, taps - k0);
        for (int k = 0; k < count; ++k) rows[k] = in + static_cast<long>(k0 + k) * stride;
        addWeightedRows(out, n, rows, weights + k0, count);
    }
}

INKWAVE_VECTOR_CLONES
void bytesToFloats(float* out, const unsigned char* in, int pixels, int channels, int colours)
{
    if (channels == colours) {
        const int n = pixels * channels;
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
        return;
    }
    for (int x = 0; x < pixels; ++x)
        for (int c = 0; c < colours; ++c) out[x * colours + c] = static_cast<float>(in[x * channels + c]);
}

}  // namespace inkwave
