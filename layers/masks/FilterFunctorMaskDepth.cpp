/*
 * Builds the depth-mask kind from the layer's parameters. The depth buffer and the near and far
 * values go to the depth base, and start and end set the ramp.
 */
#include "layers/masks/FilterFunctorMaskDepth.h"

namespace inkwave {

namespace {

const float* depthBuffer(const ParameterMap& parameters)
{
    float* depth = nullptr;
    nk::get_param("depth_buffer", parameters, depth);
    return depth;
}

float number(const char* key, const ParameterMap& parameters, float fallback)
{
    nk::get_param(key, parameters, fallback);
    return fallback;
}

}  // namespace

FilterFunctorMaskDepth::FilterFunctorMaskDepth(Image& image, const unsigned char* maskPixels, int maskChannels,
                                               const ParameterMap& parameters)
    : FilterFunctor(image.m_pData, image.m_iChannels, const_cast<unsigned char*>(maskPixels), maskChannels),
      FilterFunctorDepth(depthBuffer(parameters), number("near", parameters, 0.0f), number("far", parameters, 0.0f)),
      m_fStart(number("start", parameters, 0.2f)),
      m_fEnd(number("end", parameters, 1.0f)),
      m_fRange(1.1920929e-7f)
{
    // m_fRange is the ramp width, floored at float epsilon so maskValue never divides by zero.
    // Start 0.2 and end 1.0 give 0.8, while an end at or below start gives a step at start.
    const float range = m_fEnd - m_fStart;
    if (range > 1.1920929e-7f)
        m_fRange = range;
}

}  // namespace inkwave
