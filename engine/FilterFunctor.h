#pragma once

namespace inkwave {

// Base of every per-pixel functor run by Filter. A functor adds its own
// fields and a non-virtual operator()(int x, int y, int i), i = y * width + x.
// Arrays are lent by the caller for the duration of the pass.
class FilterFunctor {
public:
    FilterFunctor();
    FilterFunctor(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels);
    virtual ~FilterFunctor() = default;
    FilterFunctor(const FilterFunctor&) = default;
    FilterFunctor& operator=(const FilterFunctor&) = default;

    virtual void setSize(int width, int height);
    // Folds the result of one band's copy into this functor (reducers only).
    virtual void combine(const FilterFunctor& other, int band);
    // Rows a band prepares beyond its own (a neighbourhood's reach above and
    // below), for functors that give the same bytes whichever rows a copy ran
    // before; -1 (unknown) keeps one band per thread. Shadowed, not virtual.
    int bandOverlapRows() const { return -1; }

    int m_iMarginLeft;
    int m_iMarginTop;
    int m_iMarginRight;
    int m_iMarginBottom;
    int m_iWidth;
    int m_iHeight;
    float m_fAspect;
    unsigned char* m_pSrc;
    int m_iSrcChannels;
    unsigned char* m_pDst;
    int m_iDstChannels;
};

}  // namespace inkwave
