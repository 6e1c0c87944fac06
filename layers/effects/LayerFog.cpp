/*
 * Applies depth fog in place. LayerFog::process reads the parameters, checks the depth buffer, and
 * may rescale start and end against the depth range. It then picks one of three FilterFunctorFog
 * instantiations by the "type" choice and hands it to runPass. Each functor works a whole row per
 * call: fogWeights turns the row's depth into one weight per pixel, then blendRow mixes the fog
 * colour over the pixels by those weights. Any failure, an unknown type included, ends in
 * failWith.
 */
#include "layers/effects/LayerFog.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/Vec.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/ExactRowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerFog::m_parameterDescriptors;

// No destination is given, so the functor writes back into pixels, and channelsToChange sets how
// many leading channels blendRow alters.
template <class Op>
FilterFunctorFog<Op>::FilterFunctorFog(unsigned char* pixels, int channels, const float* depth, float fNear,
                                       float fFar, float start, float end, float range, float opacity,
                                       unsigned char red, unsigned char green, unsigned char blue,
                                       int channelsToChange)
    : FilterFunctor(pixels, channels, nullptr, 0),
      FilterFunctorDepth(depth, fNear, fFar),
      m_fStart(start),
      m_fEnd(end),
      m_fRange(range),
      m_fOpacity(opacity),
      m_colour{red, green, blue},
      m_iChannels(channelsToChange)
{
}

template <class Op>
void FilterFunctorFog<Op>::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    // A zero width keeps the margin at 0 rather than -1.
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

template <class Op>
void FilterFunctorFog<Op>::operator()(int, int y, int index)
{
    (void)y;
    bool unused = false;
    // The scratch buffer supplies one float per pixel of the row. fogWeights fills it and blendRow
    // then reads it, so the two calls must stay in this order.
    float* weights = m_weights.get(static_cast<size_t>(m_iWidth), unused);
    // index is used as the row's first pixel index: depth is read from index, and the pixel bytes
    // from index times the source channel count.
    fogWeights(weights, m_pDepth + index, m_iWidth, m_fNear, m_fFar, m_fStart, m_fRange, m_fOpacity, Op::kPower);
    blendRow(m_pSrc + static_cast<size_t>(index) * m_iSrcChannels, m_iWidth, m_iSrcChannels, m_iChannels, weights,
             m_colour);
}

// The member definitions live in this file, so each fog curve the Type parameter offers is
// instantiated here for runFog.
template class FilterFunctorFog<FogOperatorLinear>;
template class FilterFunctorFog<FogOperatorQuadratic>;
template class FilterFunctorFog<FogOperatorCubic>;

LayerFog::LayerFog(int id) : LayerFilter(id)
{
    m_iType = 10;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerFog::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerFog::getParameterDescriptors()
{
    // The descriptors are built on the first call and kept in the static vector, and later calls
    // return the same list.
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(fieldDescriptor("Start", "start", 0.2f, 0.0f, 10000000.0f));
    m_parameterDescriptors.push_back(fieldDescriptor("End", "end", 1.0f, 0.0f, 10000000.0f));
    m_parameterDescriptors.push_back(boolDescriptor("Normalize", "normalize", true));
    m_parameterDescriptors.push_back(fieldDescriptor("Amount", "opacity", 0.5f, 0.0f, 10000000.0f));
    m_parameterDescriptors.push_back(choiceDescriptor(
        "Type", "type", "linear", {{"Linear", "linear"}, {"Quadratic", "quadratic"}, {"Cubic", "cubic"}}));
    m_parameterDescriptors.push_back(colorDescriptor("Color", "color", 1.0f, 1.0f, 1.0f, 1.0f));
    return m_parameterDescriptors;
}

namespace {

template <class Op>
bool runFog(Image& image, const Layer& layer, const float* depth, float start, float end, float range,
            float opacity, const unsigned char* colour)
{
    // At most three channels are blended, so any fourth channel keeps its bytes.
    const int channels = image.m_iChannels < 3 ? image.m_iChannels : 3;
    return runPass(image.m_iWidth, image.m_iHeight,
                   FilterFunctorFog<Op>(image.m_pData, image.m_iChannels, depth, layer.m_fNear, layer.m_fFar, start,
                                        end, range, opacity, colour[0], colour[1], colour[2], channels));
}

}  // namespace

ProcessResult LayerFog::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply fog filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    float start = readFloat(m_parameters, "start", 0.0f);
    float end = readFloat(m_parameters, "end", 0.0f);
    const bool normalize = readBool(m_parameters, "normalize", true);
    const float opacity = readFloat(m_parameters, "opacity", 0.0f);
    const std::string type = readString(m_parameters, "type", std::string());
    // Every map made from the descriptors holds a colour; one that lost it
    // gets the descriptor's white.
    nk::math::vec4<float> colour(1.0f, 1.0f, 1.0f, 1.0f);
    nk::get_param("color", m_parameters, colour);
    // Each colour component is scaled by 255 and limitToByte brings it into a byte; for example,
    // 0.5 gives 127.5 before the limit.
    const unsigned char bytes[3] = {limitToByte(colour.x * 255.0f), limitToByte(colour.y * 255.0f),
                                    limitToByte(colour.z * 255.0f)};

    const float* depth = getViewportDepthFloat();
    // Fog needs a depth value per pixel, so a missing buffer or one that does not fit the image
    // fails the layer.
    if (!depth || !depthFitsImage(*this, *image)) return failWith(*this, failure);
    if (normalize) {
        float lo = 0.0f, hi = 0.0f;
        if (!getDepthRange(depth, image->m_iWidth, image->m_iHeight, lo, hi))
            return failWith(*this, "Unable to get depth range");
        // start and end go to normalizeDepthRange together with the range lo..hi found in the
        // depth buffer and the layer's near and far planes.
        normalizeDepthRange(lo, hi, m_fNear, m_fFar, start, end);
    }
    const float epsilon = 1.1920929e-7f;
    const float span = end - start;
    // range is end - start floored at the float epsilon, so it never reaches zero or goes
    // negative; for example, start 0.6 and end 0.4 give 1.19e-7.
    const float range = span > epsilon ? span : epsilon;

    bool done;
    // An unrecognised type string fails rather than falling back to a default curve.
    if (type == "linear")
        done = runFog<FogOperatorLinear>(*image, *this, depth, start, end, range, opacity, bytes);
    else if (type == "quadratic")
        done = runFog<FogOperatorQuadratic>(*image, *this, depth, start, end, range, opacity, bytes);
    else if (type == "cubic")
        done = runFog<FogOperatorCubic>(*image, *this, depth, start, end, range, opacity, bytes);
    else
        return failWith(*this, failure);
    return done ? ProcessDone : failWith(*this, failure);
}

}  // namespace inkwave
