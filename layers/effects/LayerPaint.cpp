#include "layers/effects/LayerPaint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/RowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerPaint::m_parameterDescriptors;

namespace {

constexpr int kFieldBits = 21;
constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;

inline uint64_t packed(const unsigned char* p)
{
    return p[0] | static_cast<uint64_t>(p[1]) << kFieldBits | static_cast<uint64_t>(p[2]) << (2 * kFieldBits);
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
    return firstToReach(pending, ties, best, x0, x1, y0, y1);
}

// Of the `ties` levels marked pending (the lowest of them `lowest`), the one
// that reached the count first. A level reaches its final count at its last
// sample. Walk the window backwards: the tied level seen last is the one
// whose last sample came first. Once all others are seen, the one left is it.
int FilterFunctorPaint::firstToReach(bool* pending, int ties, int lowest, int x0, int x1, int y0, int y1) const
{
    const int best = lowest;
    int left = ties;
    const size_t w = static_cast<size_t>(m_iWidth);
    for (int y = y1; y >= y0; --y) {
        const size_t rowStart = static_cast<size_t>(y) * w;
        for (int x = x1; x >= x0; --x) {
            const int l = m_pLevels[rowStart + static_cast<size_t>(x)];
            if (pending[l]) {
                pending[l] = false;
                if (--left == 1) {
                    for (int k = best;; ++k)
                        if (pending[k]) return k;
                }
            }
        }
    }
    return best;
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

void FilterFunctorPaint::columnRow(int y)
{
    const int w = m_iWidth;
    const int r = m_iRadius;
    const int y0 = std::max(y - r, 0);
    const int y1 = std::min(y + r, m_iHeight - 1);
    const int topLevel = m_levels[765];
    const int levels = (topLevel + 1 + 15) & ~15;
    const size_t columns = static_cast<size_t>(w);
    // A band's next row moves the column histograms down; its first starts them.
    if (y != m_iRow + 1 || m_iStride != levels || m_columnCounts.size() != columns * levels) {
        m_iStride = levels;
        m_columnCounts.assign(columns * levels, 0);
        m_columnSums.assign(columns * levels, 0);
        for (int yy = y0; yy <= y1; ++yy) addRowToColumns(yy, false);
    } else {
        for (int yy = m_iTop; yy < y0; ++yy) addRowToColumns(yy, true);
        for (int yy = m_iBottom + 1; yy <= y1; ++yy) addRowToColumns(yy, false);
    }
    m_iRow = y;
    m_iTop = y0;
    m_iBottom = y1;

    const int16_t* counts = m_columnCounts.data();
    const uint64_t* sums = m_columnSums.data();
    alignas(64) int16_t window[256] = {};
    int largest = 0;
    for (int x = 0; x <= std::min(r, w - 1); ++x)
        largest = slideLevelCounts(window, counts + static_cast<size_t>(x) * levels, nullptr, levels);
    // The channel sums of the last winning level, kept up as the window moves.
    int sumLevel = -1;
    uint64_t sum = 0;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * columns * m_iDstChannels;
    for (int x = 0; x < w; ++x) {
        const int x0 = std::max(x - r, 0);
        const int x1 = std::min(x + r, w - 1);
        int l = 0;
        const int ties = countLevels(window, levels, largest, l);  // the padding stays 0
        if (ties > 1) {
            bool pending[256] = {};
            for (int k = l; k <= topLevel; ++k) pending[k] = window[k] == largest;
            l = firstToReach(pending, ties, l, x0, x1, y0, y1);
        }
        if (l != sumLevel) {
            sumLevel = l;
            sum = 0;
            for (int c = x0; c <= x1; ++c) sum += sums[static_cast<size_t>(c) * levels + l];
        }
        // Every field and count fits 32 bits: the same quotients, cheaper.
        const uint32_t n = static_cast<uint32_t>(window[l]);
        unsigned char* q = dst + static_cast<size_t>(x) * m_iDstChannels;
        for (int c = 0; c < 3; ++c)
            q[c] = n ? static_cast<unsigned char>(static_cast<uint32_t>((sum >> (c * kFieldBits)) & kFieldMask) / n) : 0;

        const int out = x - r, in = x + r + 1;
        const int16_t* outCounts = out >= 0 ? counts + static_cast<size_t>(out) * levels : nullptr;
        const int16_t* inCounts = in < w ? counts + static_cast<size_t>(in) * levels : nullptr;
        largest = slideLevelCounts(window, inCounts, outCounts, levels);
        if (out >= 0) sum -= sums[static_cast<size_t>(out) * levels + sumLevel];
        if (in < w) sum += sums[static_cast<size_t>(in) * levels + sumLevel];
    }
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
    const uint64_t samples =
        static_cast<uint64_t>(std::min(2 * r + 1, h)) * static_cast<uint64_t>(std::min(2 * r + 1, w));
    if (samples * 255 <= kFieldMask)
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
