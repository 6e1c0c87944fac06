#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Image.h"
#include "engine/Layer.h"
#include "foundation/ParameterMap.h"
#include "layers/effects/PixelChain.h"

namespace inkwave {

// Base of the layers that make a picture of their own (the layer image) and
// blend it over the working image. Its children (masks, filters that affect
// only the previous layer) shape the layer image before the blend.
class LayerImage : public Layer {
public:
    explicit LayerImage(int id);
    ~LayerImage();

    std::vector<ParameterMap>& getParameterDescriptors() override;
    bool canHaveChildren() const override { return true; }
    // False when `changed` differs from the current map only in blend settings.
    bool fullProcess(const ParameterMap& changed) override;
    // Only with "depth_as_mask".
    bool usesDepth() const override;

    // Runs the visible children on layerImage, then blends it over image with
    // the layer's own "blend_mode" and "opacity". 1 done, 2 error (m_error).
    int combineImage(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage);
    // combineImage for a layer image of one colour everywhere (3 channels,
    // or 4 with the bytes at `mask`, maskStride apart, as alpha), without
    // making it: each byte through a table of its channel (and alpha byte).
    // The children are left to the caller when there is a mask, else -1;
    // -1 too when the picture must be blended after all (unknown mode, a
    // mask over a working image with alpha).
    int combineColour(std::shared_ptr<Image>& image, const unsigned char colour[3],
                      const unsigned char* mask = nullptr, int maskStride = 1);
    int combineImage(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage,
                     const std::string& blendMode, float opacity);
    // combineImage for a layer image that nobody reads afterwards, with the
    // same bytes in the working image: children that change each pixel on
    // its own run together in one pass, and those after the last other child
    // are applied to the layer rows as the blend reads them, so the layer
    // image itself is left part-way.
    int combineTransient(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage);
    // The blend alone, of a finished layer image that it only reads (no
    // children run on it), with the layer's own or the given mode and opacity.
    int blendOver(std::shared_ptr<Image>& image, const Image& layer);
    // With a chain, each layer row goes through it before the blend reads it.
    int blendOver(std::shared_ptr<Image>& image, const Image& layer, const std::string& blendMode, float opacity,
                  const PixelChain* chain = nullptr);
    bool hasVisibleChildren() const;
    // Whether every visible child is a mask (they change only the alpha).
    bool onlyMaskChildren() const;
    // Runs the visible children on layerImage in order; false, with the
    // failing child's message in m_error, when one fails. With a chain, the
    // children it can take are gathered there (and applied to layerImage
    // before any other child runs); what it holds at the end is left to the
    // caller.
    bool runChildren(std::shared_ptr<Image>& layerImage, PixelChain* chain = nullptr);

    // A new byte mask of the run size from the depth buffer when
    // "depth_as_mask" is on, else null. The caller frees it with delete[].
    unsigned char* getDepthMask() const;
    // A capture of the host view at the run size, with the depth mask as
    // alpha when "depth_as_mask" is on.
    void initImageFromViewport(std::shared_ptr<Image>& image) const;
    using Layer::initImageFromViewport;

    // Whether `mode` names one of the nine blend modes.
    static bool isBlendMode(const std::string& mode);
    // The nine blend modes as the choice lists them: (label, stored name).
    static std::vector<std::pair<std::string, std::string>> blendModes();

protected:
    // Start of a run for the layers that draw over whatever comes in: clears
    // m_error and, without an incoming picture, captures the host view. False,
    // with m_error set, when there is still no usable picture.
    bool prepareWorkingImage(std::shared_ptr<Image>& image);

    // A depth mask plane from the buffer pool, one byte a pixel.
    class DepthMask {
    public:
        unsigned char* get() const { return m_plane ? m_plane->m_pData : nullptr; }
        explicit operator bool() const { return get() != nullptr; }
        void reset(std::shared_ptr<Image> plane = nullptr) { m_plane = std::move(plane); }

    private:
        std::shared_ptr<Image> m_plane;
    };
    // The depth mask for a picture of width x height: empty when
    // "depth_as_mask" is off. False, with m_error set, when the run's depth
    // buffer does not have that size (the mask would be read past its end).
    bool depthMaskFor(int width, int height, DepthMask& mask);
    // Output size of the current run (the OpenGL viewport unless a custom
    // size is set).
    void runSize(int& width, int& height) const;

    std::set<std::string> m_blendParameters;

private:
    // The layer's "blend_mode" (empty when missing) and "opacity" (0.5).
    void blendSettings(std::string& mode, float& opacity) const;
    // combineImage; with a chain, combineTransient.
    int combineWith(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage, const std::string& blendMode,
                    float opacity, PixelChain* chain);

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
