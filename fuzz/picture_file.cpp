// Feeds arbitrary bytes, as a picture file from outside, to the decoders the
// picture reader runs: every input is refused with a reason, or decoded to a
// picture within the bound, in the one form the host is answered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pictures/PictureDecoder.h"

namespace {

// Reads every byte of a picture, out of the coverage tracing (not inlined
// into a traced caller, where it would be traced again): traced, its
// loop's comparison a byte took a quarter of a unit's time on a legitimate
// 64-megapixel canvas (a GIF's screen costs a few bytes), and finds nothing.
__attribute__((noinline, no_sanitize("coverage"))) void readEveryByte(const unsigned char* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    volatile unsigned keep = sum;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inkwave::DecodedPicture picture;
    std::string reason;
    if (!inkwave::decodePicture(data, size, picture, reason)) {
        if (reason.empty()) abort();  // every refusal says why
        return 0;
    }
    if (!inkwave::pictureSizeAllowed(picture.width, picture.height) || !picture.pixels) abort();
    if (picture.channels != 1 && picture.channels != 3 && picture.channels != 4) abort();
    // Every byte of the picture was written: MemorySanitizer-free builds
    // check that no byte is uninitialised by hashing them (ASan reports a
    // read outside the buffer).
    readEveryByte(picture.pixels.get(), picture.bytes());
    return 0;
}
