#include "layers/effects/LayerRadialBlur.h"

#include <algorithm>
#include <cmath>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerRadialBlur::m_parameterDescriptors;

namespace {
// More samples than this change no byte of a ray that crosses the picture.
constexpr int kMostSteps = 1024;
}  // namespace

FilterFunctorRadialBlur::FilterFunctorRadialBlur(unsigned char* src, int srcChannels, unsigned char* dst,
                                                 int dstChannels, float size, float centerX, float centerY,
                                                 float startRadius, float aspectRatio, int steps)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_fSize(size),
      m_fStartRadius(startRadius),
      m_fAspectRatio(aspectRatio),
      m_iSteps(std::min(steps, kMostSteps)),
      m_fCenterX(centerX),
      m_fCenterY(centerY)
{
}

void FilterFunctorRadialBlur::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    m_fCenterX *= w;
    m_fCenterY *= h;
    const float m = std::max(w, h);
    m_fStartRadius *= m;
    m_fSize = m_fSize / (m / 10.0f);
}

void FilterFunctorRadialBlur::operator()(int, int y, int)
{
    // Pixels go in chunks: the ray of every pixel and the sample positions of
    // one step are computed for the whole chunk in plain loops over arrays,
    // then the samples are read pixel by pixel.
    constexpr int kChunk = 64;
    const int w = m_iWidth, h = m_iHeight, sch = m_iSrcChannels, cc = m_iChannels;
    const float fy = static_cast<float>(y);
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    const float dy = fy - m_fCenterY;
    const float ay = dy / m_fAspectRatio;
    const int steps = m_iSteps;
    const float inv = steps > 0 ? 1.0f / static_cast<float>(steps) : 0.0f;
    const unsigned char* src = m_pSrc;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    float ux[kChunk], uy[kChunk], gx[kChunk], gy[kChunk], sums[3][kChunk];
    int centre[kChunk], ix[kChunk], iy[kChunk];
    for (int begin = 0; begin < w; begin += kChunk) {
        const int n = std::min(kChunk, w - begin);
        for (int j = 0; j < n; ++j) {
            const float dx = static_cast<float>(begin + j) - m_fCenterX;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float ax = dx * m_fAspectRatio;
            float e = std::sqrt(ax * ax + ay * ay) - m_fStartRadius;
            e = std::max(e, 0.0f);
            const float length = e * m_fSize;
            centre[j] = d < 1.1920929e-07f ? 1 : 0;
            const float dd = d < 1.1920929e-07f ? 1.0f : d;
            ux[j] = dx / dd * length;
            uy[j] = dy / dd * length;
            sums[0][j] = sums[1][j] = sums[2][j] = 0.0f;
        }
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            for (int j = 0; j < n; ++j) {
                float sx = ux[j] * t + static_cast<float>(begin + j);
                sx = std::min(sx, maxX);
                sx = std::max(sx, 0.0f);
                float sy = uy[j] * t + fy;
                sy = std::min(sy, maxY);
                sy = std::max(sy, 0.0f);
                // NaN positions (an infinite ray) are held at the origin.
                sx = sx == sx ? sx : 0.0f;
                sy = sy == sy ? sy : 0.0f;
                ix[j] = static_cast<int>(sx);
                iy[j] = static_cast<int>(sy);
                gx[j] = sx - static_cast<float>(ix[j]);
                gy[j] = sy - static_cast<float>(iy[j]);
            }
            for (int j = 0; j < n; ++j) {
                const int x0 = ix[j], y0 = iy[j];
                const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
                const unsigned char* p00 = src + (static_cast<size_t>(y0) * w + x0) * sch;
                const unsigned char* p10 = src + (static_cast<size_t>(y0) * w + x1) * sch;
                const unsigned char* p01 = src + (static_cast<size_t>(y1) * w + x0) * sch;
                const unsigned char* p11 = src + (static_cast<size_t>(y1) * w + x1) * sch;
                const float fx = gx[j], fyy = gy[j];
                for (int c = 0; c < cc; ++c) {
                    const float sample = (p01[c] * (1.0f - fx) + p11[c] * fx) * fyy +
                                         (p00[c] * (1.0f - fx) + p10[c] * fx) * (1.0f - fyy);
                    sums[c][j] = sample * inv + sums[c][j];
                }
            }
        }
        for (int j = 0; j < n; ++j) {
            unsigned char* q = dst + static_cast<size_t>(begin + j) * m_iDstChannels;
            if (centre[j]) {
                const unsigned char* own = src + (static_cast<size_t>(y) * w + begin + j) * sch;
                for (int c = 0; c < cc; ++c) q[c] = own[c];
            } else {
                for (int c = 0; c < cc; ++c) q[c] = limitToByte(sums[c][j]);
            }
        }
    }
}

LayerRadialBlur::LayerRadialBlur(int id) : LayerFilter(id)
{
    m_iType = 6;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerRadialBlur::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerRadialBlur::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 5.0f, 0.1f, 10.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Center X", "center_x", 0.5f, 0.0f, 1.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Center Y", "center_y", 0.5f, 0.0f, 1.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Start radius", "start_radius", 0.1f, 0.0f, 2.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Aspect ratio", "aspect_ratio", 1.0f, 0.1f, 10.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Steps", "steps", 8, 1, 20));
    return m_parameterDescriptors;
}

ProcessResult LayerRadialBlur::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply radial blur filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    const float size = readFloat(m_parameters, "size", 0.3f);
    const float centerX = readFloat(m_parameters, "center_x", 0.5f);
    const float centerY = readFloat(m_parameters, "center_y", 0.5f);
    const float startRadius = readFloat(m_parameters, "start_radius", 100.0f);
    const float aspectRatio = readFloat(m_parameters, "aspect_ratio", 1.0f);
    const int steps = readInt(m_parameters, "steps", 3);
    const std::shared_ptr<Image> source = copyInBands(*image);
    Image& copy = *source;
    if (!runPass(image->m_iWidth, image->m_iHeight,
                 FilterFunctorRadialBlur(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, size,
                                         centerX, centerY, startRadius, aspectRatio, steps)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
