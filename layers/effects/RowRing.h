#pragma once
// The last rows a band has prepared for a neighbourhood pass (converted to
// floats, filtered along the row, ...), kept in a ring so that each image row
// is prepared once per band however many output rows read it.

#include <cstddef>

#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

class RowRing {
public:
    // Each line holds `floats` values; the ring keeps `lines` of them.
    void setShape(size_t floats, int lines)
    {
        m_floats = floats;
        m_iLines = lines > 0 ? lines : 1;
    }

    // The line of image row y; prepare(y, line) fills it when the ring does
    // not hold that row yet. With zeroFresh a band's first call clears the
    // whole ring, for preparers that leave parts of a line (pads) untouched.
    template <class Prepare>
    float* line(int y, bool zeroFresh, Prepare&& prepare)
    {
        bool fresh = false, freshTags = false;
        float* lines = m_lines.get(m_floats * static_cast<size_t>(m_iLines), fresh);
        int* tags = m_tags.get(static_cast<size_t>(m_iLines), freshTags);
        if (fresh || freshTags) {
            for (int i = 0; i < m_iLines; ++i) tags[i] = -1;
            if (zeroFresh)
                for (size_t i = 0; i < m_floats * static_cast<size_t>(m_iLines); ++i) lines[i] = 0.0f;
        }
        const int slot = y % m_iLines;
        float* l = lines + m_floats * static_cast<size_t>(slot);
        if (tags[slot] != y) {
            prepare(y, l);
            tags[slot] = y;
        }
        return l;
    }

private:
    size_t m_floats = 0;
    int m_iLines = 1;
    ScratchBuffer<float, 0> m_lines;
    ScratchBuffer<int, 1> m_tags;
};

}  // namespace inkwave
