#include "layers/effects/FilterFunctorChannelTables.h"

#include <cstddef>

namespace inkwave {

FilterFunctorChannelTables::FilterFunctorChannelTables(unsigned char* pixels, int channels, int colourChannels)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_iColourChannels(colourChannels < 0 ? 0 : (colourChannels > 3 ? 3 : colourChannels))
{
    if (m_iColourChannels > channels) m_iColourChannels = channels;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) m_tables[c][v] = static_cast<unsigned char>(v);
}

void FilterFunctorChannelTables::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorChannelTables::operator()(int, int y, int)
{
    const int ch = m_iSrcChannels;
    if (ch <= 0 || m_iColourChannels <= 0) return;
    unsigned char* p = m_pSrc + static_cast<size_t>(y) * m_iWidth * ch;
    const int n = m_iWidth;
    const unsigned char* t0 = m_tables[0];
    const unsigned char* t1 = m_tables[1];
    const unsigned char* t2 = m_tables[2];
    if (m_iColourChannels == 3) {
        for (int x = 0; x < n; ++x, p += ch) {
            p[0] = t0[p[0]];
            p[1] = t1[p[1]];
            p[2] = t2[p[2]];
        }
    } else {
        const int cc = m_iColourChannels;
        for (int x = 0; x < n; ++x, p += ch)
            for (int c = 0; c < cc; ++c) p[c] = m_tables[c][p[c]];
    }
}

}  // namespace inkwave
