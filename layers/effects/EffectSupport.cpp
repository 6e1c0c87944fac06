/*
 * Builds the parameter descriptors of effect layers as ParameterMaps, with translated labels, and
 * reads parameter values back with fallbacks. Every descriptor starts from the same name, bind and
 * type entries; sliders add the shared slider width and control size, and ranged ones add default,
 * min and max. The remaining helpers prepare a layer's working image, turn relative dimensions
 * into whole pixels, check a depth size against an image, get pooled image buffers and record
 * translated errors.
 */
#include "layers/effects/EffectSupport.h"

#include <cmath>
#include <cstring>

#include <wx/intl.h>
#include <wx/string.h>

#include "engine/ImageBufferPool.h"
#include "engine/Layer.h"
#include "foundation/Vec.h"
#include "layers/effects/DepthRange.h"

namespace inkwave {

// The English text is the lookup key: wxGetTranslation gives the catalogue's text for it, and the
// result is returned as UTF-8.
std::string effectText(const char* english)
{
    return std::string(wxGetTranslation(wxString::FromUTF8(english)).utf8_str());
}

namespace {

// Only the label is translated; bind and type are stored exactly as given.
ParameterMap baseDescriptor(const char* label, const char* bind, const char* type)
{
    ParameterMap d;
    nk::set_param("name", d, effectText(label));
    nk::set_param("bind", d, std::string(bind));
    nk::set_param("type", d, std::string(type));
    return d;
}

void makeSlider(ParameterMap& d)
{
    nk::set_param("control_type", d, std::string("slider"));
    nk::set_param("slider_size", d, Layer::m_iParamDescriptorsSliderWidth);
    nk::set_param("size", d, nk::math::vec2<int>(Layer::m_iParamDescriptorsWidth, -1));
}

template <class T>
void setRange(ParameterMap& d, T value, T minimum, T maximum)
{
    nk::set_param("default", d, value);
    nk::set_param("min", d, minimum);
    nk::set_param("max", d, maximum);
}

}  // namespace

ParameterMap sliderDescriptor(const char* label, const char* bind, int value, int minimum, int maximum)
{
    ParameterMap d = baseDescriptor(label, bind, "int");
    makeSlider(d);
    setRange(d, value, minimum, maximum);
    return d;
}

ParameterMap sliderDescriptor(const char* label, const char* bind, float value, float minimum, float maximum)
{
    ParameterMap d = baseDescriptor(label, bind, "float");
    makeSlider(d);
    setRange(d, value, minimum, maximum);
    return d;
}

ParameterMap fieldDescriptor(const char* label, const char* bind, float value, float minimum, float maximum)
{
    ParameterMap d = baseDescriptor(label, bind, "float");
    nk::set_param("size", d, nk::math::vec2<int>(Layer::m_iParamDescriptorsWidth, -1));
    setRange(d, value, minimum, maximum);
    return d;
}

ParameterMap boolDescriptor(const char* label, const char* bind, bool value)
{
    ParameterMap d = baseDescriptor(label, bind, "bool");
    nk::set_param("size", d, nk::math::vec2<int>(Layer::m_iParamDescriptorsWidth, -1));
    nk::set_param("default", d, value);
    return d;
}

// Each pair's first string is the shown label, so it is translated; the second is the stored value
// and stays as given, as does the default, which should match one of those values.
ParameterMap choiceDescriptor(const char* label, const char* bind, const char* value,
                              const std::vector<std::pair<const char*, const char*>>& choices)
{
    ParameterMap d = baseDescriptor(label, bind, "choice");
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& c : choices) list.emplace_back(effectText(c.first), std::string(c.second));
    nk::set_param("choices", d, list);
    nk::set_param("default", d, std::string(value));
    return d;
}

ParameterMap colorDescriptor(const char* label, const char* bind, float r, float g, float b, float a)
{
    ParameterMap d = baseDescriptor(label, bind, "color");
    nk::set_param("default", d, nk::math::vec4<float>(r, g, b, a));
    return d;
}

// Unlike the other readers, this one also falls back when the stored value is NaN.
float readFloat(const ParameterMap& parameters, const char* key, float fallback)
{
    float v = fallback;
    if (!nk::get_param(key, parameters, v) || std::isnan(v)) return fallback;
    return v;
}

int readInt(const ParameterMap& parameters, const char* key, int fallback)
{
    int v = fallback;
    nk::get_param(key, parameters, v);
    return v;
}

bool readBool(const ParameterMap& parameters, const char* key, bool fallback)
{
    bool v = fallback;
    nk::get_param(key, parameters, v);
    return v;
}

std::string readString(const ParameterMap& parameters, const char* key, const std::string& fallback)
{
    std::string v = fallback;
    nk::get_param(key, parameters, v);
    return v;
}

// The image is taken from the viewport only when none was passed in; the result is false when it
// is still null or not ok.
bool prepareImage(const Layer& layer, std::shared_ptr<Image>& image)
{
    if (!image) layer.initImageFromViewport(image, false, false, false);
    return image && image->isOk();
}

// Values at or beyond either limit, and NaN (which fails the first comparison), are clamped, NaN
// to +limit; otherwise an exact half rounds down: 2.5 gives 2, -2.5 gives -3, 2.6 gives 3.
int relativePixels(const ParameterMap& parameters, const char* key, std::shared_ptr<Image>& image, int fallback,
                   int limit)
{
    const float x = Layer::getRelativeDimension(key, parameters, image, static_cast<float>(fallback));
    if (!(x < static_cast<float>(limit))) return limit;
    if (!(x > static_cast<float>(-limit))) return -limit;
    const float whole = std::floor(x);
    return static_cast<int>(x - whole > 0.5f ? whole + 1.0f : whole);
}

// A custom size of -1 in either dimension means the layer uses the shared GL size for both.
bool depthFitsImage(const Layer& layer, const Image& image)
{
    int width = layer.m_iCustomWidth;
    int height = layer.m_iCustomHeight;
    if (width == -1 || height == -1) {
        width = Layer::m_iGLWidth;
        height = Layer::m_iGLHeight;
    }
    return depthFitsImage(width, height, image.m_iWidth, image.m_iHeight);
}

std::shared_ptr<Image> spareLike(const Image& image)
{
    return ImageBufferPool::acquire(image.m_iWidth, image.m_iHeight, image.m_iChannels);
}

std::shared_ptr<Image> copyInBands(const Image& image)
{
    return ImageBufferPool::copy(image);
}

// Stores the translated message on the layer so the caller can return the error code in one step.
ProcessResult failWith(Layer& layer, const char* english)
{
    layer.m_error = effectText(english);
    return ProcessError;
}

}  // namespace inkwave
