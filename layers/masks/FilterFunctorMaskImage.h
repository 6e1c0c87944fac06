#pragma once

#include "engine/FilterFunctor.h"
#include "engine/Image.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// Mask kind of the image mask: the mean of the mask picture's colour channels.
class FilterFunctorMaskImage : public FilterFunctor {
public:
    FilterFunctorMaskImage(Image& image, const unsigned char* maskPixels, int maskChannels, const ParameterMap&)
        : FilterFunctor(image.m_pData, image.m_iChannels, const_cast<unsigned char*>(maskPixels), maskChannels),
          m_iAveragedChannels(maskChannels < 4 ? maskChannels : 3)
    {
    }

    float maskValue(int, int, int index) const
    {
        const unsigned char* p = m_pDst + static_cast<long>(index) * m_iDstChannels;
        int s = 0;
        for (int c = 0; c < m_iAveragedChannels; ++c)
            s += p[c];
        const float denominator = static_cast<float>(m_iAveragedChannels) * 255.0f;
        return static_cast<float>(s) / denominator;
    }

    int m_iAveragedChannels;
};

// Mask kind of the image mask with "alpha_as_mask": the mask picture's alpha.
class FilterFunctorMaskImageAlpha : public FilterFunctor {
public:
    FilterFunctorMaskImageAlpha(Image& image, const unsigned char* maskPixels, int, const ParameterMap&)
        : FilterFunctor(image.m_pData, image.m_iChannels, const_cast<unsigned char*>(maskPixels), 4)
    {
    }

    float maskValue(int, int, int index) const
    {
        return static_cast<float>(m_pDst[static_cast<long>(index) * 4 + 3]) / 255.0f;
    }
};

}  // namespace inkwave
