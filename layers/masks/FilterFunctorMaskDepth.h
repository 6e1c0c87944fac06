#pragma once

#include "engine/FilterFunctor.h"
#include "engine/Image.h"
#include "foundation/ParameterMap.h"
#include "layers/effects/DepthRange.h"

namespace inkwave {

// Mask kind of the depth mask: 0 at and nearer than "start", a linear ramp to
// 1 at "end", 1 beyond. The run's depth data reach it through the parameters
// ("depth_buffer", "near", "far").
class FilterFunctorMaskDepth : public FilterFunctor, public FilterFunctorDepth {
public:
    FilterFunctorMaskDepth(Image& image, const unsigned char* maskPixels, int maskChannels,
                           const ParameterMap& parameters);

    float maskValue(int, int, int index) const
    {
        const float z = distance(index);
        float m = (z - m_fStart) / m_fRange;
        m = m < 1.0f ? m : 1.0f;
        m = m > 0.0f ? m : 0.0f;
        return m;
    }

    float m_fStart;
    float m_fEnd;
    float m_fRange;
};

}  // namespace inkwave
