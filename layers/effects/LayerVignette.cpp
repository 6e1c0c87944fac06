#include "layers/effects/LayerVignette.h"

#include <cmath>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerVignette::m_parameterDescriptors;

FilterFunctorVignette::FilterFunctorVignette(unsigned char* pixels, int channels, float r, float p)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_iChannels(channels < 3 ? channels : 3),
      m_fR(r),
      m_fRadius(0.0f),
      m_fP(p),
      m_fCenterX(0.0f),
      m_fCenterY(0.0f)
{
}

void FilterFunctorVignette::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_fCenterX = static_cast<float>(width) * 0.5f;
    m_fCenterY = static_cast<float>(height) * 0.5f;
    m_fRadius = std::sqrt(m_fCenterY * m_fCenterY + m_fCenterX * m_fCenterX) * m_fR;
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

float FilterFunctorVignette::factor(int x, int y) const
{
    const float dx = static_cast<float>(x) - m_fCenterX;
    const float dy = static_cast<float>(y) - m_fCenterY;
    const float d = std::sqrt(dy * dy + dx * dx);
    const float c = std::cos((d / m_fRadius) * m_fP);
    return ((c * c) * c) * c;
}

void FilterFunctorVignette::operator()(int, int y, int)
{
    const int w = m_iWidth;
    const int ch = m_iSrcChannels;
    float* f = m_rowFactors.get(static_cast<size_t>(w));
    // Columns x and w - x lie at the same distance from the centre (w x 0.5),
    // so each factor is computed once for both.
    for (int x = w - 1; x >= 0; --x) {
        const int mirror = w - x;
        f[x] = (mirror < w && mirror > x) ? f[mirror] : factor(x, y);
    }
    unsigned char* p = m_pSrc + static_cast<size_t>(y) * w * ch;
    const int cc = m_iChannels;
    if (cc == 3) {
        for (int x = 0; x < w; ++x, p += ch) {
            const float k = f[x];
            p[0] = limitToByte(static_cast<float>(p[0]) * k);
            p[1] = limitToByte(static_cast<float>(p[1]) * k);
            p[2] = limitToByte(static_cast<float>(p[2]) * k);
        }
    } else {
        for (int x = 0; x < w; ++x, p += ch)
            for (int c = 0; c < cc; ++c) p[c] = limitToByte(static_cast<float>(p[c]) * f[x]);
    }
}

LayerVignette::LayerVignette(int id) : LayerFilter(id)
{
    m_iType = 8;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerVignette::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerVignette::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Radius", "r", 1.0f, 1.0f, 5.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Power", "p", 0.8f, 0.1f, 2.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerVignette::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply vignette filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    const float r = readFloat(m_parameters, "r", 1.0f);
    const float p = readFloat(m_parameters, "p", 0.8f);
    // A radius of 0 would divide every distance by zero; there is no fall-off
    // to apply, so the picture stays as it is.
    if (r == 0.0f) return ProcessDone;
    if (!runPass(image->m_iWidth, image->m_iHeight, FilterFunctorVignette(image->m_pData, image->m_iChannels, r, p)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
