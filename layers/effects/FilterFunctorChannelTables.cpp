#include "layers/effects/FilterFunctorChannelTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__)
#include <immintrin.h>
#define INKWAVE_TABLES_VBMI 1
#endif

namespace inkwave {

#ifdef INKWAVE_TABLES_VBMI
namespace {

// One 256-entry byte table in four registers: two two-register permutes pick
// by the low seven bits of each byte, its top bit chooses between them.
struct VbmiTable {
    __m512i q0, q1, q2, q3;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i lookup(const VbmiTable& t, __m512i idx)
{
    const __m512i low = _mm512_permutex2var_epi8(t.q0, idx, t.q1);
    const __m512i high = _mm512_permutex2var_epi8(t.q2, idx, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), low, high);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline VbmiTable loadTable(const unsigned char* table)
{
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
            _mm512_loadu_si512(table + 192)};
}

// Maps whole groups of 64 RGB pixels (three registers of bytes) and returns
// how many pixels it mapped; the caller maps the rest one by one.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int mapRgbRowVbmi(unsigned char* p, int count,
                                                                       const unsigned char (*tables)[256])
{
    VbmiTable t[3];
    for (int c = 0; c < 3; ++c) t[c] = loadTable(tables[c]);
    // Byte j of register k holds channel (64k + j) % 3 = (k + j) % 3.
    __mmask64 channel[3][3];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
            uint64_t m = 0;
            for (int j = 0; j < 64; ++j)
                if ((k + j) % 3 == c) m |= uint64_t{1} << j;
            channel[k][c] = m;
        }
    const int groups = count / 64;
    for (int g = 0; g < groups; ++g, p += 192)
        for (int k = 0; k < 3; ++k) {
            const __m512i v = _mm512_loadu_si512(p + 64 * k);
            __m512i out = lookup(t[0], v);
            out = _mm512_mask_blend_epi8(channel[k][1], out, lookup(t[1], v));
            out = _mm512_mask_blend_epi8(channel[k][2], out, lookup(t[2], v));
            _mm512_storeu_si512(p + 64 * k, out);
        }
    return groups * 64;
}

// The byte positions of the pixels' largest colour bytes, and the registers'
// masks, for mapLargestRgbRowVbmi: 64 pixels are three registers of bytes.
struct LargestByteLayout {
    // Channel c of pixel i is byte 3i + c of the three registers: the first
    // two hold bytes 0..127, the third 128..191 (inChannelFromThird).
    alignas(64) unsigned char inChannel[3][64];
    __mmask64 inChannelFromThird[3];
    // Byte j of output register k is channel (64k + j) % 3 of pixel
    // (64k + j) / 3: taken from the first two channels' table bytes
    // (outFirstTwo, channel 1 offset by 64) or, where outThird is set, from
    // the third's (outPixel).
    alignas(64) unsigned char outFirstTwo[3][64];
    alignas(64) unsigned char outPixel[3][64];
    __mmask64 outThird[3];

    LargestByteLayout()
    {
        for (int c = 0; c < 3; ++c) {
            inChannelFromThird[c] = 0;
            for (int i = 0; i < 64; ++i) {
                const int q = 3 * i + c;
                inChannel[c][i] = static_cast<unsigned char>(q);
                if (q >= 128) inChannelFromThird[c] |= uint64_t{1} << i;
            }
        }
        for (int k = 0; k < 3; ++k) {
            outThird[k] = 0;
            for (int j = 0; j < 64; ++j) {
                const int p = 64 * k + j;
                outPixel[k][j] = static_cast<unsigned char>(p / 3);
                outFirstTwo[k][j] = static_cast<unsigned char>(p / 3 + (p % 3 == 1 ? 64 : 0));
                if (p % 3 == 2) outThird[k] |= uint64_t{1} << j;
            }
        }
    }
};

// mapLargestByteRow for whole groups of 64 RGB pixels; returns how many
// pixels it mapped, the caller maps the rest one by one.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int mapLargestRgbRowVbmi(unsigned char* p, int count,
                                                                              const unsigned char (*tables)[256])
{
    static const LargestByteLayout layout;
    VbmiTable t[3];
    for (int c = 0; c < 3; ++c) t[c] = loadTable(tables[c]);
    __m512i in[3], firstTwo[3], pixel[3];
    for (int i = 0; i < 3; ++i) {
        in[i] = _mm512_load_si512(layout.inChannel[i]);
        firstTwo[i] = _mm512_load_si512(layout.outFirstTwo[i]);
        pixel[i] = _mm512_load_si512(layout.outPixel[i]);
    }
    const int groups = count / 64;
    for (int g = 0; g < groups; ++g, p += 192) {
        const __m512i a0 = _mm512_loadu_si512(p), a1 = _mm512_loadu_si512(p + 64), a2 = _mm512_loadu_si512(p + 128);
        __m512i largest = _mm512_setzero_si512();
        for (int c = 0; c < 3; ++c) {
            const __m512i low = _mm512_permutex2var_epi8(a0, in[c], a1);
            const __m512i channel = _mm512_mask_permutexvar_epi8(low, layout.inChannelFromThird[c], in[c], a2);
            largest = _mm512_max_epu8(largest, channel);
        }
        const __m512i l0 = lookup(t[0], largest), l1 = lookup(t[1], largest), l2 = lookup(t[2], largest);
        for (int k = 0; k < 3; ++k) {
            const __m512i two = _mm512_permutex2var_epi8(l0, firstTwo[k], l1);
            _mm512_storeu_si512(p + 64 * k, _mm512_mask_permutexvar_epi8(two, layout.outThird[k], pixel[k], l2));
        }
    }
    return groups * 64;
}

}  // namespace
#endif

FilterFunctorChannelTables::FilterFunctorChannelTables(unsigned char* pixels, int channels, int colourChannels)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_iColourChannels(colourChannels < 0 ? 0 : (colourChannels > 3 ? 3 : colourChannels))
{
    if (m_iColourChannels > channels) m_iColourChannels = channels;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) m_tables[c][v] = static_cast<unsigned char>(v);
}

void FilterFunctorChannelTables::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorChannelTables::operator()(int, int y, int)
{
    // Local tables: the row's bytes cannot alias them, so the loop need not
    // reload the functor's fields after every store.
    unsigned char tables[3][256];
    std::memcpy(tables, m_tables, sizeof tables);
    mapChannelRow(m_pSrc + static_cast<size_t>(y) * m_iWidth * m_iSrcChannels, m_iWidth, m_iSrcChannels,
                  m_iColourChannels, tables);
}

void mapChannelRow(unsigned char* p, int count, int channels, int colourChannels, const unsigned char (*tables)[256])
{
    const int ch = channels;
    if (ch <= 0 || colourChannels <= 0) return;
    const int n = count;
    if (colourChannels == 3) {
        int x = 0;
#ifdef INKWAVE_TABLES_VBMI
        if (ch == 3 && hasVbmi()) {
            x = mapRgbRowVbmi(p, n, tables);
            p += static_cast<size_t>(x) * 3;
        }
#endif
        for (; x < n; ++x, p += ch) {
            p[0] = tables[0][p[0]];
            p[1] = tables[1][p[1]];
            p[2] = tables[2][p[2]];
        }
    } else {
        const int cc = colourChannels;
        for (int x = 0; x < n; ++x, p += ch)
            for (int c = 0; c < cc; ++c) p[c] = tables[c][p[c]];
    }
}

void mapLargestByteRow(unsigned char* p, int count, int channels, const unsigned char (*tables)[256])
{
    if (channels < 3) return;
    int x = 0;
#ifdef INKWAVE_TABLES_VBMI
    if (channels == 3 && hasVbmi()) {
        x = mapLargestRgbRowVbmi(p, count, tables);
        p += static_cast<size_t>(x) * 3;
    }
#endif
    for (; x < count; ++x, p += channels) {
        const unsigned char m = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
        p[0] = tables[0][m];
        p[1] = tables[1][m];
        p[2] = tables[2][m];
    }
}

}  // namespace inkwave
