#pragma once

#include <memory>

class wxString;

namespace inkwave {

// An 8-bit grey or RGB PNG file without transparency and without
// interlacing (the form of most textures), read straight into rows, bottom
// row first, as the Image file constructor keeps them: the bytes wx's
// reader gives, without its four-byte rows, its conversion and the mirror
// copy, and inflated with libdeflate (about three times zlib's speed). A
// grey picture comes as one byte a pixel (channels 1: wx repeats it into
// red, green and blue), an RGB one as three (channels 3).
// Null, and width, height and channels left alone, for any
// other file or form and for anything libpng would refuse or warn about
// (a bad checksum, data too short or too long, an unknown critical chunk,
// image data interrupted by another chunk, a chunk name not of four
// letters), which the caller then hands to libpng, so that a picture never
// depends on which reader ran; also for a picture over kMaxPicturePixels.
std::unique_ptr<unsigned char[]> readPlainPng(const wxString& file, int& width, int& height, int& channels);

}  // namespace inkwave
