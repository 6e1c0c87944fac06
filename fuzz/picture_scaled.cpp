// Feeds arbitrary bytes, as a picture file from outside, to the picture
// reader's answer for a picture wanted at a size: reduced to cover it (the
// decoders' scaled decoding, then the rescale), or decoded whole and cut and
// scaled once to exactly that size. The input's first five bytes are the
// request: how (one byte) and the width and height (16 bits each,
// little-endian); the rest is the file. Every answer is refused with a
// reason, or has a size within the bound, and a scaled one every byte of
// it written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/pictures/reader/PictureAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace inkwave;
    if (size < 5) return 0;
    PictureRequest request;
    request.fit = static_cast<PictureFit>(data[0] % 3);
    // Sides past the bound are refused before a request reaches the decoders.
    request.fitWidth = (data[1] | data[2] << 8) % (kMaxPictureSide + 1);
    request.fitHeight = (data[3] | data[4] << 8) % (kMaxPictureSide + 1);
    PictureAnswer answer;
    std::string reason;
    if (!answer.decode(data + 5, size - 5, request, reason)) {
        if (reason.empty()) abort();  // every refusal says why
        return 0;
    }
    // Pictures of more than 4 megapixels go through the same reduction and
    // scaling as smaller ones, in a multiple of the time their decoding
    // takes (picture_file decodes those): a unit takes the time of its
    // decoding.
    const DecodedPicture& picture = answer.picture();
    if (static_cast<long long>(picture.width) * picture.height > (4LL << 20)) return 0;
    if (!answer.reduce(reason)) {
        if (reason.empty()) abort();
        return 0;
    }
    if (!pictureSizeAllowed(answer.width(), answer.height())) abort();
    if (answer.channels() != 1 && answer.channels() != 3 && answer.channels() != 4) abort();
    const bool sized = request.fitWidth > 0 && request.fitHeight > 0;
    // Only an exact size is scaled to, and then to that size exactly.
    if (answer.scaled() && (!sized || request.fit == PictureFit::Cover || answer.width() != request.fitWidth ||
                            answer.height() != request.fitHeight))
        abort();
    // A picture answered as decoded is copied as it is: picture_file
    // checks those.
    if (!answer.scaled()) return 0;
    // Written twice over different bytes, on one thread: a byte left
    // unwritten shows as a difference.
    const size_t bytes = answer.bytes();
    std::unique_ptr<unsigned char[]> once(new unsigned char[bytes]), twice(new unsigned char[bytes]);
    std::memset(once.get(), 0x00, bytes);
    std::memset(twice.get(), 0xFF, bytes);
    answer.writeRows(once.get(), 1);
    answer.writeRows(twice.get(), 1);
    if (std::memcmp(once.get(), twice.get(), bytes) != 0) abort();
    return 0;
}
