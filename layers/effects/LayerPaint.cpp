#include "layers/effects/LayerPaint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_ADDRESS__)
#include <immintrin.h>
#define INKWAVE_PAINT_AVX512 1
#endif

#include "engine/CpuFeatures.h"
#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/RowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerPaint::m_parameterDescriptors;

namespace {

constexpr int kFieldBits = 21;
constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;

// A field over a count, as a multiply: with the shift at 35 the rounded-up
// reciprocal gives the exact quotient of every field (under 2^21) over every
// count a packed window can hold (under 2^14).
constexpr int kReciprocalShift = 35;
constexpr uint64_t kMaxPackedSamples = kFieldMask / 255;

inline uint64_t packed(const unsigned char* p)
{
    return p[0] | static_cast<uint64_t>(p[1]) << kFieldBits | static_cast<uint64_t>(p[2]) << (2 * kFieldBits);
}

// Of the `ties` levels marked pending (the lowest of them `lowest`), the one
// that reached the count first. A level reaches its final count at its last
// sample. Walk the window backwards: the tied level seen last is the one
// whose last sample came first. Once all others are seen, the one left is it.
int firstToReach(const unsigned char* levels, int width, bool* pending, int ties, int lowest, int x0, int x1, int y0,
                 int y1)
{
    int left = ties;
    const size_t w = static_cast<size_t>(width);
    for (int y = y1; y >= y0; --y) {
        const unsigned char* row = levels + static_cast<size_t>(y) * w;
        for (int x = x1; x >= x0; --x) {
            const int l = row[x];
            if (pending[l]) {
                pending[l] = false;
                if (--left == 1) {
                    for (int k = lowest;; ++k)
                        if (pending[k]) return k;
                }
            }
        }
    }
    return lowest;
}

// The window's level counts moved and searched through the shared row
// kernels, on any processor.
struct PlainLanes {
    static int slide(int16_t* window, const int16_t* in, const int16_t* out, int n)
    {
        return slideLevelCounts(window, in, out, n);
    }
    static int count(const int16_t* window, int n, int value, int& first) { return countLevels(window, n, value, first); }
};

#ifdef INKWAVE_PAINT_AVX512
// GCC 12's headers warn of an unset register inside the shuffle and cast
// intrinsics outside an AVX-512 build; the value is never read.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same with 32 counts a register: one compare gives the matching levels
// as bits. n is a whole number of registers.
struct Avx512Lanes {
    __attribute__((target("avx512f,avx512bw,avx512vl"))) static inline int slide(int16_t* window, const int16_t* in,
                                                                                 const int16_t* out, int n)
    {
        __m512i best = _mm512_setzero_si512();
        for (int i = 0; i < n; i += 32) {
            __m512i v = _mm512_load_si512(window + i);
            if (in) v = _mm512_add_epi16(v, _mm512_loadu_si512(in + i));
            if (out) v = _mm512_sub_epi16(v, _mm512_loadu_si512(out + i));
            _mm512_store_si512(window + i, v);
            best = _mm512_max_epi16(best, v);
        }
        const __m256i b256 = _mm512_castsi512_si256(_mm512_max_epi16(best, _mm512_shuffle_i64x2(best, best, 0x4e)));
        const __m128i b128 = _mm_max_epi16(_mm256_castsi256_si128(b256), _mm256_extracti128_si256(b256, 1));
        // Counts are never negative: the largest is the smallest of 0x7fff less each.
        const __m128i flipped = _mm_sub_epi16(_mm_set1_epi16(0x7fff), b128);
        return 0x7fff - (_mm_cvtsi128_si32(_mm_minpos_epu16(flipped)) & 0xffff);
    }

    __attribute__((target("avx512f,avx512bw,avx512vl,popcnt,bmi"))) static inline int count(const int16_t* window,
                                                                                           int n, int value,
                                                                                           int& first)
    {
        const __m512i wanted = _mm512_set1_epi16(static_cast<short>(value));
        int same = 0;
        int found = -1;
        for (int i = 0; i < n; i += 32) {
            const unsigned bits = _mm512_cmpeq_epi16_mask(_mm512_load_si512(window + i), wanted);
            same += __builtin_popcount(bits);
            if (bits && found < 0) found = i + __builtin_ctz(bits);
        }
        first = found < 0 ? 0 : found;
        return same;
    }
};
#endif

// One row of windows over the column histograms.
struct ColumnWindowRow {
    const int16_t* counts;        // a histogram a column, `stride` counts each
    const uint64_t* sums;         // the packed channel sums, laid out as the counts
    const uint64_t* reciprocals;  // by count
    const unsigned char* levels;  // the level plane
    unsigned char* dst;           // the row's first pixel
    int width, stride, radius, topLevel, dstChannels, y0, y1;
};

template <class Lanes>
void windowRowWith(const ColumnWindowRow& row)
{
    const int w = row.width;
    const int r = row.radius;
    const int levels = row.stride;
    const int16_t* counts = row.counts;
    const uint64_t* sums = row.sums;
    alignas(64) int16_t window[256] = {};
    int largest = 0;
    for (int x = 0; x <= std::min(r, w - 1); ++x)
        largest = Lanes::slide(window, counts + static_cast<size_t>(x) * levels, nullptr, levels);
    // The channel sums of the last winning level, kept up as the window moves.
    int sumLevel = -1;
    uint64_t sum = 0;
    for (int x = 0; x < w; ++x) {
        const int x0 = std::max(x - r, 0);
        const int x1 = std::min(x + r, w - 1);
        int l = 0;
        const int ties = Lanes::count(window, levels, largest, l);  // the padding stays 0
        if (ties > 1) {
            bool pending[256] = {};
            for (int k = l; k <= row.topLevel; ++k) pending[k] = window[k] == largest;
            l = firstToReach(row.levels, w, pending, ties, l, x0, x1, row.y0, row.y1);
        }
        if (l != sumLevel) {
            sumLevel = l;
            sum = 0;
            for (int c = x0; c <= x1; ++c) sum += sums[static_cast<size_t>(c) * levels + l];
        }
        const uint64_t reciprocal = row.reciprocals[window[l]];  // 0 for an empty level: black
        unsigned char* q = row.dst + static_cast<size_t>(x) * row.dstChannels;
        for (int c = 0; c < 3; ++c)
            q[c] = static_cast<unsigned char>((((sum >> (c * kFieldBits)) & kFieldMask) * reciprocal) >> kReciprocalShift);

        const int out = x - r, in = x + r + 1;
        const int16_t* outCounts = out >= 0 ? counts + static_cast<size_t>(out) * levels : nullptr;
        const int16_t* inCounts = in < w ? counts + static_cast<size_t>(in) * levels : nullptr;
        largest = Lanes::slide(window, inCounts, outCounts, levels);
        if (out >= 0) sum -= sums[static_cast<size_t>(out) * levels + sumLevel];
        if (in < w) sum += sums[static_cast<size_t>(in) * levels + sumLevel];
    }
}

#ifdef INKWAVE_PAINT_AVX512
// The whole row built for AVX-512: the lanes' code inlines into the loop.
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt,bmi"), flatten)) void windowRowAvx512(
    const ColumnWindowRow& row)
{
    windowRowWith<Avx512Lanes>(row);
}
#pragma GCC diagnostic pop
#endif

bool avx512Lanes(bool vectorised)
{
#ifdef INKWAVE_PAINT_AVX512
    return vectorised && hasAvx512Bw();
#else
    (void)vectorised;
    return false;
#endif
}

void windowRow(const ColumnWindowRow& row, bool wide)
{
#ifdef INKWAVE_PAINT_AVX512
    if (wide) return windowRowAvx512(row);
#endif
    (void)wide;
    windowRowWith<PlainLanes>(row);
}

}  // namespace

FilterFunctorPaint::FilterFunctorPaint(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels,
                                       int radius, int intensity, const unsigned char* levels)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_iRadius(radius),
      m_iIntensity(intensity),
      m_pLevels(levels)
{
    std::memset(m_counts, 0, sizeof(m_counts));
    std::memset(m_sums, 0, sizeof(m_sums));
    for (int s = 0; s < 766; ++s) m_levels[s] = static_cast<unsigned char>(level(s, intensity));
}

int FilterFunctorPaint::level(int sum, int intensity)
{
    const double l = static_cast<double>(intensity) * (static_cast<double>(sum) / 3.0) / 255.0;
    // Levels run 0..255: a negative intensity (never offered) gives level 0.
    if (!(l < 256.0)) return 255;
    if (!(l > 0.0)) return 0;
    return static_cast<int>(l);
}

void FilterFunctorPaint::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
    const int samples = packedSamples();
    m_reciprocals.assign(static_cast<size_t>(samples) + 1, 0);
    for (int n = 1; n <= samples; ++n) m_reciprocals[n] = reciprocal(n);
}

uint64_t FilterFunctorPaint::reciprocal(int n)
{
    return ((uint64_t(1) << kReciprocalShift) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
}

int FilterFunctorPaint::quotient(uint32_t field, int n)
{
    return static_cast<int>((field * reciprocal(n)) >> kReciprocalShift);
}

// The samples of the fullest window while its channel sums fit the packed
// fields (the column histograms' path), else 0.
int FilterFunctorPaint::packedSamples() const
{
    const int r = m_iRadius;
    if (r < 0 || m_iWidth <= 0 || m_iHeight <= 0) return 0;
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    const uint64_t samples = std::min<uint64_t>(side, m_iHeight) * std::min<uint64_t>(side, m_iWidth);
    return samples <= kMaxPackedSamples ? static_cast<int>(samples) : 0;
}

// Takes the samples of column `out` out of the window and those of column
// `in` into it (either may be -1: none), rows y0..y1.
void FilterFunctorPaint::slide(int out, int in, int y0, int y1)
{
    const int ch = m_iSrcChannels;
    const size_t w = static_cast<size_t>(m_iWidth);
    const size_t stride = w * ch;
    auto take = [&](int x, int sign) {
        const unsigned char* p = m_pSrc + (static_cast<size_t>(y0) * w + static_cast<size_t>(x)) * ch;
        size_t pixel = static_cast<size_t>(y0) * w + static_cast<size_t>(x);
        for (int y = y0; y <= y1; ++y, p += stride, pixel += w) {
            const int l = m_pLevels[pixel];
            m_counts[l] += sign;
            m_sums[0][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[0]);
            m_sums[1][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[1]);
            m_sums[2][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[2]);
        }
    };
    if (out >= 0) take(out, -1);
    if (in >= 0) take(in, 1);
}

int FilterFunctorPaint::bestLevel(int x0, int x1, int y0, int y1, int topLevel)
{
    int best = 0;
    int bestCount = 0;
    int ties = 0;
    for (int l = 0; l <= topLevel; ++l) {
        const int c = m_counts[l];
        if (c > bestCount) {
            bestCount = c;
            best = l;
            ties = 1;
        } else if (c == bestCount && c > 0) {
            ++ties;
        }
    }
    if (ties <= 1) return best;
    bool pending[256] = {};
    for (int l = 0; l <= topLevel; ++l) pending[l] = m_counts[l] == bestCount;
    return firstToReach(m_pLevels, m_iWidth, pending, ties, best, x0, x1, y0, y1);
}

void FilterFunctorPaint::row(int y)
{
    const int w = m_iWidth;
    const int r = m_iRadius;
    const int y0 = std::max(y - r, 0);
    const int y1 = std::min(y + r, m_iHeight - 1);
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    std::memset(m_counts, 0, sizeof(m_counts));
    std::memset(m_sums, 0, sizeof(m_sums));
    const int topLevel = m_levels[765];
    // Window of column 0, then slide.
    for (int x = 0; x <= std::min(r, w - 1); ++x) slide(-1, x, y0, y1);
    for (int x = 0; x < w; ++x) {
        const int x0 = std::max(x - r, 0);
        const int x1 = std::min(x + r, w - 1);
        const int l = bestLevel(x0, x1, y0, y1, topLevel);
        const uint64_t n = static_cast<uint64_t>(m_counts[l]);
        unsigned char* q = dst + static_cast<size_t>(x) * m_iDstChannels;
        for (int c = 0; c < 3; ++c) {
            q[c] = n ? static_cast<unsigned char>(m_sums[c][l] / n) : 0;
        }
        slide(x - r >= 0 ? x - r : -1, x + r + 1 < w ? x + r + 1 : -1, y0, y1);
    }
}

void FilterFunctorPaint::addRowToColumns(int y, bool remove)
{
    const size_t w = static_cast<size_t>(m_iWidth);
    const int ch = m_iSrcChannels;
    const int levels = m_iStride;
    const unsigned char* level = m_pLevels + static_cast<size_t>(y) * w;
    const unsigned char* p = m_pSrc + static_cast<size_t>(y) * w * ch;
    int16_t* counts = m_columnCounts.data();
    uint64_t* sums = m_columnSums.data();
    for (size_t x = 0; x < w; ++x, p += ch, counts += levels, sums += levels) {
        const int l = level[x];
        if (remove) {
            --counts[l];
            sums[l] -= packed(p);
        } else {
            ++counts[l];
            sums[l] += packed(p);
        }
    }
}

// Row `out` leaves the column histograms and row `in` joins them, in one
// sweep over the columns.
void FilterFunctorPaint::moveColumnsDown(int out, int in)
{
    const size_t w = static_cast<size_t>(m_iWidth);
    const int ch = m_iSrcChannels;
    const int levels = m_iStride;
    const unsigned char* outLevel = m_pLevels + static_cast<size_t>(out) * w;
    const unsigned char* inLevel = m_pLevels + static_cast<size_t>(in) * w;
    const unsigned char* po = m_pSrc + static_cast<size_t>(out) * w * ch;
    const unsigned char* pi = m_pSrc + static_cast<size_t>(in) * w * ch;
    int16_t* counts = m_columnCounts.data();
    uint64_t* sums = m_columnSums.data();
    for (size_t x = 0; x < w; ++x, po += ch, pi += ch, counts += levels, sums += levels) {
        const int lo = outLevel[x], li = inLevel[x];
        --counts[lo];
        ++counts[li];
        sums[lo] -= packed(po);
        sums[li] += packed(pi);
    }
}

void FilterFunctorPaint::columnRow(int y)
{
    const int w = m_iWidth;
    const int r = m_iRadius;
    const int y0 = std::max(y - r, 0);
    const int y1 = std::min(y + r, m_iHeight - 1);
    const int topLevel = m_levels[765];
    const bool wide = avx512Lanes(m_bVectorised);
    const int block = wide ? 32 : 16;
    const int levels = (topLevel + block) / block * block;
    const size_t columns = static_cast<size_t>(w);
    // A band's next row moves the column histograms down; its first starts them.
    if (y != m_iRow + 1 || m_iStride != levels || m_columnCounts.size() != columns * levels) {
        m_iStride = levels;
        m_columnCounts.assign(columns * levels, 0);
        m_columnSums.assign(columns * levels, 0);
        for (int yy = y0; yy <= y1; ++yy) addRowToColumns(yy, false);
    } else {
        int out = m_iTop, in = m_iBottom + 1;
        for (; out < y0 && in <= y1; ++out, ++in) moveColumnsDown(out, in);
        for (; out < y0; ++out) addRowToColumns(out, true);
        for (; in <= y1; ++in) addRowToColumns(in, false);
    }
    m_iRow = y;
    m_iTop = y0;
    m_iBottom = y1;

    windowRow({m_columnCounts.data(), m_columnSums.data(), m_reciprocals.data(), m_pLevels,
               m_pDst + static_cast<size_t>(y) * columns * m_iDstChannels, w, levels, r, topLevel, m_iDstChannels, y0,
               y1},
              wide);
}

void FilterFunctorPaint::operator()(int, int y, int)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int r = m_iRadius;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    if (m_iSrcChannels < 3 || m_iDstChannels < 3 || !m_pLevels) return;
    const int y0 = std::max(y - r, 0);
    const int y1 = std::min(y + r, h - 1);
    if (r < 0 || y0 > y1) {
        // An empty window gives black.
        for (int x = 0; x < w; ++x) std::memset(dst + static_cast<size_t>(x) * m_iDstChannels, 0, 3);
        return;
    }
    // The fullest window must not carry into the next field.
    if (packedSamples() > 0)
        columnRow(y);
    else
        row(y);
}

void FilterFunctorPaintLevels::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorPaintLevels::operator()(int, int y, int)
{
    const size_t w = static_cast<size_t>(m_iWidth);
    const int ch = m_iSrcChannels;
    const unsigned char* p = m_pSrc + static_cast<size_t>(y) * w * ch;
    unsigned char* out = m_pDst + static_cast<size_t>(y) * w;
    for (size_t x = 0; x < w; ++x, p += ch) out[x] = m_pTable[p[0] + p[1] + p[2]];
}

LayerPaint::LayerPaint(int id) : LayerFilter(id)
{
    m_iType = 9;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerPaint::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerPaint::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Radius", "radius", 3.0f, 1.0f, 10.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Intensity", "intensity", 20, 0, 250));
    return m_parameterDescriptors;
}

ProcessResult LayerPaint::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply Paint filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    // A window wider than the picture is cut to the picture anyway.
    const int limit = std::max(image->m_iWidth, image->m_iHeight);
    const int radius = relativePixels(m_parameters, "radius", image, 3, limit);
    const int intensity = readInt(m_parameters, "intensity", 20);
    const std::shared_ptr<Image> source = copyInBands(*image);
    Image& copy = *source;
    const int w = image->m_iWidth, h = image->m_iHeight;
    FilterFunctorPaint paint(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, radius, intensity,
                             nullptr);
    paint.m_bVectorised = m_bVectorised;
    std::vector<unsigned char>& levels = m_levelPlane;
    if (copy.m_iChannels >= 3) {
        levels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        if (!runPass(w, h, FilterFunctorPaintLevels(copy.m_pData, copy.m_iChannels, levels.data(), paint.m_levels)))
            return failWith(*this, failure);
        paint.m_pLevels = levels.data();
    }
    if (!runPass(w, h, paint)) return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
