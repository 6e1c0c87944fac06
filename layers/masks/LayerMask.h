#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Filter.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "foundation/ParameterMap.h"
#include "layers/masks/FilterFunctorMask.h"

namespace inkwave {

// Base of the mask layers: they rewrite only the alpha byte of their image
// layer's own picture, with one of six operations ("intersect", "add",
// "subtract", each optionally inverted).
class LayerMask : public Layer {
public:
    explicit LayerMask(int id);

    std::vector<ParameterMap>& getParameterDescriptors() override;
    bool affectPreviousOnly() const override { return true; }
    bool isMask() const override { return true; }

    bool getOperation(std::string& operation) const;
    // The operations as the choice lists them: (label, stored name).
    static std::vector<std::pair<std::string, std::string>> operations();

    // The whole work of a mask kind's process: makes the image RGBA, picks the
    // operation and runs one pass of the kind over every pixel.
    template <class Kind>
    int processTemplate(std::shared_ptr<Image>& image, const unsigned char* maskPixels, int maskChannels);

protected:
    // Replaces an image without alpha by an RGBA copy with alpha 255.
    static void ensureAlpha(std::shared_ptr<Image>& image);
    // Sets the message of an unknown operation; answers 2.
    int unknownOperation(const std::string& operation);
    int passFailed();

private:
    template <class Kind, class Op>
    int runMask(std::shared_ptr<Image>& image, const unsigned char* maskPixels, int maskChannels);

    static std::vector<ParameterMap> m_parameterDescriptors;
};

template <class Kind, class Op>
int LayerMask::runMask(std::shared_ptr<Image>& image, const unsigned char* maskPixels, int maskChannels)
{
    FilterFunctorMask<Kind, Op> functor(*image, maskPixels, maskChannels, m_parameters);
    Filter<FilterFunctorMask<Kind, Op>> filter(image->m_iWidth, image->m_iHeight, functor);
    return filter.doWork() ? 1 : passFailed();
}

template <class Kind>
int LayerMask::processTemplate(std::shared_ptr<Image>& image, const unsigned char* maskPixels, int maskChannels)
{
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    if (!image || !image->isOk())
        return passFailed();
    ensureAlpha(image);

    std::string operation;
    getOperation(operation);
    bool invert = false;
    nk::get_param("invert_mask", m_parameters, invert);

    if (operation == "intersect")
        return invert ? runMask<Kind, FilterFunctorMaskOpIntersectInv>(image, maskPixels, maskChannels)
                      : runMask<Kind, FilterFunctorMaskOpIntersect>(image, maskPixels, maskChannels);
    if (operation == "add")
        return invert ? runMask<Kind, FilterFunctorMaskOpAddInv>(image, maskPixels, maskChannels)
                      : runMask<Kind, FilterFunctorMaskOpAdd>(image, maskPixels, maskChannels);
    if (operation == "subtract")
        return invert ? runMask<Kind, FilterFunctorMaskOpSubtractInv>(image, maskPixels, maskChannels)
                      : runMask<Kind, FilterFunctorMaskOpSubtract>(image, maskPixels, maskChannels);
    return unknownOperation(operation);
}

}  // namespace inkwave
