#include "layers/effects/FilterFunctorChannelTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Maps whole groups of 64 RGB pixels (three registers of bytes) and returns
// how many pixels it mapped; the caller maps the rest one by one.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int mapRgbRowVbmi(unsigned char* p, int count,
                                                                       const unsigned char (*tables)[256])
{
    VbmiTable t[3];
    for (int c = 0; c < 3; ++c) {
        t[c].q0 = _mm512_loadu_si512(tables[c]);
        t[c].q1 = _mm512_loadu_si512(tables[c] + 64);
        t[c].q2 = _mm512_loadu_si512(tables[c] + 128);
        t[c].q3 = _mm512_loadu_si512(tables[c] + 192);
    }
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

bool hasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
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

}  // namespace inkwave
