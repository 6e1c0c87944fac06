// Decodes a picture file from outside, held in memory, by its first bytes:
// PNG, JPEG, GIF, TIFF, BMP, ICO, CUR, PNM, XPM and TGA. Runs in the picture
// reader process (see engine/PictureReader.h), never in the host, except
// where the platform has no such process.
#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

// fitWidth x fitHeight: the size the picture is needed at (0 x 0: whole); a
// decoder may give a smaller picture that still covers it.
bool decodePicture(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason,
                   int fitWidth = 0, int fitHeight = 0);

}  // namespace inkwave
