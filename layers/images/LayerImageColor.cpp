/*
 * Fills a picture with one colour, cut by the depth mask when "depth_as_mask" is on, and blends it
 * over the working image through the layer's children and blend settings. It avoids making the
 * full picture where it can. With no visible children, combineColour blends the colour straight
 * through its tables. With only mask children over a working image without alpha, the filled
 * picture is kept only for the alpha that runChildren leaves in it. Otherwise a pooled buffer is
 * filled and handed to combineImage, which runs the children and blends.
 */
#include "layers/images/LayerImageColor.h"

#include <string>

#include "engine/Filter.h"
#include "engine/FilterFunctorFillPixels.h"
#include "engine/ImageBufferPool.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace inkwave {

std::vector<ParameterMap> LayerImageColor::m_parameterDescriptors;

LayerImageColor::LayerImageColor(int id) : LayerImage(id)
{
    m_iType = 15;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImageColor::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerImageColor::getParameterDescriptors()
{
    // Built once and shared by every instance: the base descriptors, then the colour, which is
    // white by default.
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerImage::getParameterDescriptors();
    ParameterMap d = descriptors::make("color", "Color", "color");
    d["default"] = nk::math::vec4<float>(1.0f, 1.0f, 1.0f, 1.0f);
    m_parameterDescriptors.push_back(d);
    return m_parameterDescriptors;
}

int LayerImageColor::process(std::shared_ptr<Image>& image, int)
{
    if (!prepareWorkingImage(image))
        return 2;

    nk::math::vec4<float> colour(1.0f, 1.0f, 1.0f, 1.0f);
    nk::get_param("color", m_parameters, colour);

    DepthMask mask;
    if (!depthMaskFor(image->m_iWidth, image->m_iHeight, mask))
        return 2;
    const Image pixel(1, 1, colour, nullptr);  // the bytes the picture would hold
    if (!hasVisibleChildren()) {
        // -1 means the colour must be blended as a picture after all, so the code goes on; 1 or 2
        // is the final result.
        const int r = combineColour(image, pixel.m_pData, mask.get());
        if (r != -1)
            return r;
    }
    // The picture the colour constructor makes, filled in bands into a pooled buffer.
    const int w = image->m_iWidth, h = image->m_iHeight;
    // The buffer has 4 channels when the mask becomes its alpha, else 3.
    std::shared_ptr<Image> layerImage = ImageBufferPool::acquire(w, h, mask.get() ? 4 : 3);
    Filter<FilterFunctorFillPixels> fill(w, h,
                                         FilterFunctorFillPixels(nullptr, pixel.m_pData, mask.get(), layerImage->m_pData));
    fill.doWork();
    // The mask plane is dropped once the fill has used it.
    mask.reset();

    // Masks change only the picture's alpha: it stays one colour, blended
    // through the tables with that alpha.
    if (layerImage->isOk() && hasVisibleChildren() && onlyMaskChildren() && image->m_iChannels < 4) {
        if (!runChildren(layerImage))
            return 2;
        // runChildren works through a reference and can replace the picture, so its channels and
        // size are checked again before its alpha bytes (offset 3, stride 4) are read as the mask.
        if (layerImage && layerImage->isOk() && layerImage->m_iChannels == 4 &&
            layerImage->m_iWidth == image->m_iWidth && layerImage->m_iHeight == image->m_iHeight) {
            const int r = combineColour(image, pixel.m_pData, layerImage->m_pData + 3, 4);
            if (r != -1)
                return r;
        }
        if (!layerImage) {
            m_error = layerText("Invalid image");
            return 2;
        }
        // The children have already run, so this blend only reads the picture.
        return blendOver(image, *layerImage);
    }
    if (layerImage->isOk())
        return combineImage(image, layerImage);
    m_error = layerText("Unable to generate image");
    return 2;
}

}  // namespace inkwave
