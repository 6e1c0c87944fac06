// The libpng half of the PNG decoder on its own, for what checks the fast
// reader of plain files against it (tests, fuzzing): decodePng tries that
// reader first and comes here only when it declines.
#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

// libpng within the same bounds as decodePng, never the plain reader: every
// form to RGB, or RGBA when some pixel is not opaque (a grey file too).
bool decodePngWithLibpng(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);

}  // namespace inkwave
