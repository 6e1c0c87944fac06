#include "layers/effects/FilterFunctorChannelTables.h"

#include <cstddef>
#include <cstring>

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
    // Local tables: the row's bytes cannot alias them, so the loop need not
    // reload the functor's fields after every store.
    unsigned char tables[3][256];
    std::memcpy(tables, m_tables, sizeof tables);
    unsigned char* p = m_pSrc + static_cast<size_t>(y) * m_iWidth * ch;
    const int n = m_iWidth;
    if (m_iColourChannels == 3) {
        for (int x = 0; x < n; ++x, p += ch) {
            p[0] = tables[0][p[0]];
            p[1] = tables[1][p[1]];
            p[2] = tables[2][p[2]];
        }
    } else {
        const int cc = m_iColourChannels;
        for (int x = 0; x < n; ++x, p += ch)
            for (int c = 0; c < cc; ++c) p[c] = tables[c][p[c]];
    }
}

}  // namespace inkwave
