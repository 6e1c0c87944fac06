#include "layers/effects/LayerHSV.h"

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerHSV::m_parameterDescriptors;

namespace {

inline float limit255(float v)
{
    v = v < 255.0f ? v : 255.0f;
    return v > 0.0f ? v : 0.0f;
}

inline unsigned char storeByte(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// (integer part of value) / 256, rounded toward minus infinity.
inline int part256(float value)
{
    const int i = static_cast<int>(value);
    return i >= 0 ? i / 256 : -((-i + 255) / 256);
}

}  // namespace

FilterFunctorHSV::FilterFunctorHSV(unsigned char* pixels, int channels, int h, int s, int v)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_iChannels(channels < 3 ? channels : 3),
      m_iH(h),
      m_iS(s),
      m_iV(v)
{
}

void FilterFunctorHSV::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorHSV::shift(unsigned char* c, float h, float s, float v)
{
    const int c0 = c[0], c1 = c[1], c2 = c[2];
    const int mx = c0 > c1 ? (c0 > c2 ? c0 : c2) : (c1 > c2 ? c1 : c2);
    const int mn = c0 < c1 ? (c0 < c2 ? c0 : c2) : (c1 < c2 ? c1 : c2);
    const int delta = mx - mn;
    float sat = 0.0f;
    float hue = 0.0f;
    if (mx != 0) {
        sat = 255.0f * static_cast<float>(delta) / static_cast<float>(mx);
        if (sat != 0.0f) {
            const float d = static_cast<float>(delta);
            if (mx == c0)
                hue = static_cast<float>(c1 - c2) * 43.0f / d;
            else if (mx == c1)
                hue = static_cast<float>(c2 - c0) * 43.0f / d + 85.0f;
            else
                hue = static_cast<float>(c0 - c1) * 43.0f / d + 171.0f;
        }
    }
    const float hh = limit255(h + hue);
    const float ss = limit255(s + sat);
    const float vv = limit255(v + static_cast<float>(mx));
    if (ss < 1.1920929e-7f) {
        const unsigned char g = static_cast<unsigned char>(static_cast<int>(vv));
        c[0] = c[1] = c[2] = g;
        return;
    }
    const int region = static_cast<int>(hh / 43.0f);
    const float rem = (hh - static_cast<float>(43 * region)) * 6.0f;
    const int value = static_cast<int>(vv);
    const int p = part256((255.0f - ss) * vv);
    const int a = part256(ss * rem);
    const int q = part256(static_cast<float>(255 - a) * vv);
    const int b = part256(ss * (255.0f - rem));
    const int t = part256(static_cast<float>(255 - b) * vv);
    int r0, r1, r2;
    switch (region) {
    case 0: r0 = value; r1 = t; r2 = p; break;
    case 1: r0 = q; r1 = value; r2 = p; break;
    case 2: r0 = p; r1 = value; r2 = t; break;
    case 3: r0 = p; r1 = q; r2 = value; break;
    case 4: r0 = t; r1 = p; r2 = value; break;
    default: r0 = value; r1 = p; r2 = q; break;
    }
    // q and t leave 0..255 in the top half step of a sector: keep them bytes.
    c[0] = storeByte(r0);
    c[1] = storeByte(r1);
    c[2] = storeByte(r2);
}

void FilterFunctorHSV::operator()(int, int y, int)
{
    if (m_iSrcChannels < 3) return;
    const float h = static_cast<float>(m_iH);
    const float s = static_cast<float>(m_iS);
    const float v = static_cast<float>(m_iV);
    const int ch = m_iSrcChannels;
    unsigned char* p = m_pSrc + static_cast<size_t>(y) * m_iWidth * ch;
    unsigned char* end = p + static_cast<size_t>(m_iWidth) * ch;
    for (; p < end; p += ch) shift(p, h, s, v);
}

LayerHSV::LayerHSV(int id) : LayerFilter(id)
{
    m_iType = 1;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerHSV::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerHSV::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Hue", "h", 0, -255, 255));
    m_parameterDescriptors.push_back(sliderDescriptor("Saturation", "s", 0, -255, 255));
    m_parameterDescriptors.push_back(sliderDescriptor("Value", "v", 0, -255, 255));
    return m_parameterDescriptors;
}

ProcessResult LayerHSV::process(std::shared_ptr<Image>& image, int)
{
    if (!prepareImage(*this, image)) return failWith(*this, "Unable to apply HSV filter");
    const int h = readInt(m_parameters, "h", 0);
    const int s = readInt(m_parameters, "s", 0);
    const int v = readInt(m_parameters, "v", 0);
    // The shift reads and writes three bytes a pixel; narrower images have no hue.
    if (image->m_iChannels < 3) return ProcessDone;
    if (!runPass(image->m_iWidth, image->m_iHeight, FilterFunctorHSV(image->m_pData, image->m_iChannels, h, s, v)))
        return failWith(*this, "Unable to apply HSV filter");
    return ProcessDone;
}

}  // namespace inkwave
