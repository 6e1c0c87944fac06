#pragma once

#include <cstddef>
#include <cstring>

#include "engine/FilterFunctor.h"

namespace inkwave {

// Copies whole rows of `channels` bytes a pixel from one buffer to another,
// so that a picture-sized copy runs in bands on the workers.
struct FilterFunctorCopyRows : FilterFunctor {
    FilterFunctorCopyRows(const unsigned char* from, unsigned char* to, int channels)
        : FilterFunctor(const_cast<unsigned char*>(from), channels, to, channels) {}
    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width > 0 ? width - 1 : 0;
    }
    void operator()(int, int y, int)
    {
        const size_t row = static_cast<size_t>(m_iWidth) * m_iSrcChannels;
        std::memcpy(m_pDst + row * y, m_pSrc + row * y, row);
    }
};

}  // namespace inkwave
