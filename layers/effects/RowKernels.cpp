/*
 * Row-level inner loops for the blurring layers. Weighted source rows are added into float sums,
 * working in blocks of columns. Sums are turned back into limited bytes, with the weight of kernel
 * cells outside the picture given to the pixel itself. The bloom's glow is computed from each
 * pixel's neighbour mean, and int16 level histograms are slid by one column and scanned for a
 * given count. Templates with a fixed row count or fixed strides (sweep, blurRun, glowRun) give
 * the inner loops constant bounds, and the functions marked with the clone macro are built for
 * each instruction set the header lists.
 */
#include "layers/effects/RowKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layers/effects/VectorClones.h"

namespace inkwave {

namespace {
// Columns per block: the block's sums stay in the first-level cache while
// every source row passes over it.
constexpr int kBlock = 512;
}  // namespace

namespace {

// acc (+)= the weighted sum of K rows over one block, in one sweep.
template <int K>
inline void sweep(float* __restrict a, int len, const float* const* rows, const float* weights, int begin, bool add)
{
    // The row pointers are offset to the block and copied, with the weights, into fixed-size
    // locals, so the K-term sum has a constant length for every i.
    const float* __restrict r[K];
    float w[K];
    for (int k = 0; k < K; ++k) {
        r[k] = rows[k] + begin;
        w[k] = weights[k];
    }
    for (int i = 0; i < len; ++i) {
        // With add false the block's old sums are ignored, so the first sweep writes over acc.
        float v = add ? a[i] : 0.0f;
        for (int k = 0; k < K; ++k) v += w[k] * r[k][i];
        a[i] = v;
    }
}

}  // namespace

INKWAVE_VECTOR_CLONES
void addWeightedRows(float* acc, int n, const float* const* rows, const float* weights, int count, bool add)
{
    for (int begin = 0; begin < n; begin += kBlock) {
        float* a = acc + begin;
        // The last block may be short: n = 1100 gives blocks of 512, 512 and 76 columns.
        const int len = std::min(n, begin + kBlock) - begin;
        // With no rows and no add, the result is the empty sum, 0.
        if (count == 0 && !add)
            for (int i = 0; i < len; ++i) a[i] = 0.0f;
        // Only the first group of rows honours add; later groups always add to what earlier groups
        // wrote. For count 19 the sweeps are sweep<8>, sweep<8> and sweep<3>, which keeps the sum
        // in j order.
        bool more = add;
        // Up to eight rows per sweep through the block's sums.
        for (int j = 0; j < count; j += 8) {
            switch (std::min(8, count - j)) {
            case 1: sweep<1>(a, len, rows + j, weights + j, begin, more); break;
            case 2: sweep<2>(a, len, rows + j, weights + j, begin, more); break;
            case 3: sweep<3>(a, len, rows + j, weights + j, begin, more); break;
            case 4: sweep<4>(a, len, rows + j, weights + j, begin, more); break;
            case 5: sweep<5>(a, len, rows + j, weights + j, begin, more); break;
            case 6: sweep<6>(a, len, rows + j, weights + j, begin, more); break;
            case 7: sweep<7>(a, len, rows + j, weights + j, begin, more); break;
            default: sweep<8>(a, len, rows + j, weights + j, begin, more); break;
            }
            more = true;
        }
    }
}

INKWAVE_VECTOR_CLONES
void multiplyAddRow(float* __restrict acc, const float* __restrict a, const float* __restrict b, int n, bool add)
{
    // acc, a and b are declared __restrict, so the three ranges must not overlap.
    if (add)
        for (int i = 0; i < n; ++i) acc[i] += a[i] * b[i];
    else
        for (int i = 0; i < n; ++i) acc[i] = a[i] * b[i];
}

void convolveRow(float* out, int n, const float* in, int stride, const float* weights, int taps)
{
    constexpr int kMaxRows = 64;
    const float* rows[kMaxRows];
    // With no taps, out is set to 0, the empty sum.
    if (taps <= 0) std::fill(out, out + n, 0.0f);
    // At most 64 row pointers are handled at a time: the first group writes over out and later
    // groups add to it, so taps = 100 is summed as 64 rows and then 36. Row k starts k * stride
    // floats into in, with the offset multiplied in long rather than int.
    for (int k0 = 0; k0 < taps; k0 += kMaxRows) {
        const int count = std::min(kMaxRows, taps - k0);
        for (int k = 0; k < count; ++k) rows[k] = in + static_cast<long>(k0 + k) * stride;
        addWeightedRows(out, n, rows, weights + k0, count, k0 > 0);
    }
}

INKWAVE_VECTOR_CLONES
void bytesToFloats(float* out, const unsigned char* in, int pixels, int channels, int colours)
{
    // When the counts are equal the whole run is converted flat. Otherwise only the first colours
    // bytes of each pixel are converted and the rest are skipped; with 4 channels and colours 3,
    // every fourth byte is dropped.
    if (channels == colours) {
        const int n = pixels * channels;
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
        return;
    }
    for (int x = 0; x < pixels; ++x)
        for (int c = 0; c < colours; ++c) out[x * colours + c] = static_cast<float>(in[x * channels + c]);
}

namespace {

template <int D, int S, int T>
inline void glowRun(unsigned char* __restrict dst, int dch, const unsigned char* __restrict src, int sch,
                    const float* __restrict sums, int stride, int n, const float* __restrict weightSums,
                    float weightSum, float brightness, float gain)
{
    // A template argument of 0 means the value comes from the runtime argument; a non-zero one
    // makes that stride a constant.
    const int dc = D ? D : dch, sc = S ? S : sch, st = T ? T : stride;
    for (int x = 0; x < n; ++x) {
        const float ws = weightSums ? weightSums[x] : weightSum;
        const float own = static_cast<float>(src[x * sc]);
        // The pixel's own byte is taken out of the sum before averaging. For example, own 100, sum
        // 1120 and ws 4 give a mean of 255 and m = 1; with brightness 0.5 and gain 1, v is 227.5,
        // stored as 227.
        const float m = (sums[x * st] - own) / ws / 255.0f;
        float v = own + m * m * 255.0f * brightness * gain;
        v = v < 255.0f ? v : 255.0f;
        v = v > 0.0f ? v : 0.0f;
        // The limits are applied first, so an infinite or NaN v from a zero ws has already become
        // 255 before the select replaces it with own. No such value reaches the int conversion.
        v = ws > 1e-12f ? v : own;
        dst[x * dc] = static_cast<unsigned char>(static_cast<int>(v));
    }
}

}  // namespace

INKWAVE_VECTOR_CLONES
void bloomGlowRow(unsigned char* dst, int dstChannels, const unsigned char* src, int srcChannels, const float* sums,
                  int sumStride, int n, const float* weightSums, float weightSum, float brightness, float gain)
{
    // The usual layouts with their strides known, so that the loop vectorises.
    if (dstChannels == 3 && srcChannels == 3 && sumStride == 1)
        glowRun<3, 3, 1>(dst, 3, src, 3, sums, 1, n, weightSums, weightSum, brightness, gain);
    else if (dstChannels == 4 && srcChannels == 4 && sumStride == 1)
        glowRun<4, 4, 1>(dst, 4, src, 4, sums, 1, n, weightSums, weightSum, brightness, gain);
    else if (dstChannels == 3 && srcChannels == 3 && sumStride == 3)
        glowRun<3, 3, 3>(dst, 3, src, 3, sums, 3, n, weightSums, weightSum, brightness, gain);
    else
        glowRun<0, 0, 0>(dst, dstChannels, src, srcChannels, sums, sumStride, n, weightSums, weightSum, brightness,
                         gain);
}

namespace {

template <int K>
inline void blurRun(unsigned char* __restrict out, int n, const float* const* rows, const float* weights,
                    const unsigned char* __restrict own, const float* __restrict inside, float rowInside)
{
    const float* __restrict r[K];
    float w[K];
    for (int k = 0; k < K; ++k) {
        r[k] = rows[k];
        w[k] = weights[k];
    }
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        for (int k = 0; k < K; ++k) v += w[k] * r[k][i];
        // The pixel keeps the weight of the kernel cells outside the picture, inside[i] *
        // rowInside being the share inside. With an inside share of 0.75, rows summing to 150 and
        // own 100, v is 150 + 25 = 175.
        v = v + static_cast<float>(own[i]) * (1.0f - inside[i] * rowInside);
        // Weights of at most 1 in all keep v within -1 .. 256: truncated,
        // then limited as integers (float selects do not vectorise as well).
        int t = static_cast<int>(v);
        t = t > 0 ? t : 0;
        t = t < 255 ? t : 255;
        out[i] = static_cast<unsigned char>(t);
    }
}

}  // namespace

INKWAVE_VECTOR_CLONES
void blurRowsToBytes(unsigned char* out, int n, const float* const* rows, const float* weights, int count,
                     const unsigned char* own, const float* inside, float rowInside)
{
    // Counts above 16 fall to the default case, the sixteen-row sweep, so callers keep count
    // within 1..kMaxFusedRows.
    switch (count) {
    case 1: blurRun<1>(out, n, rows, weights, own, inside, rowInside); break;
    case 2: blurRun<2>(out, n, rows, weights, own, inside, rowInside); break;
    case 3: blurRun<3>(out, n, rows, weights, own, inside, rowInside); break;
    case 4: blurRun<4>(out, n, rows, weights, own, inside, rowInside); break;
    case 5: blurRun<5>(out, n, rows, weights, own, inside, rowInside); break;
    case 6: blurRun<6>(out, n, rows, weights, own, inside, rowInside); break;
    case 7: blurRun<7>(out, n, rows, weights, own, inside, rowInside); break;
    case 8: blurRun<8>(out, n, rows, weights, own, inside, rowInside); break;
    case 9: blurRun<9>(out, n, rows, weights, own, inside, rowInside); break;
    case 10: blurRun<10>(out, n, rows, weights, own, inside, rowInside); break;
    case 11: blurRun<11>(out, n, rows, weights, own, inside, rowInside); break;
    case 12: blurRun<12>(out, n, rows, weights, own, inside, rowInside); break;
    case 13: blurRun<13>(out, n, rows, weights, own, inside, rowInside); break;
    case 14: blurRun<14>(out, n, rows, weights, own, inside, rowInside); break;
    case 15: blurRun<15>(out, n, rows, weights, own, inside, rowInside); break;
    default: blurRun<16>(out, n, rows, weights, own, inside, rowInside); break;
    }
}

INKWAVE_VECTOR_CLONES
void finishBlurRow(unsigned char* out, const float* sums, const unsigned char* own, const float* inside,
                   float rowInside, int n)
{
    for (int i = 0; i < n; ++i) {
        // The value is limited as a float and then truncated. For v within -1 .. 256 this gives
        // the same byte as blurRun's integer limiting.
        float v = sums[i] + static_cast<float>(own[i]) * (1.0f - inside[i] * rowInside);
        v = v < 255.0f ? v : 255.0f;
        v = v > 0.0f ? v : 0.0f;
        out[i] = static_cast<unsigned char>(static_cast<int>(v));
    }
}

}  // namespace inkwave

namespace inkwave {

INKWAVE_VECTOR_CLONES
int slideLevelCounts(int16_t* __restrict window, const int16_t* __restrict in, const int16_t* __restrict out, int n)
{
    // best starts at 0, so a window whose counts are all negative, or n < 1, returns 0.
    int16_t best = 0;
    if (in && out) {
        for (int i = 0; i < n; ++i) {
            // The sum is worked out in int and wrapped back to int16 by the cast. For example, a
            // count of 3 with in 2 and out 1 gives 4.
            const int16_t v = static_cast<int16_t>(window[i] + in[i] - out[i]);
            window[i] = v;
            best = v > best ? v : best;
        }
    } else if (in) {
        for (int i = 0; i < n; ++i) {
            const int16_t v = static_cast<int16_t>(window[i] + in[i]);
            window[i] = v;
            best = v > best ? v : best;
        }
    } else if (out) {
        for (int i = 0; i < n; ++i) {
            const int16_t v = static_cast<int16_t>(window[i] - out[i]);
            window[i] = v;
            best = v > best ? v : best;
        }
    } else {
        // With no column to move, the loop only finds the largest count.
        for (int i = 0; i < n; ++i) best = window[i] > best ? window[i] : best;
    }
    return best;
}

// Cloned for the hardware popcount: without it every block calls libgcc.
INKWAVE_VECTOR_CLONES
int countLevels(const int16_t* counts, int n, int value, int& first)
{
    int same = 0;
    int found = -1;
    int i = 0;
#if defined(__SSE2__)
    // Eight counts a compare; the lanes that match come out as bit pairs.
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(value));
    // If only lane 5 matches, bits is 0x0C00: popcount 2 / 2 gives 1 match, and ctz 10 / 2 gives
    // lane 5, so found becomes i + 5.
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(c, wanted)));
        if (bits) {
            same += __builtin_popcount(bits) / 2;
            // found is set only in the first block that has a match, so it keeps the lowest index;
            // the tail loop below follows the same rule.
            if (found < 0) found = i + __builtin_ctz(bits) / 2;
        }
    }
#endif
    // Handles the last n % 8 counts one at a time, or all of them when SSE2 is not available.
    for (; i < n; ++i)
        if (counts[i] == value) {
            ++same;
            if (found < 0) found = i;
        }
    // A first of 0 is also what a match at index 0 gives; the returned count tells the two cases
    // apart.
    first = found < 0 ? 0 : found;
    return same;
}

}  // namespace inkwave
