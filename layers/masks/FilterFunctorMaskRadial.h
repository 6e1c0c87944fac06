#pragma once

#include <cmath>

#include "engine/FilterFunctor.h"
#include "engine/Image.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// Mask kind of the radial mask: 0 inside the start ellipse, a linear ramp to
// 1 at the end ellipse, 1 outside. Distances in picture heights.
class FilterFunctorMaskRadial : public FilterFunctor {
public:
    FilterFunctorMaskRadial(Image& image, const unsigned char* maskPixels, int maskChannels,
                            const ParameterMap& parameters);

    float maskValue(int x, int y, int) const
    {
        const float fx = static_cast<float>(x) / static_cast<float>(m_iWidth);
        const float fy = static_cast<float>(y) / static_cast<float>(m_iHeight);
        const float u = ((fx - m_fCenterX) * m_fAspectRatio) * m_fAspect;
        const float v = (fy - m_fCenterY) / m_fAspectRatio;
        const float q = v * v + u * u;
        if (!(q > 1.1920929e-07f))
            return 0.0f;
        const float r = std::sqrt(q);
        if (r < m_fStartRadius)
            return 0.0f;
        if (r > m_fEndRadius)
            return 1.0f;
        if (m_fEndRadius > m_fStartRadius)
            return (r - m_fStartRadius) / (m_fEndRadius - m_fStartRadius);
        return 0.0f;
    }

    float m_fCenterX;
    float m_fCenterY;
    float m_fStartRadius;
    float m_fEndRadius;
    float m_fAspectRatio;
};

}  // namespace inkwave
