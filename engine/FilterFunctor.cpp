/*
 * Sets up the shared functor state: zero margins until a functor sets its own, the size and aspect
 * from setSize, and an empty combine that Filter takes to mean the functor reduces nothing.
 */
#include "engine/FilterFunctor.h"

namespace inkwave {

FilterFunctor::FilterFunctor() : FilterFunctor(nullptr, 0, nullptr, 0) {}

FilterFunctor::FilterFunctor(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels)
    : m_iMarginLeft(0), m_iMarginTop(0), m_iMarginRight(0), m_iMarginBottom(0),
      m_iWidth(0), m_iHeight(0), m_fAspect(0.0f),
      m_pSrc(src), m_iSrcChannels(srcChannels), m_pDst(dst), m_iDstChannels(dstChannels) {}

void FilterFunctor::setSize(int width, int height) {
    m_iWidth = width;
    m_iHeight = height;
    // Width over height, e.g. 1920 x 1080 gives about 1.78.
    m_fAspect = static_cast<float>(width) / static_cast<float>(height);
}

void FilterFunctor::combine(const FilterFunctor&, int) {}

}  // namespace inkwave
