/*
 * Holds the parts that every mask layer shares. These are the cached parameter list, which adds
 * the invert switch and the operation choice to the base layer's list, and the labelled operation
 * names. They also include the widening of a picture to RGBA before a pass and the single failure
 * message that every failing pass reports.
 */
#include "layers/masks/LayerMask.h"

#include <cstring>
#include <utility>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace inkwave {

std::vector<ParameterMap> LayerMask::m_parameterDescriptors;

LayerMask::LayerMask(int id) : Layer(id)
{
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerMask::getParameterDescriptors()), false, true);
}

// The list is filled on the first call only. Each mask kind copies this vector as the start of its
// own list.
std::vector<ParameterMap>& LayerMask::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    // The base layer's entries come first, so in every mask's list these two follow them.
    m_parameterDescriptors = Layer::getParameterDescriptors();

    m_parameterDescriptors.push_back(descriptors::boolean("invert_mask", "Invert mask", false));
    m_parameterDescriptors.push_back(descriptors::choice("operation", "Mask operation", "intersect", operations()));
    return m_parameterDescriptors;
}

descriptors::Choices LayerMask::operations()
{
    const char* const context = "mask operation";
    return {{layerText("Intersect", context), "intersect"},
            {layerText("Add", context), "add"},
            {layerText("Subtract", context), "subtract"}};
}

bool LayerMask::getOperation(std::string& operation) const
{
    return nk::get_param("operation", m_parameters, operation);
}

void LayerMask::ensureAlpha(std::shared_ptr<Image>& image)
{
    if (image->m_iChannels == 4)
        return;
    const int w = image->m_iWidth;
    const int h = image->m_iHeight;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // With three channels, the existing RGB bytes are kept and an alpha plane of 255 is added to
    // them.
    if (image->m_iChannels == 3) {
        std::vector<unsigned char> plane(n, 255);
        image = std::make_shared<Image>(w, h, image->m_pData, plane.data());
        return;
    }
    // Grey or grey-alpha pictures: spread the first channel over RGB.
    auto rgba = std::make_shared<Image>(w, h, 4);
    // Pixel i takes its grey from byte i*c: with c = 2 that is byte 2i, and the picture's own
    // alpha is dropped. With c = 0 every pixel is black.
    const int c = image->m_iChannels;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char g = c > 0 ? image->m_pData[i * c] : 0;
        rgba->m_pData[i * 4] = rgba->m_pData[i * 4 + 1] = rgba->m_pData[i * 4 + 2] = g;
        rgba->m_pData[i * 4 + 3] = 255;
    }
    image = rgba;
}

// The message does not name the operation: it is the one every mask failure shows.
int LayerMask::unknownOperation(const std::string&)
{
    return passFailed();
}

int LayerMask::passFailed()
{
    m_error = layerText("Unable to apply mask");
    // A mask pass answers 2 on failure; a finished pass answers 1, as runMask shows.
    return 2;
}

}  // namespace inkwave
