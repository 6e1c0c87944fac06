#include "layers/masks/FilterFunctorMaskRadial.h"

#include <cmath>

namespace inkwave {

FilterFunctorMaskRadial::FilterFunctorMaskRadial(Image& image, const unsigned char* maskPixels, int maskChannels,
                                                 const ParameterMap& parameters)
    : FilterFunctor(image.m_pData, image.m_iChannels, const_cast<unsigned char*>(maskPixels), maskChannels),
      m_fCenterX(0.5f),
      m_fCenterY(0.5f),
      m_fStartRadius(0.2f),
      m_fEndRadius(0.5f),
      m_fAspectRatio(1.0f)
{
    // Missing values take the descriptor defaults.
    nk::get_param("center_x", parameters, m_fCenterX);
    nk::get_param("center_y", parameters, m_fCenterY);
    nk::get_param("start_r", parameters, m_fStartRadius);
    nk::get_param("end_r", parameters, m_fEndRadius);
    nk::get_param("aspect", parameters, m_fAspectRatio);
    // An aspect of 0 (or a negative or non-number one) has no ellipse: use the default.
    if (!(m_fAspectRatio > 0.0f) || !std::isfinite(m_fAspectRatio))
        m_fAspectRatio = 1.0f;
}

}  // namespace inkwave
