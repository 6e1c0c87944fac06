#pragma once

#include <cstddef>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

// An 8-bit grey or RGB PNG file without transparency and without
// interlacing (the form of most textures), read straight into rows and
// inflated with libdeflate (about three times zlib's speed): grey as one
// byte a pixel (channels 1), RGB as three. False, and the picture left
// alone, for any other file or form and for anything libpng would refuse or
// warn about (a bad checksum, data too short or too long, an unknown
// critical chunk, image data interrupted by another chunk, a chunk name not
// of four letters), which the caller then hands to libpng, so that a
// picture never depends on which reader ran; also for a picture out of the
// bound.
bool readPlainPng(const unsigned char* data, size_t size, DecodedPicture& picture);

}  // namespace inkwave
