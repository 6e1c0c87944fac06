#include "layers/effects/LayerBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/RowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerBlur::m_parameterDescriptors;

void FilterFunctorGaussianBlurBase::calculateKernel(int size, double sigma, std::pair<int, std::vector<float>>& kernel)
{
    kernel.first = size;
    if (size <= 0) {
        kernel.second.clear();
        return;
    }
    kernel.second.resize(static_cast<size_t>(size) * size);
    const int c = size / 2;
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const double a = (j - c) / sigma;
            const double b = (i - c) / sigma;
            const float w = static_cast<float>(std::exp(-0.5 * (a * a + b * b)) / (6.28318530718 * sigma * sigma));
            kernel.second[static_cast<size_t>(i) * size + j] = w;
            sum += w;
        }
    }
    const float total = static_cast<float>(sum);
    for (float& w : kernel.second) w /= total;
}

FilterFunctorGaussianBlur::FilterFunctorGaussianBlur(unsigned char* src, int srcChannels, unsigned char* dst,
                                                     int dstChannels, int size, float weight)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_iSide(size <= 0 ? 0 : (size % 2 == 1 ? size : size + 1)),
      m_fWeight(weight),
      m_iReach(0)
{
}

bool FilterFunctorGaussianBlur::isIdentity() const
{
    return m_iSide <= 1 || m_fWeight == 0.0f || std::isnan(m_fWeight) || m_iChannels <= 0;
}

void FilterFunctorGaussianBlur::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
    m_taps.clear();
    m_columnSums.clear();
    m_iReach = 0;
    if (isIdentity() || width <= 0 || height <= 0) return;

    // The kernel is g(i) g(j) / (sum of g over the side)^2 with
    // g(d) = exp(-d^2 / (2 sigma^2)): one normalised row of weights, squared.
    const double sigma = std::fabs(static_cast<double>(m_fWeight));
    const int half = m_iSide / 2;
    double sum = 1.0;
    for (int d = 1; d <= half; ++d) {
        const double a = d / sigma;
        const double g = std::exp(-0.5 * a * a);
        if (g == 0.0) break;  // the rest is smaller still
        sum += 2.0 * g;
    }
    // Beyond 6.5 sigma a weight is under 1e-9 of the centre's: those taps
    // change no byte, and taps beyond the picture never meet a pixel.
    const double useful = 6.5 * sigma + 1.0;
    int reach = useful < half ? static_cast<int>(useful) : half;
    reach = std::min(reach, std::max(width, height) - 1);
    m_iReach = std::max(reach, 0);
    m_taps.resize(static_cast<size_t>(2 * m_iReach + 1));
    for (int d = -m_iReach; d <= m_iReach; ++d) {
        const double a = d / sigma;
        m_taps[static_cast<size_t>(d + m_iReach)] = static_cast<float>(std::exp(-0.5 * a * a) / sum);
    }
    // One entry per colour value of a row, so the last step runs over the row as one array.
    m_columnSums.resize(static_cast<size_t>(width) * m_iChannels);
    for (int x = 0; x < width; ++x) {
        double s = 0.0;
        for (int d = std::max(-m_iReach, -x); d <= std::min(m_iReach, width - 1 - x); ++d)
            s += m_taps[static_cast<size_t>(d + m_iReach)];
        for (int c = 0; c < m_iChannels; ++c)
            m_columnSums[static_cast<size_t>(x) * m_iChannels + c] = static_cast<float>(s);
    }
    m_ring.setShape(static_cast<size_t>(width) * m_iChannels, std::min(2 * m_iReach + 1, height));
}

void FilterFunctorGaussianBlur::filterRow(int row, float* out)
{
    const int w = m_iWidth;
    const int cc = m_iChannels;
    const int reach = m_iReach;
    // Zeros on both sides stand for the taps outside the picture.
    const size_t paddedSize = static_cast<size_t>(w + 2 * reach) * cc;
    bool fresh = false;
    float* padded = m_padded.get(paddedSize, fresh);
    if (fresh) std::fill(padded, padded + paddedSize, 0.0f);
    bytesToFloats(padded + static_cast<size_t>(reach) * cc, m_pSrc + static_cast<size_t>(row) * w * m_iSrcChannels,
                  w, m_iSrcChannels, cc);
    convolveRow(out, w * cc, padded, cc, m_taps.data(), 2 * reach + 1);
}

void FilterFunctorGaussianBlur::operator()(int, int y, int)
{
    if (m_taps.empty()) return;
    const int w = m_iWidth;
    const int cc = m_iChannels;
    const int reach = m_iReach;
    const size_t rowFloats = static_cast<size_t>(w) * cc;
    bool unused = false;

    const int first = std::max(0, y - reach);
    const int last = std::min(m_iHeight - 1, y + reach);
    const unsigned char* src = m_pSrc + static_cast<size_t>(y) * w * m_iSrcChannels;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    if (last - first < kMaxFusedRows && m_iSrcChannels == cc && m_iDstChannels == cc) {
        // A small kernel: the rows' sums go straight to bytes.
        const float* rows[kMaxFusedRows];
        float weights[kMaxFusedRows];
        double rowWeight = 0.0;
        for (int r = first; r <= last; ++r) {
            rows[r - first] = m_ring.line(r, false, [this](int row, float* out) { filterRow(row, out); });
            weights[r - first] = m_taps[static_cast<size_t>(r - y + reach)];
            rowWeight += weights[r - first];
        }
        blurRowsToBytes(dst, static_cast<int>(rowFloats), rows, weights, last - first + 1, src, m_columnSums.data(),
                        static_cast<float>(rowWeight));
        return;
    }
    constexpr int kMaxRows = 64;
    const float* rows[kMaxRows];
    float weights[kMaxRows];
    float* sums = m_sums.get(rowFloats, unused);
    double rowWeight = 0.0;
    int count = 0;
    bool add = false;
    for (int r = first; r <= last; ++r) {
        const float* line = m_ring.line(r, false, [this](int row, float* out) { filterRow(row, out); });
        rows[count] = line;
        weights[count] = m_taps[static_cast<size_t>(r - y + reach)];
        rowWeight += weights[count];
        if (++count == kMaxRows) {
            addWeightedRows(sums, static_cast<int>(rowFloats), rows, weights, count, add);
            count = 0;
            add = true;
        }
    }
    if (count > 0 || !add) addWeightedRows(sums, static_cast<int>(rowFloats), rows, weights, count, add);

    // Kernel cells outside the picture read the pixel itself.
    const float rowInside = static_cast<float>(rowWeight);
    if (m_iSrcChannels == cc && m_iDstChannels == cc) {
        finishBlurRow(dst, sums, src, m_columnSums.data(), rowInside, static_cast<int>(rowFloats));
        return;
    }
    for (int x = 0; x < w; ++x) {
        const float outside = 1.0f - m_columnSums[static_cast<size_t>(x) * cc] * rowInside;
        const float* s = sums + static_cast<size_t>(x) * cc;
        const unsigned char* p = src + static_cast<size_t>(x) * m_iSrcChannels;
        unsigned char* q = dst + static_cast<size_t>(x) * m_iDstChannels;
        for (int c = 0; c < cc; ++c) q[c] = limitToByte(s[c] + static_cast<float>(p[c]) * outside);
        // Channels past the colours (alpha) are carried over unchanged.
        for (int c = cc; c < m_iDstChannels && c < m_iSrcChannels; ++c) q[c] = p[c];
    }
}

LayerBlur::LayerBlur(int id) : LayerFilter(id)
{
    m_iType = 5;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerBlur::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerBlur::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 3.0f, 3.0f, 60.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Weight", "weight", 3.0f, 1.0f, 10.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerBlur::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply blur filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    // Past a few picture sides every pixel's kernel covers the whole picture
    // and the rest of it only weighs the pixel itself.
    const int limit = 8 * std::max(image->m_iWidth, image->m_iHeight) + 1;
    const int size = relativePixels(m_parameters, "size", image, 2, limit);
    const float weight = readFloat(m_parameters, "weight", 3.0f);
    // A size of 0 or less (a picture too small for the stored size) has no
    // kernel, and a one-cell kernel changes nothing: the picture stays.
    if (FilterFunctorGaussianBlur(nullptr, image->m_iChannels, nullptr, image->m_iChannels, size, weight).isIdentity())
        return ProcessDone;
    // The blur reads the picture and writes a spare, whose pixels then take
    // the picture's place: no copy of the picture is needed.
    const std::shared_ptr<Image> output = spareLike(*image);
    FilterFunctorGaussianBlur blur(image->m_pData, image->m_iChannels, output->m_pData, output->m_iChannels, size,
                                   weight);
    if (!runPass(image->m_iWidth, image->m_iHeight, blur)) return failWith(*this, failure);
    std::swap(image->m_pData, output->m_pData);
    return ProcessDone;
}

}  // namespace inkwave
