#include "layers/effects/LayerPaint.h"

#include <algorithm>
#include <cstring>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerPaint::m_parameterDescriptors;

FilterFunctorPaint::FilterFunctorPaint(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels,
                                       int radius, int intensity)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_iRadius(radius),
      m_iIntensity(intensity)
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

void FilterFunctorPaint::addColumn(int x, int y0, int y1, int sign)
{
    const int ch = m_iSrcChannels;
    const size_t stride = static_cast<size_t>(m_iWidth) * ch;
    const unsigned char* p = m_pSrc + static_cast<size_t>(y0) * stride + static_cast<size_t>(x) * ch;
    for (int y = y0; y <= y1; ++y, p += stride) {
        const int l = m_levels[p[0] + p[1] + p[2]];
        m_counts[l] += sign;
        m_sums[0][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[0]);
        m_sums[1][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[1]);
        m_sums[2][l] += static_cast<uint64_t>(static_cast<int64_t>(sign) * p[2]);
    }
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
    // A level reaches its final count at its last sample. Walk the window
    // backwards: the tied level seen last is the one whose last sample came
    // first, so it reached the top count first.
    bool pending[256] = {};
    for (int l = 0; l <= topLevel; ++l) pending[l] = m_counts[l] == bestCount;
    int left = ties;
    const int ch = m_iSrcChannels;
    for (int y = y1; y >= y0; --y) {
        const unsigned char* row = m_pSrc + static_cast<size_t>(y) * m_iWidth * ch;
        for (int x = x1; x >= x0; --x) {
            const unsigned char* p = row + static_cast<size_t>(x) * ch;
            const int l = m_levels[p[0] + p[1] + p[2]];
            if (pending[l]) {
                pending[l] = false;
                if (--left == 0) return l;
            }
        }
    }
    return best;
}

void FilterFunctorPaint::operator()(int, int y, int)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int r = m_iRadius;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    if (m_iSrcChannels < 3 || m_iDstChannels < 3) return;
    const int y0 = std::max(y - r, 0);
    const int y1 = std::min(y + r, h - 1);
    if (r < 0 || y0 > y1) {
        // An empty window gives black.
        for (int x = 0; x < w; ++x) std::memset(dst + static_cast<size_t>(x) * m_iDstChannels, 0, 3);
        return;
    }
    std::memset(m_counts, 0, sizeof(m_counts));
    std::memset(m_sums, 0, sizeof(m_sums));
    const int topLevel = m_levels[765];
    // Window of column 0, then slide.
    for (int x = 0; x <= std::min(r, w - 1); ++x) addColumn(x, y0, y1, 1);
    for (int x = 0; x < w; ++x) {
        const int x0 = std::max(x - r, 0);
        const int x1 = std::min(x + r, w - 1);
        const int l = bestLevel(x0, x1, y0, y1, topLevel);
        const uint64_t n = static_cast<uint64_t>(m_counts[l]);
        unsigned char* q = dst + static_cast<size_t>(x) * m_iDstChannels;
        for (int c = 0; c < 3; ++c) q[c] = n ? static_cast<unsigned char>(m_sums[c][l] / n) : 0;
        if (x - r >= 0) addColumn(x - r, y0, y1, -1);
        if (x + r + 1 < w) addColumn(x + r + 1, y0, y1, 1);
    }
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
    if (!runPass(image->m_iWidth, image->m_iHeight,
                 FilterFunctorPaint(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, radius,
                                    intensity)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
