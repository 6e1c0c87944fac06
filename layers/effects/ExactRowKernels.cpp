// Exactness needs every product rounded on its own: no fused multiply-adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off", "no-trapping-math")
#endif

#include "layers/effects/ExactRowKernels.h"

#include <algorithm>

#include "layers/effects/VectorClones.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(INKWAVE_SANITIZED_BUILD)
// GCC builds each kernel for the x86-64-v4 and x86-64-v3 levels and for a baseline, and picks one
// by the running CPU at load time; any other build gets a single version.
#define INKWAVE_EXACT_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define INKWAVE_EXACT_CLONES
#endif

namespace inkwave {

namespace {
// Pixels per chunk, which also sizes the stack arrays of shiftHSVRow; a multiple of 16 keeps each
// full chunk a whole number of vectors, and a 100-pixel row runs as 64 pixels, then 36.
constexpr int kChunk = 64;

// The tests run in the same order as in limitToByte, so NaN fails the first one and ends as 255.
inline float limit255(float v)
{
    v = v < 255.0f ? v : 255.0f;
    return v > 0.0f ? v : 0.0f;
}

inline int limitInt(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// cond ? a : b without a branch, so long chains of choices stay vectorisable.
inline int pick(bool cond, int a, int b) { return b ^ ((a ^ b) & -static_cast<int>(cond)); }
}  // namespace

// Unpacks the first three bytes of each pixel in the chunk, computes hue, saturation and value on
// a 0..255 scale, adds h, s and v, and converts back; any further bytes of a pixel are left alone.
// Pure red with no shift gives hue 0, sector 0, V 255, P 0 and T 0, so it comes back unchanged.
INKWAVE_EXACT_CLONES
void shiftHSVRow(unsigned char* pixels, int count, int channels, float h, float s, float v)
{
    // Three simple loops per chunk rather than one: each keeps to one kind of
    // value, which is what lets the compiler vectorise all of them.
    int c0[kChunk], c1[kChunk], c2[kChunk];
    float hs[kChunk], ss[kChunk], vs[kChunk];
    int region[kChunk], value[kChunk], pp[kChunk], qq[kChunk], tt[kChunk], grey[kChunk];
    static_assert(kChunk % 16 == 0, "whole vectors per chunk");
    for (int begin = 0; begin < count; begin += kChunk) {
        const int n = std::min(kChunk, count - begin);
        unsigned char* p = pixels + static_cast<long>(begin) * channels;
        if (channels == 3) {
            // A constant stride lets the compiler split the pixels with shuffles.
            for (int i = 0; i < n; ++i) {
                c0[i] = p[i * 3];
                c1[i] = p[i * 3 + 1];
                c2[i] = p[i * 3 + 2];
            }
        } else {
            for (int i = 0; i < n; ++i) {
                c0[i] = p[i * channels];
                c1[i] = p[i * channels + 1];
                c2[i] = p[i * channels + 2];
            }
        }
        // Hue, saturation and value, shifted and limited.
        for (int i = 0; i < n; ++i) {
            const int a0 = c0[i], a1 = c1[i], a2 = c2[i];
            const int mx = std::max(a0, std::max(a1, a2));
            const int mn = std::min(a0, std::min(a1, a2));
            const int delta = mx - mn;
            const float fmx = static_cast<float>(mx);
            // Denominators of lanes that take no division are set to 1 (mx
            // and delta are whole numbers, so 1 replaces exactly the 0).
            const float sat = 255.0f * static_cast<float>(delta) / std::max(fmx, 1.0f);
            // The first channel equal to the maximum decides the numerator, and offsets 85 and 171
            // start the green and blue thirds; pure green (0, 255, 0) gives numerator 0 and hue
            // 85.
            const int numerator = pick(mx == a0, a1 - a2, pick(mx == a1, a2 - a0, a0 - a1));
            const float offset = static_cast<float>(pick(mx == a0, 0, pick(mx == a1, 85, 171)));
            const float d = std::max(static_cast<float>(delta), 1.0f);
            const float shifted = static_cast<float>(numerator) * 43.0f / d;
            const float moved = shifted + offset;
            // Saturation is zero exactly when delta is zero, black included, so those lanes take
            // hue 0. A red maximum keeps shifted without an offset, and that can be negative:
            // (255, 0, 128) gives about -21.6, and limit255 then takes h + hue to 0.
            const float hue = sat == 0.0f ? 0.0f : (mx == a0 ? shifted : moved);
            hs[i] = limit255(h + hue);
            ss[i] = limit255(s + sat);
            vs[i] = limit255(v + fmx);
        }
        // Back to bytes in six sectors of 43 hue steps.
        for (int i = 0; i < n; ++i) {
            const float hh = hs[i], sv = ss[i], vv = vs[i];
            // hh is at most 255, so r runs from 0 to 5, and rem (the place inside the sector times
            // 6) stays below 258.
            const int r = static_cast<int>(hh / 43.0f);
            const float rem = (hh - static_cast<float>(43 * r)) * 6.0f;
            region[i] = r;
            value[i] = static_cast<int>(vv);
            // (integer part) / 256 rounded down: an arithmetic shift.
            pp[i] = static_cast<int>((255.0f - sv) * vv) >> 8;
            // Once rem passes 255, 255 - a can fall below 0 and 255 - b can rise above 255, so
            // limitInt keeps q and t within a byte.
            const int a = static_cast<int>(sv * rem) >> 8;
            qq[i] = limitInt(static_cast<int>(static_cast<float>(255 - a) * vv) >> 8);
            const int b = static_cast<int>(sv * (255.0f - rem)) >> 8;
            tt[i] = limitInt(static_cast<int>(static_cast<float>(255 - b) * vv) >> 8);
            // A saturation below float epsilon counts as grey: all three bytes take V.
            grey[i] = sv < 1.1920929e-7f ? 1 : 0;
        }
        for (int i = 0; i < n; ++i) {
            const int r = region[i], V = value[i], P = pp[i], Q = qq[i], T = tt[i];
            const bool g = grey[i] != 0;
            // The six-sector table: sectors 0 to 5 give (V, T, P), (Q, V, P), (P, V, T), (P, Q,
            // V), (T, P, V) and (V, P, Q).
            c0[i] = pick((r == 0) | (r >= 5) | g, V, pick(r == 1, Q, pick(r == 4, T, P)));
            c1[i] = pick((r == 1) | (r == 2) | g, V, pick(r == 0, T, pick(r == 3, Q, P)));
            c2[i] = pick((r == 3) | (r == 4) | g, V, pick(r == 2, T, pick(r >= 5, Q, P)));
        }
        if (channels == 3) {
            for (int i = 0; i < n; ++i) {
                p[i * 3] = static_cast<unsigned char>(c0[i]);
                p[i * 3 + 1] = static_cast<unsigned char>(c1[i]);
                p[i * 3 + 2] = static_cast<unsigned char>(c2[i]);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                p[i * channels] = static_cast<unsigned char>(c0[i]);
                p[i * channels + 1] = static_cast<unsigned char>(c1[i]);
                p[i * channels + 2] = static_cast<unsigned char>(c2[i]);
            }
        }
    }
}

// Multiplies each colour byte by its pixel's factor, then limits and truncates it as limitToByte
// does, so a NaN factor gives 255; bytes from index colours onward are untouched.
INKWAVE_EXACT_CLONES
void scaleRow(unsigned char* pixels, int count, int channels, int colours, const float* factors)
{
    if (channels == 3 && colours == 3) {
        for (int x = 0; x < count; ++x) {
            const float f = factors[x];
            unsigned char* p = pixels + x * 3;
            p[0] = static_cast<unsigned char>(static_cast<int>(limit255(static_cast<float>(p[0]) * f)));
            p[1] = static_cast<unsigned char>(static_cast<int>(limit255(static_cast<float>(p[1]) * f)));
            p[2] = static_cast<unsigned char>(static_cast<int>(limit255(static_cast<float>(p[2]) * f)));
        }
        return;
    }
    for (int x = 0; x < count; ++x)
        for (int c = 0; c < colours; ++c) {
            unsigned char* p = pixels + x * channels + c;
            *p = static_cast<unsigned char>(static_cast<int>(limit255(static_cast<float>(*p) * factors[x])));
        }
}

// z maps a depth-buffer value onto fNear..fFar: d = 0 gives 2nf / 2f = fNear, and d = 1 gives 2nf
// / 2n = fFar. The weight is z's clamped place in start..start + range, times opacity, raised to
// power. A NaN ratio, as from a zero range with z equal to start, ends as 1.
INKWAVE_EXACT_CLONES
void fogWeights(float* weights, const float* depth, int count, float fNear, float fFar, float start, float range,
                float opacity, int power)
{
    const float twoNearFar = 2.0f * fNear * fFar;
    const float sum = fNear + fFar;
    const float difference = fFar - fNear;
    for (int i = 0; i < count; ++i) {
        const float z = twoNearFar / (sum - difference * (2.0f * depth[i] - 1.0f));
        float t = (z - start) / range;
        t = t < 1.0f ? t : 1.0f;
        t = t > 0.0f ? t : 0.0f;
        const float w = t * opacity;
        // Any power other than 1 or 2 takes the cube.
        weights[i] = power == 1 ? w : (power == 2 ? w * w : (w * w) * w);
    }
}

// Moves the first colours bytes of each pixel toward colour by that pixel's weight: byte 200 with
// weight 0.25 toward 0 gives 150.
INKWAVE_EXACT_CLONES
void blendRow(unsigned char* pixels, int count, int channels, int colours, const float* weights,
              const unsigned char* colour)
{
    // colour must hold three bytes even when colours is smaller, because all three are read here
    // before colours is checked.
    const float k0 = colour[0], k1 = colour[1], k2 = colour[2];
    if (channels == 3 && colours == 3) {
        for (int x = 0; x < count; ++x) {
            const float w = weights[x];
            const float keep = 1.0f - w;
            unsigned char* p = pixels + x * 3;
            p[0] = static_cast<unsigned char>(static_cast<int>(limit255(k0 * w + static_cast<float>(p[0]) * keep)));
            p[1] = static_cast<unsigned char>(static_cast<int>(limit255(k1 * w + static_cast<float>(p[1]) * keep)));
            p[2] = static_cast<unsigned char>(static_cast<int>(limit255(k2 * w + static_cast<float>(p[2]) * keep)));
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        const float w = weights[x];
        const float keep = 1.0f - w;
        for (int c = 0; c < colours; ++c) {
            unsigned char* p = pixels + x * channels + c;
            *p = static_cast<unsigned char>(static_cast<int>(limit255(static_cast<float>(colour[c]) * w + static_cast<float>(*p) * keep)));
        }
    }
}

}  // namespace inkwave
