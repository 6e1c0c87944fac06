/*
 * Builds the image mask layer. Its pass loads the picture named by "file_name" at the image's size
 * and runs the image mask kind with that picture's pixels. When "alpha_as_mask" is on and the
 * picture has four channels, it runs the kind that reads the alpha instead. The name, image, size
 * and channel checks all come before any pixel is touched; each failure sets a message and returns
 * 2.
 */
#include "layers/masks/LayerMaskImage.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"
#include "layers/masks/FilterFunctorMaskImage.h"

namespace inkwave {

std::vector<ParameterMap> LayerMaskImage::m_parameterDescriptors;

LayerMaskImage::LayerMaskImage(int id) : LayerMask(id)
{
    m_iType = 18;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerMaskImage::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerMaskImage::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerMask::getParameterDescriptors();
    m_parameterDescriptors.push_back(descriptors::pictureFile("file_name", "File name"));
    m_parameterDescriptors.push_back(descriptors::boolean("alpha_as_mask", "Use transparency as mask", false));
    return m_parameterDescriptors;
}

int LayerMaskImage::process(std::shared_ptr<Image>& image, int)
{
    m_error.clear();
    std::string fileName;
    nk::get_param("file_name", m_parameters, fileName);
    // An empty name fails before any image is captured or any file is loaded.
    if (fileName.empty()) {
        m_error = layerText("No image specified");
        return 2;
    }
    // Masks run on their image layer's picture; a bare run captures the view.
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    if (!image || !image->isOk() || image->m_iWidth <= 0 || image->m_iHeight <= 0) {
        m_error = layerText("Invalid image");
        return 2;
    }

    // The picture is asked for at the image's size. The check below still refuses one that comes
    // back at any other size, or with more than four channels.
    const std::shared_ptr<const Image> mask =
        Layer::sharedPictureFromFile(fileName, image->m_iWidth, image->m_iHeight, false);
    // The kinds read one mask pixel per image pixel: anything else is refused.
    if (!mask || !mask->isOk() || mask->m_iWidth != image->m_iWidth || mask->m_iHeight != image->m_iHeight ||
        mask->m_iChannels < 1 || mask->m_iChannels > 4) {
        m_error = layerText("Unable to load image") + " \"" + fileName + "\"";
        return 2;
    }

    bool alphaAsMask = false;
    nk::get_param("alpha_as_mask", m_parameters, alphaAsMask);
    // With fewer than four channels the switch is ignored, and the picture's colour channels drive
    // the mask.
    if (mask->m_iChannels == 4 && alphaAsMask)
        return processTemplate<FilterFunctorMaskImageAlpha>(image, mask->m_pData, 4);
    return processTemplate<FilterFunctorMaskImage>(image, mask->m_pData, mask->m_iChannels);
}

// Answers the stored file name, or an empty string when none is set.
std::string LayerMaskImage::pictureFile() const
{
    std::string fileName;
    nk::get_param("file_name", m_parameters, fileName);
    return fileName;
}

}  // namespace inkwave
