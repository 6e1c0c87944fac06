/*
 * draw sends each vertex from layout straight to glTexCoord2f and glVertex2f; only the wchar_t
 * version is compiled here.
 */
#include "foundation/OGLText.h"

#include <GL/gl.h>

namespace nk {
namespace rendering {

template <class CharT>
bool OGLText<CharT>::draw(const CharT* text, float x, float y, float scale) const {
    layout(text, x, y, scale, [](float s, float t, float vx, float vy) {
        glTexCoord2f(s, t);
        glVertex2f(vx, vy);
    });
    return true;
}

template class OGLText<wchar_t>;

}  // namespace rendering
}  // namespace nk
