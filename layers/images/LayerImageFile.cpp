/*
 * Loads a picture file, scaled to the working image's size and optionally keeping its proportion,
 * and blends it over the working image. When neither a depth mask nor children need to change the
 * picture, a shared cached copy is blended read-only. Otherwise a fresh copy is loaded with the
 * mask folded in and passed to combineImage, so the children run on it. A missing name or a failed
 * load ends the run with an error that names the file.
 */
#include "layers/images/LayerImageFile.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace inkwave {

std::vector<ParameterMap> LayerImageFile::m_parameterDescriptors;

LayerImageFile::LayerImageFile(int id) : LayerImage(id)
{
    m_iType = 11;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImageFile::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerImageFile::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerImage::getParameterDescriptors();
    ParameterMap d = descriptors::pictureFile("file_name", "File name");
    d["callback_button"] = layerText(">");
    m_parameterDescriptors.push_back(d);
    m_parameterDescriptors.push_back(descriptors::boolean("preserve_proportion", "Preserve proportion", false));
    return m_parameterDescriptors;
}

int LayerImageFile::process(std::shared_ptr<Image>& image, int)
{
    if (!prepareWorkingImage(image))
        return 2;

    DepthMask mask;
    if (!depthMaskFor(image->m_iWidth, image->m_iHeight, mask))
        return 2;
    std::string fileName;
    nk::get_param("file_name", m_parameters, fileName);
    bool keepProportion = false;
    nk::get_param("preserve_proportion", m_parameters, keepProportion);

    // Without a mask to fold in or children to change it, the cached picture
    // is blended as it is.
    if (!mask && !hasVisibleChildren()) {
        // An empty name skips the load and falls through to the "No image specified" error.
        const std::shared_ptr<const Image> picture =
            fileName.empty() ? nullptr
                             : Layer::sharedPictureFromFile(fileName, image->m_iWidth, image->m_iHeight, keepProportion);
        if (picture)
            return blendOver(image, *picture);
    } else {
        std::shared_ptr<Image> layerImage;
        if (!fileName.empty())
            Layer::initImageFromFile(fileName, image->m_iWidth, image->m_iHeight, mask.get(), keepProportion,
                                     layerImage);
        // The mask is released before the blend, because the loaded picture already carries it.
        mask.reset();
        if (layerImage && layerImage->isOk())
            return combineImage(image, layerImage);
    }
    // This point is reached when neither branch produced a usable picture.
    if (!fileName.empty())
        m_error = layerText("Unable to load image") + " \"" + fileName + "\"";
    else
        m_error = layerText("No image specified");
    return 2;
}

// Returns the configured file name, which is empty when unset.
std::string LayerImageFile::pictureFile() const
{
    std::string fileName;
    nk::get_param("file_name", m_parameters, fileName);
    return fileName;
}

// Returns whether the picture keeps its proportion; false by default.
bool LayerImageFile::pictureCropped() const
{
    bool keepProportion = false;
    nk::get_param("preserve_proportion", m_parameters, keepProportion);
    return keepProportion;
}

}  // namespace inkwave
