#pragma once

#include <vector>

namespace nk {
namespace rendering {

// A bitmap font in an OpenGL texture. How a font is built (its texture and
// glyph table) is up to whoever hands it over; this draws with it.
template <class CharT>
class OGLText {
public:
    struct Glyph {
        int m_iCode;
        int m_iOffsetX;
        int m_iOffsetY;
        float m_fWidth;   // also the advance
        float m_fHeight;
        float m_fS0, m_fT0, m_fS1, m_fT1;  // texture rectangle: left, top, right, bottom
    };

    int m_iLineHeight = 0;
    std::vector<Glyph> m_glyphs;
    unsigned m_uFirstChar = 0;
    unsigned m_uLastChar = 0;
    std::vector<int> m_charIndex;  // code - first -> glyph
    unsigned m_uTexture = 0;

    // Emits textured quads into an open GL_QUADS batch; the caller has bound
    // the font texture. y grows upwards; a newline moves 1.5 lines down.
    bool draw(const CharT* text, float x, float y, float scale) const;

    // The vertices draw emits, in order, as emit(s, t, x, y).
    template <class Emit>
    void layout(const CharT* text, float x, float y, float scale, Emit emit) const {
        const float startX = x;
        for (const CharT* p = text; *p; ++p) {
            const unsigned code = static_cast<unsigned>(*p);
            if (code == 10) {
                y -= 1.5f * static_cast<float>(m_iLineHeight) * scale;
                x = startX;
                continue;
            }
            if (code < m_uFirstChar || code > m_uLastChar) continue;
            const std::size_t slot = code - m_uFirstChar;
            if (slot >= m_charIndex.size()) continue;
            const int index = m_charIndex[slot];
            if (index < 0 || static_cast<std::size_t>(index) >= m_glyphs.size()) continue;
            const Glyph& g = m_glyphs[index];
            const float w = g.m_fWidth * scale;
            const float h = g.m_fHeight * scale;
            emit(g.m_fS0, g.m_fT0, x, y);
            emit(g.m_fS0, g.m_fT1, x, y - h);
            emit(g.m_fS1, g.m_fT1, x + w, y - h);
            emit(g.m_fS1, g.m_fT0, x + w, y);
            x += w;
        }
    }
};

extern template class OGLText<wchar_t>;

}  // namespace rendering
}  // namespace nk
