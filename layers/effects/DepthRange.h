#pragma once
// Depth helpers shared by the fog, depth-of-field and depth-mask layers: the
// distance of a depth-buffer value from the camera, the mixin of functors
// that read depth, and the reducer that finds the depth span of a buffer.

#include <vector>

#include "engine/FilterFunctor.h"

namespace inkwave {

// Distance from the camera of a window depth d in [0, 1]: z(0) = near,
// z(1) = far. No guard: near = far = 0 gives NaN, which callers handle.
inline float linearDepth(float d, float fNear, float fFar)
{
    return (2.0f * fNear * fFar) / ((fNear + fFar) - (fFar - fNear) * (2.0f * d - 1.0f));
}

// Mixin of the functors that read the run's float depth buffer.
class FilterFunctorDepth {
public:
    FilterFunctorDepth(const float* depth, float fNear, float fFar)
        : m_pDepth(depth), m_fNear(fNear), m_fFar(fFar) {}

    float distance(int index) const { return linearDepth(m_pDepth[index], m_fNear, m_fFar); }

    const float* m_pDepth;
    float m_fNear;
    float m_fFar;
};

// Smallest and largest value of each channel of a float array, skipping the
// samples that equal the ignored values (and NaN, which compares false).
template <class T>
class FilterFunctorGetRange : public FilterFunctor {
public:
    FilterFunctorGetRange(const T* values, int channels, T ignoredForMinimum, T ignoredForMaximum);

    // Works a whole row per call: setSize leaves only column 0 to the Filter.
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);
    void combine(const FilterFunctor& other, int band) override;

    const T* m_pValues;
    int m_iChannels;
    T m_ignoredMin;
    T m_ignoredMax;
    std::vector<T> m_minima;
    std::vector<T> m_maxima;
};

extern template class FilterFunctorGetRange<float>;

// Runs the range reducer over a width x height depth buffer with the settings
// the fog and the depth mask share (-1 ignored for the minimum, 1.0, the far
// plane, for the maximum). False when the pass failed.
bool getDepthRange(const float* depth, int width, int height, float& lowest, float& highest);

// Maps start and end given as fractions of the drawn depth span [z(lo), z(hi)]
// to distances: 0 is the nearest depth, 1 the farthest drawn surface.
void normalizeDepthRange(float lo, float hi, float fNear, float fFar, float& start, float& end);

// Whether a lent depth buffer fits an image: a buffer is made for the run's
// output size, so an image of another size cannot be read through it.
bool depthFitsImage(int runWidth, int runHeight, int imageWidth, int imageHeight);

}  // namespace inkwave
