#pragma once

#include "engine/FilterFunctor.h"
#include "engine/Image.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// Mask kind of the linear mask: 0 on and behind the line through the centre,
// a ramp to 1 over "size" picture heights in the direction of the angle.
class FilterFunctorMaskLinear : public FilterFunctor {
public:
    FilterFunctorMaskLinear(Image& image, const unsigned char* maskPixels, int maskChannels,
                            const ParameterMap& parameters);

    float maskValue(int x, int y, int) const
    {
        const float fx = static_cast<float>(x) / static_cast<float>(m_iWidth);
        const float fy = static_cast<float>(y) / static_cast<float>(m_iHeight);
        const float u = (fx - m_fCenterX) * m_fAspect;
        const float v = fy - m_fCenterY;
        const float d = u * m_fDirectionX + v * m_fDirectionY;
        if (!(d > 0.0f))
            return 0.0f;
        if (d >= m_fSize)
            return 1.0f;
        return d / m_fSize;
    }

    float m_fSize;
    float m_fCenterX;
    float m_fCenterY;
    float m_fDirectionX;
    float m_fDirectionY;
};

}  // namespace inkwave
