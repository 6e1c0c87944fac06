/*
 * Builds the radial mask layer. Its parameters are the mask ones plus centre, start and end
 * radius, and aspect. Its pass is the shared mask pass run with the radial kind.
 */
#include "layers/masks/LayerMaskRadial.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"
#include "layers/masks/FilterFunctorMaskRadial.h"

namespace inkwave {

std::vector<ParameterMap> LayerMaskRadial::m_parameterDescriptors;

LayerMaskRadial::LayerMaskRadial(int id) : LayerMask(id)
{
    m_iType = 16;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerMaskRadial::getParameterDescriptors()), false, true);
}

int LayerMaskRadial::process(std::shared_ptr<Image>& image, int)
{
    // Null mask pixels are passed: the kind works only from each pixel's distance to the centre.
    return processTemplate<FilterFunctorMaskRadial>(image, nullptr, 0);
}

std::vector<ParameterMap>& LayerMaskRadial::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerMask::getParameterDescriptors();
    m_parameterDescriptors.push_back(descriptors::number("center_x", "Center X", 0.5f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("center_y", "Center Y", 0.5f, 0.0f, 1.0f, true));
    // When start is below end, values ramp between the two radii. With end at or below start, the
    // ramp collapses to a hard edge at the start radius.
    m_parameterDescriptors.push_back(descriptors::number("start_r", "Start radius", 0.2f, 0.0f, 2.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("end_r", "End radius", 0.5f, 0.0f, 2.0f, true));
    // The list keeps aspect between 0.1 and 5. The kind still replaces a value that is not above
    // 0, or not finite, with 1.
    m_parameterDescriptors.push_back(descriptors::number("aspect", "Aspect", 1.0f, 0.1f, 5.0f, true));
    return m_parameterDescriptors;
}

}  // namespace inkwave
