// Decodes a picture file from outside, held in memory, by its first bytes:
// PNG, JPEG, GIF, TIFF, BMP, ICO, CUR, PNM, XPM and TGA. Runs in the picture
// reader process (see engine/PictureReader.h), never in the host, except
// where the platform has no such process.
#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

bool decodePicture(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);

}  // namespace inkwave
