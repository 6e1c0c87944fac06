// Feeds arbitrary bytes, as a picture file from outside, to the decoders the
// picture reader runs: every input is refused with a reason, or decoded to a
// picture within the bound, in the one form the host is answered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pictures/PictureDecoder.h"
#include "whole_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inkwave::DecodedPicture picture;
    std::string reason;
    if (!inkwave::decodePicture(data, size, picture, reason)) {
        if (reason.empty()) abort();  // every refusal says why
        return 0;
    }
    if (!inkwave::pictureSizeAllowed(picture.width, picture.height) || !picture.pixels) abort();
    if (picture.channels != 1 && picture.channels != 3 && picture.channels != 4) abort();
    checkWholePicture(picture.pixels.get(), picture.bytes());
    return 0;
}
