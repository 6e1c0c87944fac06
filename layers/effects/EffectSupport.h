#pragma once
// What the adjustment layers share: the translated texts, the descriptor
// shapes of their settings, NaN-safe reads, the start and end of process, and
// the byte limit every functor applies to its results.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/Filter.h"
#include "engine/Layer.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// English text through the message catalogs, as UTF-8.
std::string effectText(const char* english);

// A slider: "control_type" "slider", "slider_size", "size", "default", "min", "max".
ParameterMap sliderDescriptor(const char* label, const char* bind, int value, int minimum, int maximum);
ParameterMap sliderDescriptor(const char* label, const char* bind, float value, float minimum, float maximum);
// A plain number field: "size", "default", "min", "max", no slider keys.
ParameterMap fieldDescriptor(const char* label, const char* bind, float value, float minimum, float maximum);
ParameterMap boolDescriptor(const char* label, const char* bind, bool value);
// (label, value) pairs; labels are translated, values are not.
ParameterMap choiceDescriptor(const char* label, const char* bind, const char* value,
                              const std::vector<std::pair<const char*, const char*>>& choices);
ParameterMap colorDescriptor(const char* label, const char* bind, float r, float g, float b, float a);

// A float parameter; the fallback when it is missing, not a number type, or NaN.
float readFloat(const ParameterMap& parameters, const char* key, float fallback);
int readInt(const ParameterMap& parameters, const char* key, int fallback);
bool readBool(const ParameterMap& parameters, const char* key, bool fallback);
std::string readString(const ParameterMap& parameters, const char* key, const std::string& fallback);

// Limits a result to at most 255, then to at least 0, and truncates it toward
// zero. NaN ends as 255 (it fails the first test), never as an undefined cast.
inline unsigned char limitToByte(float v)
{
    v = v < 255.0f ? v : 255.0f;
    v = v > 0.0f ? v : 0.0f;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Fills an empty image pointer from the host view. False when there is still
// no picture to work on.
bool prepareImage(const Layer& layer, std::shared_ptr<Image>& image);

// A length stored in thousandths of the image's larger side, in whole pixels
// (rounded as Layer::getRelativeDimension rounds, an exact half down), held
// within +-limit so that no stored value overflows the conversion.
int relativePixels(const ParameterMap& parameters, const char* key, std::shared_ptr<Image>& image, int fallback,
                   int limit);

// Whether the depth buffer lent to the layer was made for an image of this
// size (the run's output size, or the measured viewport when none is set).
bool depthFitsImage(const Layer& layer, const Image& image);

// An image of the same size and channels, pixels undefined, from the buffer
// pool (reused while nobody else holds it).
std::shared_ptr<Image> spareLike(const Image& image);

// A deep copy of an image, its rows copied in bands on the Filter's threads:
// the source that the neighbourhood passes read while they rewrite the image.
std::shared_ptr<Image> copyInBands(const Image& image);

// Sets the layer's message (translated) and returns the error result.
ProcessResult failWith(Layer& layer, const char* english);

// One pass of a functor over a width x height image.
template <class F>
bool runPass(int width, int height, const F& functor)
{
    Filter<F> filter(width, height, functor);
    return filter.doWork();
}

}  // namespace inkwave
