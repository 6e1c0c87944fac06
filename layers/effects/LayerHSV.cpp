/*
 * Shifts hue, saturation and value in place. LayerHSV reads three integer shifts, skips images
 * with fewer than three channels, and runs FilterFunctorHSV, which handles one whole row per call
 * by passing it to shiftHSVRow.
 */
#include "layers/effects/LayerHSV.h"

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/ExactRowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerHSV::m_parameterDescriptors;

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
    // A zero width keeps the margin at 0 rather than -1.
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorHSV::operator()(int, int y, int)
{
    // This repeats the channel check in process, so a functor built directly for a narrow image
    // leaves it untouched.
    if (m_iSrcChannels < 3) return;
    const int ch = m_iSrcChannels;
    // The row is found from y, not index: y times width pixels in, times the channel count. For
    // example, row 2 of a 10-wide four-channel image starts at byte 80.
    shiftHSVRow(m_pSrc + static_cast<size_t>(y) * m_iWidth * ch, m_iWidth, ch, static_cast<float>(m_iH),
                static_cast<float>(m_iS), static_cast<float>(m_iV));
}

LayerHSV::LayerHSV(int id) : LayerFilter(id)
{
    m_iType = 1;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerHSV::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerHSV::getParameterDescriptors()
{
    // Built once and cached; each shift defaults to 0 and ranges from -255 to 255.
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
    // The shift reads and writes three bytes a pixel; narrower images have no hue.
    if (image->m_iChannels < 3) return ProcessDone;
    if (!runPass(image->m_iWidth, image->m_iHeight, functorFor(*image)))
        return failWith(*this, "Unable to apply HSV filter");
    return ProcessDone;
}

FilterFunctorHSV LayerHSV::functorFor(Image& image) const
{
    // A missing parameter reads as 0, which means no shift.
    return FilterFunctorHSV(image.m_pData, image.m_iChannels, readInt(m_parameters, "h", 0),
                            readInt(m_parameters, "s", 0), readInt(m_parameters, "v", 0));
}

}  // namespace inkwave
