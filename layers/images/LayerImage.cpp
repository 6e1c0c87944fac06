/*
 * Blends an image layer's picture over the working image by a named mode and opacity. A blend
 * flows through combineImage or combineTransient, then combineWith, which first runs the visible
 * children over the layer picture, then blendOver. blendOver resolves the mode string to a type in
 * visitBlendMode, and blendPass picks one of three functors: alpha, byte-pair table or per-pixel
 * arithmetic. runPass then drives it over the picture through a Filter, and two RGBA images also
 * get their alpha channels merged. combineColour blends one flat colour without making a picture
 * at all, and returns -1 when the caller must take the full path instead. Results are 1 for done
 * and 2 for failure with m_error set.
 */
#include "layers/images/LayerImage.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/Filter.h"
#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterCompare.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "layers/effects/FilterFunctorChannelTables.h"
#include "layers/images/FilterFunctorBlend.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"
#include "layers/images/RunSize.h"

namespace inkwave {

// Shared by every LayerImage; filled on the first getParameterDescriptors call and returned as is
// afterwards.
std::vector<ParameterMap> LayerImage::m_parameterDescriptors;

namespace {

// Bind values of the modes; blendModes pairs them with its labels by index, and visitBlendMode
// must accept exactly these strings.
const char* const kBlendModes[] = {"normal", "overlay", "multiply", "add", "subtract",
                                   "difference", "hard_light", "screen", "color_burn"};

template <class F>
bool runPass(int width, int height, const F& functor)
{
    // The Filter gets its own copy of the functor, so the functor only carries pointers to the
    // images and tables, which the caller keeps alive until doWork returns.
    Filter<F> filter(width, height, functor);
    return filter.doWork();
}

// A blend pass, with the chain (if any) applied to the layer rows it reads.
template <class F>
bool runBlend(int width, int height, const F& functor, const Image& layer, const PixelChain* chain)
{
    // An empty chain over an ordinary picture adds nothing, so the blend then runs directly,
    // without copying each layer row.
    if (chain && (!chain->empty() || chain->greyPlane()))
        return runPass(width, height, FilterFunctorChainedBlend<F>(functor, *chain, layer.m_pData, layer.m_iChannels));
    return runPass(width, height, functor);
}

// Calls visit with a value of the mode's type; false for an unknown mode.
template <class Visit>
bool visitBlendMode(const std::string& mode, Visit visit, bool& ok)
{
    // ok receives visit's result only for a known mode; for an unknown one it keeps the caller's
    // value and the function returns false.
    if (mode == "normal")
        ok = visit(blend::Normal());
    else if (mode == "overlay")
        ok = visit(blend::Overlay());
    else if (mode == "multiply")
        ok = visit(blend::Multiply());
    else if (mode == "add")
        ok = visit(blend::Add());
    else if (mode == "subtract")
        ok = visit(blend::Subtract());
    else if (mode == "difference")
        ok = visit(blend::Difference());
    else if (mode == "hard_light")
        ok = visit(blend::HardLight());
    else if (mode == "screen")
        ok = visit(blend::Screen());
    else if (mode == "color_burn")
        ok = visit(blend::ColorBurn());
    else
        return false;
    return true;
}

// Bytes a pass must blend before a table of every byte pair pays for itself.
constexpr size_t kBlendTableBytes = size_t(1) << 18;

// One pass of the blend mode's plain or alpha functor. False when the pass
// failed; the mode is known to be valid.
template <class Mode>
bool blendPass(Image& working, const Image& layer, float opacity, const PixelChain* chain)
{
    // Sizes come from the layer; blendOver has already required the working image to match.
    const int w = layer.m_iWidth;
    const int h = layer.m_iHeight;
    // A grey plane stands for a picture of three channels.
    const int layerChannels = chain && chain->greyPlane() ? 3 : layer.m_iChannels;
    // So does a one-byte picture without a chain (a grey texture as the
    // picture cache keeps it): the functors read its byte for each channel.
    const int colourChannels = layerChannels == 1 ? 3 : layerChannels;
    // An RGBA layer takes the alpha form, which needs the per-pixel alpha and so has no byte-pair
    // table; the working image's own alpha is left to the merge in blendOver.
    if (layerChannels == 4) {
        const int channels = std::min(3, working.m_iChannels);
        return runBlend(w, h, FilterFunctorBlendAlpha<Mode>(working.m_pData, working.m_iChannels, layer.m_pData,
                                                            opacity, channels),
                        layer, chain);
    }
    // Example: an RGBA working image and an RGB layer give 3 channels, while a grey working image
    // gives 1.
    const int channels = std::min(3, std::min(working.m_iChannels, colourChannels));
    const float inverse = 1.0f - opacity;
    // Example: 512x512x3 is 786432 bytes, at least 262144, so a 65536-byte table is built;
    // 256x256x3 is 196608 bytes and uses the arithmetic. The table is a local that the functor
    // only points to, so it lives until runBlend returns.
    if (static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels) >= kBlendTableBytes) {
        std::vector<unsigned char> table(256 * 256);
        blend::fillBlendTable<Mode>(table.data(), opacity, inverse);
        return runBlend(w, h, FilterFunctorBlendTable(working.m_pData, working.m_iChannels, layer.m_pData,
                                                      layerChannels, table.data(), channels),
                        layer, chain);
    }
    return runBlend(w, h, FilterFunctorBlend<Mode>(working.m_pData, working.m_iChannels, layer.m_pData,
                                                   layerChannels, opacity, inverse, channels),
                    layer, chain);
}

}  // namespace

LayerImage::LayerImage(int id) : Layer(id)
{
    // Parameters that change only how the finished picture is blended; fullProcess ignores changes
    // to them.
    m_blendParameters = {"blend_mode", "opacity", "depth_as_mask", "invert_mask", "smooth_mask"};
    // Builds the descriptor list on first construction and fills m_parameters from it.
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImage::getParameterDescriptors()), false, true);
}

LayerImage::~LayerImage() = default;

std::vector<ParameterMap>& LayerImage::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    // The base layer's descriptors come first, then the five blend entries; the opacity default of
    // 0.5 matches blendSettings' fallback.
    m_parameterDescriptors = Layer::getParameterDescriptors();

    m_parameterDescriptors.push_back(descriptors::choice("blend_mode", "Blend mode", "normal", blendModes()));
    m_parameterDescriptors.push_back(descriptors::number("opacity", "Opacity", 0.5f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::boolean("depth_as_mask", "Use depth as mask", false));
    m_parameterDescriptors.push_back(descriptors::boolean("invert_mask", "Invert mask", false));
    m_parameterDescriptors.push_back(descriptors::boolean("smooth_mask", "Smooth mask", false));
    return m_parameterDescriptors;
}

descriptors::Choices LayerImage::blendModes()
{
    descriptors::Choices choices;
    // Same order as kBlendModes; the loop count of 9 is the length of both arrays.
    const char* const labels[] = {"Normal", "Overlay", "Multiply", "Add", "Subtract",
                                  "Difference", "Hard light", "Screen", "Color burn"};
    for (int i = 0; i < 9; ++i)
        choices.emplace_back(layerText(labels[i], "blend mode"), kBlendModes[i]);
    return choices;
}

bool LayerImage::usesDepth() const
{
    bool depthAsMask = false;
    nk::get_param("depth_as_mask", m_parameters, depthAsMask);
    return depthAsMask;
}

// True when any change outside the blend parameters needs the layer picture rebuilt; false when
// every change is a blend parameter or equals the current value.
bool LayerImage::fullProcess(const ParameterMap& changed)
{
    const std::vector<ParameterMap>& descriptors = getParameterDescriptors();
    for (const auto& entry : changed) {
        if (m_blendParameters.count(entry.first))
            continue;
        const int index = nk::getDescriptorByBind(entry.first, descriptors);
        // An unknown bind cannot be compared, so it counts as a change.
        if (index < 0)
            return true;
        const auto current = m_parameters.find(entry.first);
        if (current == m_parameters.end())
            return true;
        if (!nk::equal(entry.second, current->second, descriptors[index]))
            return true;
    }
    return false;
}

bool LayerImage::isBlendMode(const std::string& mode)
{
    return std::find(std::begin(kBlendModes), std::end(kBlendModes), mode) != std::end(kBlendModes);
}

bool LayerImage::prepareWorkingImage(std::shared_ptr<Image>& image)
{
    m_error.clear();
    // A missing image is made from the viewport without a depth mask; a failure there is reported
    // as an invalid image.
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    if (!image || !image->isOk()) {
        m_error = layerText("Invalid image");
        return false;
    }
    return true;
}

void LayerImage::blendSettings(std::string& mode, float& opacity) const
{
    // Cleared first so that a missing blend_mode leaves an empty string, which blendOver rejects
    // as an unknown mode.
    mode.clear();
    nk::get_param("blend_mode", m_parameters, mode);
    opacity = 0.5f;
    nk::get_param("opacity", m_parameters, opacity);
}

int LayerImage::combineImage(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage)
{
    std::string mode;
    float opacity;
    blendSettings(mode, opacity);
    return combineImage(image, layerImage, mode, opacity);
}

int LayerImage::combineImage(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage,
                             const std::string& blendMode, float opacity)
{
    return combineWith(image, layerImage, blendMode, opacity, nullptr);
}

// A fresh chain lets runChildren fold children into per-row steps applied during the blend instead
// of rewriting the layer picture; combineImage passes no chain, so every child processes the
// picture itself.
int LayerImage::combineTransient(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage)
{
    std::string mode;
    float opacity;
    blendSettings(mode, opacity);
    PixelChain chain;
    return combineWith(image, layerImage, mode, opacity, &chain);
}

int LayerImage::combineWith(std::shared_ptr<Image>& image, std::shared_ptr<Image>& layerImage,
                            const std::string& blendMode, float opacity, PixelChain* chain)
{
    m_error.clear();
    if (!image || !image->isOk() || !layerImage || !layerImage->isOk()) {
        m_error = layerText("Invalid image");
        return 2;
    }

    // Children may replace or empty layerImage, which is why it is checked again afterwards.
    if (!runChildren(layerImage, chain))
        return 2;
    if (!layerImage) {
        m_error = layerText("Invalid image");
        return 2;
    }
    return blendOver(image, *layerImage, blendMode, opacity, chain);
}

int LayerImage::blendOver(std::shared_ptr<Image>& image, const Image& layer)
{
    std::string mode;
    float opacity;
    blendSettings(mode, opacity);
    return blendOver(image, layer, mode, opacity);
}

int LayerImage::blendOver(std::shared_ptr<Image>& image, const Image& layer, const std::string& blendMode,
                          float opacity, const PixelChain* chain)
{
    m_error.clear();
    // A child may have replaced the layer image; the blend walks the layer
    // image and addresses the working image by the same pixel index, so the
    // two must match in size.
    if (!image || !image->isOk() || !layer.isOk()) {
        m_error = layerText("Invalid image");
        return 2;
    }
    // The functors address both images by one pixel index, so a size mismatch would read or write
    // past one of them.
    if (layer.m_iWidth != image->m_iWidth || layer.m_iHeight != image->m_iHeight) {
        m_error = layerText("Image sizes differ");
        return 2;
    }

    Image& working = *image;
    bool ok = false;
    // The generic lambda instantiates blendPass once per mode type that visitBlendMode passes in.
    const auto pass = [&](auto mode) { return blendPass<decltype(mode)>(working, layer, opacity, chain); };
    // An unknown name stops here with the name in the message, before any pixel is touched.
    if (!visitBlendMode(blendMode, pass, ok)) {
        m_error = layerText("Unknown blend mode") + " \"" + blendMode + "\"";
        return 2;
    }
    if (!ok) {
        m_error = layerText("Unable to apply overlay filter");
        return 2;
    }

    // Only two RGBA images merge alpha. Example: A=100, a=200, opacity 0.5 gives 300*0.5 + 100*0.5
    // = 200; A=a=200 at opacity 1 gives 400, clamped to 255.
    if (working.m_iChannels == 4 && layer.m_iChannels == 4) {
        const float inverse = 1.0f - opacity;
        if (!runPass(layer.m_iWidth, layer.m_iHeight,
                     FilterFunctorAddChannel(working.m_pData, 4, layer.m_pData, 4, 3, opacity, inverse))) {
            m_error = layerText("Unable to combine alpha channels");
            return 2;
        }
    }
    return 1;
}

bool LayerImage::runChildren(std::shared_ptr<Image>& layerImage, PixelChain* chain)
{
    // Children run in list order; null and hidden ones are skipped.
    for (const auto& child : m_children) {
        if (!child || !child->visible())
            continue;
        if (chain && layerImage) {
            // An absorbed child becomes a row step of the chain; prepareFor gives the chain a
            // second chance before the child falls back to processing layerImage in place.
            if (chain->absorb(*child, *layerImage))
                continue;
            chain->prepareFor(*child, layerImage);
            if (chain->absorb(*child, *layerImage))
                continue;
        }
        // Any result other than 1 fails the whole combine with the child's own error text.
        if (child->process(layerImage, 0) != 1) {
            m_error = child->m_error;
            return false;
        }
    }
    return true;
}

bool LayerImage::onlyMaskChildren() const
{
    for (const auto& child : m_children)
        if (child && child->visible() && !child->isMask()) return false;
    return true;
}

bool LayerImage::hasVisibleChildren() const
{
    for (const auto& child : m_children)
        if (child && child->visible()) return true;
    return false;
}

unsigned char* LayerImage::getDepthMask() const
{
    bool depthAsMask = false, invert = false, smooth = false;
    nk::get_param("depth_as_mask", m_parameters, depthAsMask);
    nk::get_param("invert_mask", m_parameters, invert);
    nk::get_param("smooth_mask", m_parameters, smooth);
    // Null when depth_as_mask is off; otherwise a mask from the viewport depth with the invert and
    // smooth settings.
    if (!depthAsMask)
        return nullptr;
    return Layer::getMaskViewportDepth(invert, smooth);
}

void LayerImage::runSize(int& width, int& height) const
{
    layerRunSize(*this, width, height);
}

bool LayerImage::depthMaskFor(int width, int height, DepthMask& mask)
{
    mask.reset();
    bool depthAsMask = false;
    nk::get_param("depth_as_mask", m_parameters, depthAsMask);
    // Without the setting or a depth buffer the mask stays empty and the call still succeeds.
    if (!depthAsMask || !getViewportDepthFloat())
        return true;
    int w = 0, h = 0;
    runSize(w, h);
    // The depth plane is indexed like the picture, so it must be the run size exactly.
    if (w != width || h != height) {
        m_error = layerText("Depth buffer size differs from the image size");
        return false;
    }
    bool invert = false, smooth = false;
    nk::get_param("invert_mask", m_parameters, invert);
    nk::get_param("smooth_mask", m_parameters, smooth);
    mask.reset(Layer::getMaskViewportDepthPlane(invert, smooth));
    return true;
}

int LayerImage::combineColour(std::shared_ptr<Image>& image, const unsigned char colour[3], const unsigned char* mask,
                              int maskStride)
{
    // -1 hands the work back to the full path; without a mask, visible children need a real
    // picture of the colour to work on.
    if (hasVisibleChildren() && !mask) return -1;  // they work on a picture of the colour
    if (!image || !image->isOk()) return -1;
    // With a mask the picture would have alpha: a working image with alpha
    // then takes part in the alpha merge.
    if (mask && image->m_iChannels == 4) return -1;
    std::string mode;
    float opacity;
    blendSettings(mode, opacity);
    const float inverse = 1.0f - opacity;
    // The colour has three bytes, so at most three working channels are blended.
    const int channels = std::min(3, image->m_iChannels);
    bool ok = false;
    if (mask) {
        // One 256-byte row per mask byte and channel: 256*3*256 = 196608 bytes, indexed
        // (A*3+c)*256+B.
        std::vector<unsigned char> table(256 * 3 * 256);
        const auto pass = [&](auto m) {
            blend::fillMaskedColourTable<decltype(m)>(table.data(), colour, opacity);
            return runPass(image->m_iWidth, image->m_iHeight,
                           FilterFunctorBlendMaskedColour(image->m_pData, image->m_iChannels, mask, maskStride,
                                                          table.data(), channels));
        };
        // Returns -1 without an error for an unknown mode, so the full path is the one that
        // reports it.
        if (!visitBlendMode(mode, pass, ok)) return -1;  // the full path reports the mode
    } else {
        // Without a mask every pixel has the same weight, so each channel needs only a 256-entry
        // table indexed by the working byte. Example: Normal, colour byte 255, opacity 0.5: B=0
        // gives 127.5, truncated to 127.
        FilterFunctorChannelTables tables(image->m_pData, image->m_iChannels, channels);
        const auto pass = [&](auto m) {
            using Mode = decltype(m);
            // All three tables are filled; the functor reads only the first `channels` of them.
            for (int c = 0; c < 3; ++c)
                for (int B = 0; B < 256; ++B)
                    tables.m_tables[c][B] = blend::blendByte<Mode>(B, colour[c], opacity, inverse);
            return runPass(image->m_iWidth, image->m_iHeight, tables);
        };
        if (!visitBlendMode(mode, pass, ok)) return -1;
    }
    // Cleared only once the mode is known, so an early -1 leaves the previous error text
    // unchanged.
    m_error.clear();
    if (!ok) {
        m_error = layerText("Unable to apply overlay filter");
        return 2;
    }
    return 1;
}

void LayerImage::initImageFromViewport(std::shared_ptr<Image>& image) const
{
    bool depthAsMask = false, invert = false, smooth = false;
    nk::get_param("depth_as_mask", m_parameters, depthAsMask);
    nk::get_param("invert_mask", m_parameters, invert);
    nk::get_param("smooth_mask", m_parameters, smooth);
    // Unlike prepareWorkingImage, this passes the layer's own depth-mask settings to the viewport
    // copy.
    Layer::initImageFromViewport(image, depthAsMask, invert, smooth);
}

}  // namespace inkwave
