/*
 * Finds and maps depth spans. Filter runs FilterFunctorGetRange: setSize narrows the columns, so
 * operator() is called once per row and scans that row itself, keeping running per-channel limits.
 * combine folds in the limits of another instance. getDepthRange runs the reducer over one depth
 * channel, normalizeDepthRange turns fractions of that span into distances, and depthFitsImage
 * checks sizes.
 */
#include "layers/effects/DepthRange.h"

#include <limits>

#include "engine/Filter.h"

namespace inkwave {

template <class T>
FilterFunctorGetRange<T>::FilterFunctorGetRange(const T* values, int channels, T ignoredForMinimum,
                                                T ignoredForMaximum)
    : FilterFunctor(nullptr, 0, nullptr, 0),
      m_pValues(values),
      m_iChannels(channels),
      m_ignoredMin(ignoredForMinimum),
      m_ignoredMax(ignoredForMaximum),
      m_minima(static_cast<size_t>(channels > 0 ? channels : 0), std::numeric_limits<T>::max()),
      m_maxima(static_cast<size_t>(channels > 0 ? channels : 0), -std::numeric_limits<T>::max())
{
}

template <class T>
void FilterFunctorGetRange<T>::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

template <class T>
void FilterFunctorGetRange<T>::operator()(int, int y, int)
{
    // Samples in the same order as one per call, but with the running limits
    // in locals rather than in the vectors.
    const int ch = m_iChannels;
    const int n = m_iWidth;
    // Channels are interleaved: with width 4 and 3 channels, row 2 starts at value 24, and channel
    // k of column x sits at x*3+k within the row.
    const T* row = m_pValues + static_cast<size_t>(y) * n * ch;
    const T ignoredMin = m_ignoredMin, ignoredMax = m_ignoredMax;
    for (int k = 0; k < ch; ++k) {
        T lo = m_minima[static_cast<size_t>(k)], hi = m_maxima[static_cast<size_t>(k)];
        const T* v = row + k;
        for (int x = 0; x < n; ++x) {
            const T s = v[static_cast<size_t>(x) * ch];
            // A sample is skipped only for the limit whose ignored value it equals. With -1 and 1,
            // a depth of 1.0 can still lower the minimum.
            if (s != ignoredMin && lo > s) lo = s;
            if (s != ignoredMax && s > hi) hi = s;
        }
        m_minima[static_cast<size_t>(k)] = lo;
        m_maxima[static_cast<size_t>(k)] = hi;
    }
}

template <class T>
void FilterFunctorGetRange<T>::combine(const FilterFunctor& other, int)
{
    const FilterFunctorGetRange& o = static_cast<const FilterFunctorGetRange&>(other);
    for (int k = 0; k < m_iChannels; ++k) {
        if (m_minima[k] > o.m_minima[k]) m_minima[k] = o.m_minima[k];
        if (o.m_maxima[k] > m_maxima[k]) m_maxima[k] = o.m_maxima[k];
    }
}

template class FilterFunctorGetRange<float>;

bool getDepthRange(const float* depth, int width, int height, float& lowest, float& highest)
{
    Filter<FilterFunctorGetRange<float>> filter(width, height,
                                                FilterFunctorGetRange<float>(depth, 1, -1.0f, 1.0f));
    if (!filter.doWork()) return false;
    lowest = filter.m_functor.m_minima[0];
    highest = filter.m_functor.m_maxima[0];
    return true;
}

void normalizeDepthRange(float lo, float hi, float fNear, float fFar, float& start, float& end)
{
    const float zLo = linearDepth(lo, fNear, fFar);
    const float zHi = linearDepth(hi, fNear, fFar);
    const float span = zHi - zLo;
    // Example: with zLo 2 and zHi 10 the span is 8, so start 0.25 becomes 4 and end 1 becomes 10.
    start = start * span + zLo;
    end = span * end + zLo;
}

bool depthFitsImage(int runWidth, int runHeight, int imageWidth, int imageHeight)
{
    // An unknown run size (the viewport not yet measured) cannot be checked.
    if (runWidth <= 0 || runHeight <= 0) return true;
    return runWidth == imageWidth && runHeight == imageHeight;
}

}  // namespace inkwave
