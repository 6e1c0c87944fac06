/*
 * Builds the linear mask kind from the layer's parameters: centre and size are taken as given, and
 * the angle in degrees becomes the unit direction along which maskValue measures distance.
 */
#include "layers/masks/FilterFunctorMaskLinear.h"

#include <cmath>

namespace inkwave {

FilterFunctorMaskLinear::FilterFunctorMaskLinear(Image& image, const unsigned char* maskPixels, int maskChannels,
                                                 const ParameterMap& parameters)
    : FilterFunctor(image.m_pData, image.m_iChannels, const_cast<unsigned char*>(maskPixels), maskChannels),
      m_fSize(0.2f),
      m_fCenterX(0.5f),
      m_fCenterY(0.5f),
      m_fDirectionX(0.0f),
      m_fDirectionY(1.0f)
{
    // Missing values take the descriptor defaults.
    nk::get_param("center_x", parameters, m_fCenterX);
    nk::get_param("center_y", parameters, m_fCenterY);
    float angle = 0.0f;
    nk::get_param("angle", parameters, angle);
    nk::get_param("size", parameters, m_fSize);
    const float theta = angle / 180.0f * 3.1415927f;
    // Angle 0 gives direction (0, 1), so the ramp rises with y; angle 90 gives (-1, 0), so it
    // rises toward smaller x.
    m_fDirectionY = std::cos(theta);
    m_fDirectionX = -std::sin(theta);
}

}  // namespace inkwave
