// Feeds arbitrary bytes, as a PNG file from outside, to the decoder the
// picture reader runs and to its libpng half alone: each refuses the file
// with a reason, leaving the picture alone, or gives a picture within the
// bound whose every byte lies in its allocation; and the two agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/PngDecoder.h"
#include "whole_picture.h"

namespace {

// Refused with a reason and the picture left alone, or within the bound.
void check(bool read, const inkwave::DecodedPicture& picture, const std::string& reason) {
    if (!read) {
        if (reason.empty() || picture.pixels || picture.width != 0) abort();
        return;
    }
    if (!inkwave::pictureSizeAllowed(picture.width, picture.height) || !picture.pixels) abort();
    if (picture.channels != 1 && picture.channels != 3 && picture.channels != 4) abort();
    checkWholePicture(picture.pixels.get(), picture.bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inkwave::DecodedPicture decoded, viaLibpng;
    std::string reason, libpngReason;
    const bool read = inkwave::decodePng(data, size, decoded, reason);
    check(read, decoded, reason);
    const bool libpngRead = inkwave::decodePngWithLibpng(data, size, viaLibpng, libpngReason);
    check(libpngRead, viaLibpng, libpngReason);
    // The plain reader reads only what libpng reads, to the same size.
    if (read != libpngRead) abort();
    if (read && (decoded.width != viaLibpng.width || decoded.height != viaLibpng.height)) abort();
    return 0;
}
