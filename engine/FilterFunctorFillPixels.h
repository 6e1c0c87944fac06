#pragma once

#include <cstddef>
#include <cstring>

#include "engine/FilterFunctor.h"

namespace inkwave {

// Fills a picture row by row, so that a picture-sized fill runs in bands on
// the workers: R, G, B from packed RGB pixels, or one colour everywhere when
// rgb is null; with an alpha plane the picture has 4 channels and A =
// alpha[i], else 3.
struct FilterFunctorFillPixels : FilterFunctor {
    FilterFunctorFillPixels(const unsigned char* rgb, const unsigned char colour[3], const unsigned char* alpha,
                            unsigned char* to)
        : FilterFunctor(const_cast<unsigned char*>(rgb), 3, to, alpha ? 4 : 3), m_pAlpha(alpha),
          m_colour{colour ? colour[0] : static_cast<unsigned char>(0), colour ? colour[1] : static_cast<unsigned char>(0),
                   colour ? colour[2] : static_cast<unsigned char>(0)}
    {
    }
    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width > 0 ? width - 1 : 0;
    }
    void operator()(int, int y, int)
    {
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(m_iWidth);
        const int c = m_iDstChannels;
        unsigned char* p = m_pDst + first * c;
        const unsigned char* rgb = m_pSrc ? m_pSrc + first * 3 : nullptr;
        const unsigned char* a = m_pAlpha ? m_pAlpha + first : nullptr;
        const int w = m_iWidth;
        const unsigned char r = m_colour[0], g = m_colour[1], b = m_colour[2];
        if (rgb && a) {
            for (int x = 0; x < w; ++x, p += 4, rgb += 3) {
                p[0] = rgb[0]; p[1] = rgb[1]; p[2] = rgb[2]; p[3] = a[x];
            }
        } else if (rgb) {
            std::memcpy(p, rgb, static_cast<size_t>(w) * 3);
        } else if (a) {
            for (int x = 0; x < w; ++x, p += 4) {
                p[0] = r; p[1] = g; p[2] = b; p[3] = a[x];
            }
        } else {
            for (int x = 0; x < w; ++x, p += 3) {
                p[0] = r; p[1] = g; p[2] = b;
            }
        }
    }

    const unsigned char* m_pAlpha;
    unsigned char m_colour[3];
};

}  // namespace inkwave
