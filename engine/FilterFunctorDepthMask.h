// Depth masks: which pixels show drawn geometry (depth below 1.0) and which
// show the empty background (depth exactly 1.0). Each pixel looks at itself,
// its right neighbour and the two pixels one row further, so the margins are
// right 1 and bottom 1; the caller fills the last column and row.
#pragma once

#include "engine/FilterFunctor.h"

class FilterFunctorDepthMaskBase : public inkwave::FilterFunctor {
public:
    FilterFunctorDepthMaskBase(float* depth, unsigned char* mask) : m_pDepth(depth), m_pMask(mask)
    {
        m_iMarginRight = 1;
        m_iMarginBottom = 1;
    }

    float* m_pDepth;
    unsigned char* m_pMask;

protected:
    // Number of the four samples that are background.
    int background(int i) const
    {
        const int w = m_iWidth;
        return (m_pDepth[i] == 1.0f) + (m_pDepth[i + 1] == 1.0f) + (m_pDepth[i + w] == 1.0f) +
               (m_pDepth[i + w + 1] == 1.0f);
    }
};

// 0 where all four samples are background, else 255.
class FilterFunctorDepthMask : public FilterFunctorDepthMaskBase {
public:
    using FilterFunctorDepthMaskBase::FilterFunctorDepthMaskBase;
    void operator()(int, int, int i) { m_pMask[i] = background(i) == 4 ? 0 : 255; }
};

// 255 * (samples that are not background) / 4.
class FilterFunctorDepthMaskSmooth : public FilterFunctorDepthMaskBase {
public:
    using FilterFunctorDepthMaskBase::FilterFunctorDepthMaskBase;
    void operator()(int, int, int i) { m_pMask[i] = static_cast<unsigned char>(255 * (4 - background(i)) / 4); }
};

// 255 where any sample is background, else 0.
class FilterFunctorDepthMaskInvert : public FilterFunctorDepthMaskBase {
public:
    using FilterFunctorDepthMaskBase::FilterFunctorDepthMaskBase;
    void operator()(int, int, int i) { m_pMask[i] = background(i) > 0 ? 255 : 0; }
};

// 255 * (samples that are background) / 4.
class FilterFunctorDepthMaskInvertSmooth : public FilterFunctorDepthMaskBase {
public:
    using FilterFunctorDepthMaskBase::FilterFunctorDepthMaskBase;
    void operator()(int, int, int i) { m_pMask[i] = static_cast<unsigned char>(255 * background(i) / 4); }
};
