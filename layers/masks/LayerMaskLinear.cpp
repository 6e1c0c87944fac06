/*
 * Builds the linear mask layer. Its parameters are the mask ones plus centre, size and angle. Its
 * pass is the shared mask pass run with the linear kind.
 */
#include "layers/masks/LayerMaskLinear.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"
#include "layers/masks/FilterFunctorMaskLinear.h"

namespace inkwave {

std::vector<ParameterMap> LayerMaskLinear::m_parameterDescriptors;

LayerMaskLinear::LayerMaskLinear(int id) : LayerMask(id)
{
    m_iType = 17;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerMaskLinear::getParameterDescriptors()), false, true);
}

int LayerMaskLinear::process(std::shared_ptr<Image>& image, int)
{
    // No mask pixels are passed: the kind computes each value from the pixel's position alone.
    return processTemplate<FilterFunctorMaskLinear>(image, nullptr, 0);
}

std::vector<ParameterMap>& LayerMaskLinear::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerMask::getParameterDescriptors();
    // The centre values are fractions of the width and height, because maskValue divides x and y
    // by those sizes; 0.5 and 0.5 is the middle of the picture.
    m_parameterDescriptors.push_back(descriptors::number("center_x", "Center X", 0.5f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("center_y", "Center Y", 0.5f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("size", "Size", 0.2f, 0.0f, 2.0f, true));
    // The angle runs from 0 to 180 degrees. The kind turns it into a direction, and the unit entry
    // only labels the value.
    ParameterMap angle = descriptors::number("angle", "Angle", 0.0f, 0.0f, 180.0f, true);
    angle["unit"] = std::string("\u00b0");
    m_parameterDescriptors.push_back(angle);
    return m_parameterDescriptors;
}

}  // namespace inkwave
