// Windows icons and cursors: a directory of pictures, of which the largest
// (then the deepest) is decoded, as a PNG or as a bitmap with its AND mask.
// The directory's sizes only choose the picture: what is decoded, and
// allocated, is what the picture's own header says, within the bound.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const ByteView& file, size_t at)
{
    return file.has(at, sizeof kPngSignature) &&
           std::memcmp(file.data() + at, kPngSignature, sizeof kPngSignature) == 0;
}

// Bits a pixel of the picture at `at`, from its own header: a cursor's
// directory holds the hotspot where an icon's holds the bits, and some
// icons leave the bits 0. 0 when the header cannot be read.
unsigned headerBits(const ByteView& file, size_t at)
{
    unsigned v = 0;
    if (isPng(file, at)) {
        unsigned depth = 0, colour = 0;
        file.u8(at + 24, depth);
        file.u8(at + 25, colour);
        const unsigned samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
        return depth * samples;
    }
    std::uint32_t headerSize = 0;
    if (!file.le32(at, headerSize)) return 0;
    file.le16(at + (headerSize == 12 ? 10 : 14), v);
    return v;
}

}  // namespace

bool decodeIco(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    const ByteView file(data, size);
    unsigned reserved = 1, type = 0, count = 0;
    if (!file.le16(0, reserved) || !file.le16(2, type) || !file.le16(4, count) || reserved != 0 ||
        (type != 1 && type != 2)) {
        reason = "not an icon or cursor file";
        return false;
    }
    if (count == 0) {
        reason = "icon file without pictures";
        return false;
    }
    if (!file.has(kDirectoryBytes, size_t(count) * kEntryBytes)) {
        reason = "icon directory past the end of the file";
        return false;
    }

    const bool cursor = type == 2;
    size_t best = 0;
    long long bestArea = -1;
    unsigned bestBits = 0;
    for (unsigned i = 0; i < count; ++i) {
        const size_t e = kDirectoryBytes + size_t(i) * kEntryBytes;
        const unsigned w = data[e] ? data[e] : 256, h = data[e + 1] ? data[e + 1] : 256;
        unsigned bits = 0;
        if (!cursor) file.le16(e + 6, bits);
        std::uint32_t offset = 0;
        file.le32(e + 12, offset);
        if (bits == 0) bits = headerBits(file, offset);
        const long long area = static_cast<long long>(w) * h;
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = e;
            bestArea = area;
            bestBits = bits;
        }
    }

    std::uint32_t bytes = 0, offset = 0;
    file.le32(best + 8, bytes);
    file.le32(best + 12, offset);
    if (offset >= size) {
        reason = "icon picture past the end of the file";
        return false;
    }
    // The picture's length is trusted only as far as the file goes.
    const size_t length = std::min<size_t>(bytes, size - offset);
    if (length == 0) {
        reason = "empty icon picture";
        return false;
    }
    if (isPng(file, offset)) return decodePng(data + offset, length, out, reason);
    return decodeDib(data + offset, length, true, out, reason);
}

}  // namespace inkwave
