/*
 * Applies gamma and exposure to colour channels through lookup tables. The functor fills one
 * 256-entry table from apply and copies it to all three tables, handing the table base class at
 * most three channels. LayerGammaExposure reads the two sliders and runs a single pass.
 */
#include "layers/effects/LayerGammaExposure.h"

#include <cmath>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerGammaExposure::m_parameterDescriptors;

FilterFunctorGammaExposure::FilterFunctorGammaExposure(unsigned char* pixels, int channels, float gamma,
                                                       float exposure)
    : FilterFunctorChannelTables(pixels, channels, channels < 3 ? channels : 3),
      m_fGamma(gamma),
      m_fExposure(exposure)
{
    // All three tables get the same values; for example, gamma 1 and exposure 2 map 100 to 200,
    // and 200 to 400 before limitToByte.
    for (int v = 0; v < 256; ++v) {
        const unsigned char out = apply(static_cast<unsigned char>(v), gamma, exposure);
        m_tables[0][v] = m_tables[1][v] = m_tables[2][v] = out;
    }
}

unsigned char FilterFunctorGammaExposure::apply(unsigned char v, float gamma, float exposure)
{
    // pow acts on the raw 0..255 value, not a 0..1 fraction, so gamma 0.5 maps 100 to 10 times
    // exposure.
    return limitToByte(std::pow(static_cast<float>(v), gamma) * exposure);
}

LayerGammaExposure::LayerGammaExposure(int id) : LayerFilter(id)
{
    m_iType = 3;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerGammaExposure::getParameterDescriptors()), false,
                    true);
}

std::vector<ParameterMap>& LayerGammaExposure::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Gamma", "gamma", 1.0f, 0.1f, 2.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Exposure", "exposure", 1.0f, 0.0f, 5.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerGammaExposure::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply gamma, exposure filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    if (!runPass(image->m_iWidth, image->m_iHeight, functorFor(*image))) return failWith(*this, failure);
    return ProcessDone;
}

FilterFunctorGammaExposure LayerGammaExposure::functorFor(Image& image) const
{
    // A missing parameter reads as 0. Gamma 0 makes every input 1 times exposure, and exposure 0
    // makes every output limitToByte(0).
    return FilterFunctorGammaExposure(image.m_pData, image.m_iChannels, readFloat(m_parameters, "gamma", 0.0f),
                                      readFloat(m_parameters, "exposure", 0.0f));
}

}  // namespace inkwave
