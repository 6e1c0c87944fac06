/*
 * Checks a picture's size against the allowed bound and allocates its pixels, zeroed on request.
 * It also packs a picture whose alpha is opaque everywhere down to three channels, in place.
 */
#include "engine/pictures/DecodedPicture.h"

#include <cstring>
#include <new>

namespace inkwave {

bool checkPictureSize(long long width, long long height, std::string& reason)
{
    if (pictureSizeAllowed(width, height)) return true;
    // A refusal names the size when both sides are positive; otherwise it reports a side of 0.
    reason = width > 0 && height > 0 ? std::to_string(width) + "x" + std::to_string(height) +
                                           " is larger than the pictures read"
                                     : "no picture in it (a side of 0)";
    return false;
}

bool allocatePicture(DecodedPicture& picture, long long width, long long height, int channels, std::string& reason,
                     bool zeroed)
{
    if (!checkPictureSize(width, height, reason)) return false;
    if (channels != 1 && channels != 3 && channels != 4) {
        reason = "unexpected picture form";
        return false;
    }
    // This product is computed only after checkPictureSize has accepted both sides.
    const size_t bytes = static_cast<size_t>(width * height * channels);
    // calloc leaves every byte 0, so a 4-channel pixel the decoder never writes stays transparent.
    picture.pixels.reset(static_cast<unsigned char*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)));
    if (!picture.pixels) {
        reason = "out of memory";
        return false;
    }
    // The sizes are set only after allocation succeeds; on failure the picture keeps its old
    // fields.
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.channels = channels;
    return true;
}

void dropOpaqueAlpha(DecodedPicture& picture)
{
    if (picture.channels != 4) return;
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    unsigned char* p = picture.pixels.get();
    for (size_t i = 0; i < pixels; ++i)
        if (p[i * 4 + 3] != 0xff) return;
    // Moving forward never overwrites bytes still to be read, because 3i is never past 4i. For
    // example, pixel 1 moves from byte 4 to byte 3. The buffer keeps its larger size.
    for (size_t i = 0; i < pixels; ++i) std::memmove(p + i * 3, p + i * 4, 3);
    picture.channels = 3;
}

}  // namespace inkwave
