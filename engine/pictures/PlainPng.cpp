#include "engine/pictures/PlainPng.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <libdeflate.h>


namespace inkwave {

namespace {

uint32_t bigEndian(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

// libpng refuses a chunk longer than this, or one whose name is not four
// ASCII letters.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

bool chunkName(const unsigned char* type)
{
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    return true;
}

// The longest image data chunk libpng accepts for an 8-bit picture, not
// interlaced, of the given samples a pixel: the filtered rows and the
// overhead zlib may add.
size_t imageDataLimit(uint32_t width, uint32_t height, uint32_t samples)
{
    const uint64_t rowFactor = static_cast<uint64_t>(width) * samples + 1;
    uint64_t limit = height > UINT32_MAX / rowFactor ? kMaxChunkLength : height * rowFactor;
    limit += 6 + 5 * (limit / std::min<uint64_t>(rowFactor, 32566) + 1);
    return static_cast<size_t>(std::min<uint64_t>(limit, kMaxChunkLength));
}

inline int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Undoes a row's filter in place; `up` is the row above as undone (null for
// the first row, whose row above counts as zeros). False for an unknown filter.
bool unfilter(int type, unsigned char* row, const unsigned char* up, size_t bytes, size_t step)
{
    switch (type) {
    case 0: return true;
    case 1:
        for (size_t i = step; i < bytes; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - step]);
        return true;
    case 2:
        if (up)
            for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<unsigned char>(row[i] + up[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bytes; ++i) {
            const int left = i >= step ? row[i - step] : 0;
            row[i] = static_cast<unsigned char>(row[i] + ((left + (up ? up[i] : 0)) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < bytes; ++i) {
            const int a = i >= step ? row[i - step] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= step ? up[i - step] : 0;
            row[i] = static_cast<unsigned char>(row[i] + paeth(a, b, c));
        }
        return true;
    default: return false;
    }
}

}  // namespace

bool readPlainPng(const unsigned char* bytes, size_t size, DecodedPicture& picture)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return false;

    // The chunks, each checked against its CRC: the header, the image data
    // (joined), the end. Anything a plain picture has not, or
    // that libpng would refuse, leaves the file to wx.
    uint32_t w = 0, h = 0;
    bool grey = false, header = false, end = false, palette = false;
    enum { kBefore, kIn, kAfter } imageData = kBefore;  // the IDAT chunks, which follow each other
    // The file's size bounds the joined data: one block, no regrowing
    // (each regrowth of a large block costs fresh pages).
    std::vector<unsigned char> compressed;
    compressed.reserve(size);
    size_t at = 8;
    while (!end && at + 12 <= size) {
        const uint32_t length = bigEndian(bytes + at);
        if (length > kMaxChunkLength || length > size - at - 12) return false;
        const unsigned char* type = &bytes[at + 4];
        const unsigned char* data = type + 4;
        if (!chunkName(type) || libdeflate_crc32(0, type, length + 4) != bigEndian(data + length)) return false;
        if (!header && std::memcmp(type, "IHDR", 4) != 0) return false;
        const bool idat = std::memcmp(type, "IDAT", 4) == 0;
        if (idat && (imageData == kAfter || length > imageDataLimit(w, h, grey ? 1 : 3))) return false;
        if (imageData == kIn && !idat) imageData = kAfter;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13) return false;
            w = bigEndian(data);
            h = bigEndian(data + 4);
            const int depth = data[8], colour = data[9];
            if (depth != 8 || (colour != 0 && colour != 2) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;  // also interlaced pictures
            if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxPictureSide) ||
                h > static_cast<uint32_t>(kMaxPictureSide) || static_cast<long long>(w) * h > kMaxPicturePixels)
                return false;
            grey = colour == 0;
            header = true;
        } else if (idat) {
            compressed.insert(compressed.end(), data, data + length);
            imageData = kIn;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (length != 0) return false;
            end = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // An RGB picture's suggested palette: once, before the image data.
            if (grey || palette || imageData != kBefore || length == 0 || length > 768 || length % 3) return false;
            palette = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || !(type[0] & 0x20)) {
            return false;  // transparency, or a critical chunk of another kind
        }
        at += static_cast<size_t>(length) + 12;
    }
    if (!header || !end || compressed.empty()) return false;

    const size_t step = grey ? 1 : 3;
    const size_t rowBytes = static_cast<size_t>(w) * step;
    const size_t rawBytes = static_cast<size_t>(h) * (rowBytes + 1);
    // libpng inflates a row at a time, so a back reference may reach no
    // farther than the window the stream's header declares; libdeflate
    // allows 32 KB whatever it says. A stream whose picture outgrows a
    // smaller window is left to libpng (the header itself, and the
    // checksum, are checked by libdeflate as by zlib).
    const unsigned window = compressed[0] >> 4;  // 7 is 32 KB
    if (window < 7 && rawBytes > (size_t{1} << (window + 8))) return false;
    // The filtered rows, each a byte longer than the picture's.
    PictureBytes raw(static_cast<unsigned char*>(std::malloc(rawBytes)));
    if (!raw) return false;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return false;
    size_t produced = 0;
    const libdeflate_result inflated =
        libdeflate_zlib_decompress(inflater, compressed.data(), compressed.size(), raw.get(), rawBytes, &produced);
    libdeflate_free_decompressor(inflater);
    if (inflated != LIBDEFLATE_SUCCESS || produced != rawBytes) return false;

    // Each row undone in place, then moved down over the filter bytes before
    // it (never over a row not yet read): no second picture-sized buffer,
    // whose fresh pages cost more than the copying.
    unsigned char* pixels = raw.get();
    const unsigned char* up = nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        unsigned char* row = pixels + static_cast<size_t>(y) * (rowBytes + 1);
        if (!unfilter(row[0], row + 1, up, rowBytes, step)) return false;
        unsigned char* to = pixels + static_cast<size_t>(y) * rowBytes;
        std::memmove(to, row + 1, rowBytes);
        up = to;
    }
    picture.pixels = std::move(raw);
    picture.width = static_cast<int>(w);
    picture.height = static_cast<int>(h);
    picture.channels = static_cast<int>(step);
    return true;
}

}  // namespace inkwave
