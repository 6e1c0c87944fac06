/*
 * Builds the depth mask layer. Its pass reads the viewport's float depth buffer and checks that it
 * matches the image. It then hands the buffer, together with the camera's near and far values, to
 * the depth mask kind through the parameter map. With normalize on, start and end are first
 * remapped against the depth range found in the buffer. These extra entries live only for the
 * pass: a guard puts the map back on every path out of process.
 */
#include "layers/masks/LayerMaskDepth.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/effects/DepthRange.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"
#include "layers/images/RunSize.h"
#include "layers/masks/FilterFunctorMaskDepth.h"

namespace inkwave {

std::vector<ParameterMap> LayerMaskDepth::m_parameterDescriptors;

namespace {

// Puts a parameter map back as it was when the guard was made, on every way
// out of the scope (exceptions of a pass included).
class ParameterRestore {
public:
    // The whole map is copied. Restoring that copy drops every key set after the guard was made
    // and undoes every changed value.
    explicit ParameterRestore(ParameterMap& parameters) : m_target(parameters), m_saved(parameters) {}
    // A swap rather than a copy: the saved map becomes the live one without a second copy.
    ~ParameterRestore() { m_target.swap(m_saved); }
    ParameterRestore(const ParameterRestore&) = delete;
    ParameterRestore& operator=(const ParameterRestore&) = delete;

private:
    ParameterMap& m_target;
    ParameterMap m_saved;
};

}  // namespace

LayerMaskDepth::LayerMaskDepth(int id) : LayerMask(id)
{
    m_iType = 19;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerMaskDepth::getParameterDescriptors()), false, true);
}

// The depth entries follow the mask's and the base layer's entries; the list is filled once.
std::vector<ParameterMap>& LayerMaskDepth::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerMask::getParameterDescriptors();
    m_parameterDescriptors.push_back(descriptors::number("start", "Start", 0.2f, 0.0f, 10000000.0f, false));
    m_parameterDescriptors.push_back(descriptors::number("end", "End", 1.0f, 0.0f, 10000000.0f, false));
    m_parameterDescriptors.push_back(descriptors::boolean("normalize", "Normalize", true));
    return m_parameterDescriptors;
}

int LayerMaskDepth::process(std::shared_ptr<Image>& image, int)
{
    m_error.clear();
    float* depth = getViewportDepthFloat();
    if (!depth) {
        m_error = layerText("Unable to get depth");
        return 2;
    }
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    if (!image || !image->isOk()) {
        m_error = layerText("Invalid image");
        return 2;
    }
    // The buffer holds one value per pixel of the run: it can only be read
    // for an image of that size.
    int runWidth = 0, runHeight = 0;
    layerRunSize(*this, runWidth, runHeight);
    if (!depthFitsImage(runWidth, runHeight, image->m_iWidth, image->m_iHeight)) {
        m_error = layerText("Depth buffer size differs from the image size");
        return 2;
    }

    bool normalize = true;
    nk::get_param("normalize", m_parameters, normalize);

    // The guard is made after "normalize" is read and before any set_param. Because of that, the
    // depth pointer, near, far and the remapped start and end never outlive this call, and the
    // stored start and end stay as the user set them.
    ParameterRestore restore(m_parameters);
    nk::set_param("depth_buffer", m_parameters, depth);
    nk::set_param("near", m_parameters, m_fNear);
    nk::set_param("far", m_parameters, m_fFar);

    if (normalize) {
        float lo = 0.0f, hi = 0.0f;
        // Returning here still runs the guard, so the entries just set are removed too.
        if (!getDepthRange(depth, image->m_iWidth, image->m_iHeight, lo, hi)) {
            m_error = layerText("Unable to get depth range");
            return 2;
        }
        float start = 0.0f, end = 0.0f;
        nk::get_param("start", m_parameters, start);
        nk::get_param("end", m_parameters, end);
        normalizeDepthRange(lo, hi, m_fNear, m_fFar, start, end);
        nk::set_param("start", m_parameters, start);
        nk::set_param("end", m_parameters, end);
    }
    // The depth kind reads no mask pixels, hence the null pointer and zero channels.
    return processTemplate<FilterFunctorMaskDepth>(image, nullptr, 0);
}

}  // namespace inkwave
