// Windows and OS/2 bitmaps, and the bitmaps held in icons. Every read goes
// through ByteView or lies inside a span checked against the file before;
// the picture is allocated only once its size has passed the bound and the
// file has been found to hold its rows (a compressed one excepted, whose
// size cannot be known before decoding it).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6,
};

constexpr size_t kFileHeaderBytes = 14;

bool refuse(std::string& reason, std::string why)
{
    reason = std::move(why);
    return false;
}

// One channel of a 16- or 32-bit pixel: where its bits lie and how they
// scale to the full 0-255 range, rounded.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    unsigned char table[256] = {};  // for masks of 8 bits or fewer

    // False for a mask whose bits do not form one run.
    bool set(std::uint32_t m)
    {
        mask = m;
        shift = bits = 0;
        if (!m) return true;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        if (m & (m + 1)) return false;
        while (m) {
            m >>= 1;
            ++bits;
        }
        if (bits <= 8) {
            const unsigned max = (1u << bits) - 1;
            for (unsigned v = 0; v <= max; ++v) table[v] = static_cast<unsigned char>((v * 255 + max / 2) / max);
        }
        return true;
    }

    // A mask of 0 reads 0, from the table left zero.
    unsigned char operator()(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits <= 8) return table[v];
        const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
        return static_cast<unsigned char>((v * std::uint64_t(255) + max / 2) / max);
    }
};

// What the info header (and the masks after it) say.
struct Header {
    std::uint32_t size = 0;
    bool core = false;  // OS/2 1.x: 16-bit sizes, palette entries of 3 bytes
    bool os2 = false;   // OS/2 2.x: a Windows header cut anywhere from 16 to 64 bytes, other compressions
    long long width = 0, height = 0;  // the height as stored: negative for top-down rows
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
    size_t masksAfter = 0;        // bytes of masks between the header and the palette
};

bool readHeader(const ByteView& file, size_t at, bool iconMasks, Header& h, std::string& reason)
{
    if (!file.le32(at, h.size)) return refuse(reason, "bitmap header cut short");
    const bool windows = h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124;
    h.core = h.size == 12;
    h.os2 = !windows && h.size >= 16 && h.size <= 64;
    if (!windows && !h.core && !h.os2)
        return refuse(reason, "unknown bitmap header of " + std::to_string(h.size) + " bytes");
    if (!file.has(at, h.size)) return refuse(reason, "bitmap header cut short");

    if (h.core) {
        unsigned w = 0, ht = 0;
        file.le16(at + 4, w);
        file.le16(at + 6, ht);
        file.le16(at + 10, h.bits);
        h.width = w;
        h.height = ht;
    } else {
        std::uint32_t w = 0, ht = 0;
        file.le32(at + 4, w);
        file.le32(at + 8, ht);
        file.le16(at + 14, h.bits);
        h.width = static_cast<std::int32_t>(w);
        h.height = static_cast<std::int32_t>(ht);
        // OS/2 2.x headers may stop after any field; those missing are 0.
        if (h.size >= 20) file.le32(at + 16, h.compression);
        if (h.size >= 36) file.le32(at + 32, h.colours);
    }
    if (h.width < 0) return refuse(reason, "negative bitmap width");
    if (h.height == INT32_MIN) return refuse(reason, "bitmap height out of range");

    const unsigned b = h.bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return refuse(reason, "bitmaps of " + std::to_string(b) + " bits a pixel are not read");
    switch (h.compression) {
    case kRgb: break;
    case kRle8:
    case kRle4:
        if (b != (h.compression == kRle8 ? 8u : 4u)) return refuse(reason, "RLE with the wrong bits a pixel");
        if (h.height < 0) return refuse(reason, "top-down RLE bitmap");
        if (iconMasks) return refuse(reason, "RLE icon bitmap");
        break;
    case kBitfields:
    case kAlphaBitfields:
        if (h.os2) return refuse(reason, "OS/2 bitmap compression " + std::to_string(h.compression) + " is not read");
        if (b != 16 && b != 32) return refuse(reason, "bitfields with " + std::to_string(b) + " bits a pixel");
        break;
    case kJpeg:
    case kPng:
        if (!h.os2)
            return refuse(reason, h.compression == kJpeg ? "BMP holding a JPEG is not read"
                                                         : "BMP holding a PNG is not read");
        return refuse(reason, "OS/2 bitmap compression " + std::to_string(h.compression) + " is not read");
    default: return refuse(reason, "unknown bitmap compression " + std::to_string(h.compression));
    }

    // The masks: defaults for BI_RGB, after a 40-byte header or inside a
    // larger one for bitfields. A 32-bit BI_RGB bitmap is opaque, its fourth
    // byte unused (as Windows shows it), except in an icon, where it is the
    // alpha.
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        const int count = h.compression == kAlphaBitfields ? 4 : 3;
        if (h.size == 40) {
            h.masksAfter = size_t(count) * 4;
            for (int i = 0; i < count; ++i)
                if (!file.le32(at + 40 + size_t(i) * 4, h.masks[i])) return refuse(reason, "bitfield masks cut short");
        } else {
            for (int i = 0; i < 3; ++i) file.le32(at + 40 + size_t(i) * 4, h.masks[i]);
            if (h.size >= 56) file.le32(at + 52, h.masks[3]);
        }
        if (b == 16)
            for (std::uint32_t m : h.masks)
                if (m > 0xFFFF) return refuse(reason, "bitfield mask wider than the pixel");
        if (!(h.masks[0] | h.masks[1] | h.masks[2])) return refuse(reason, "bitfield masks hold no colour");
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (h.masks[i] & h.masks[j]) return refuse(reason, "overlapping bitfield masks");
    } else if (b == 16) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else if (b == 32) {
        h.masks[0] = 0xFF0000;
        h.masks[1] = 0x00FF00;
        h.masks[2] = 0x0000FF;
        h.masks[3] = iconMasks ? 0xFF000000 : 0;
    }
    return true;
}

// One row of palette indexes (1, 4 or 8 bits), the first in the high bits.
void paletteRow(const unsigned char* src, int width, unsigned bits, const unsigned char (*palette)[3],
                unsigned char* dst, int channels)
{
    const unsigned indexMask = (1u << bits) - 1;
    for (unsigned x = 0; x < unsigned(width); ++x, dst += channels) {
        const unsigned bit = x * bits;
        const unsigned char* c = palette[bits == 8 ? src[x] : (src[bit >> 3] >> (8 - bits - (bit & 7))) & indexMask];
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        if (channels == 4) dst[3] = 255;
    }
}

// The rows of a bitmap without compression. True when some alpha read
// (with an alpha mask) is not 0.
bool plainRows(const unsigned char* pixels, size_t stride, const Header& h, bool topDown,
               const unsigned char (*palette)[3], const Channel* ch, DecodedPicture& pic)
{
    bool anyAlpha = false;
    const int c = pic.channels;
    const bool alpha = ch[3].mask != 0;
    for (int y = 0; y < pic.height; ++y) {
        const unsigned char* src = pixels + stride * y;
        unsigned char* dst = pic.row(topDown ? y : pic.height - 1 - y);
        switch (h.bits) {
        case 1:
        case 4:
        case 8: paletteRow(src, pic.width, h.bits, palette, dst, c); break;
        case 24:
            for (int x = 0; x < pic.width; ++x, src += 3, dst += c) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                if (c == 4) dst[3] = 255;
            }
            break;
        default: {
            const bool wide = h.bits == 32;
            for (int x = 0; x < pic.width; ++x, dst += c) {
                std::uint32_t p = src[0] | std::uint32_t(src[1]) << 8;
                if (wide) {
                    p |= std::uint32_t(src[2]) << 16 | std::uint32_t(src[3]) << 24;
                    src += 4;
                } else {
                    src += 2;
                }
                dst[0] = ch[0](p);
                dst[1] = ch[1](p);
                dst[2] = ch[2](p);
                if (c == 4) {
                    dst[3] = alpha ? ch[3](p) : 255;
                    // Only alpha the pixels hold counts: without an alpha
                    // mask an icon's AND mask decides.
                    anyAlpha = anyAlpha || (alpha && dst[3]);
                }
            }
        }
        }
    }
    return anyAlpha;
}

// RLE8 or RLE4 from `at`, into a picture cleared to transparent: the pixels
// the runs skip (a move, an early end of a line or of the bitmap) stay
// transparent, as browsers show them. A run past the end of its row, a move
// out of the picture or data that ends before the bitmap does have no right
// pixels: the picture is refused (null: read; otherwise why not).
const char* rleRows(const ByteView& file, size_t at, bool four, const unsigned char (*palette)[3], DecodedPicture& pic)
{
    const long long width = pic.width, height = pic.height;
    long long x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](long long px, unsigned index) {
        unsigned char* dst = pic.row(static_cast<int>(height - 1 - y)) + px * 4;
        const unsigned char* c = palette[index];
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
        dst[3] = 255;
    };
    const char* const kPastRow = "RLE run past the end of a row";
    const char* const kCut = "RLE data cut short";
    const unsigned char* data = file.data();
    while (y < height) {
        if (!file.has(at, 2)) return kCut;
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count) {
            if (x + count > width) return kPastRow;
            for (unsigned i = 0; i < count; ++i) put(x + i, four ? (i & 1 ? value & 15 : value >> 4) : value);
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return nullptr;
        } else if (value == 2) {
            if (!file.has(at, 2)) return kCut;
            const long long nx = x + data[at], ny = y + data[at + 1];
            at += 2;
            if (nx > width || ny >= height) return "RLE move out of the picture";
            x = nx;
            y = ny;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (!file.has(at, bytes)) return kCut;
            if (x + value > width) return kPastRow;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned char byte = data[at + (four ? i / 2 : i)];
                put(x + i, four ? (i & 1 ? byte & 15 : byte >> 4) : byte);
            }
            x += value;
            at += bytes + (bytes & 1);  // absolute runs are padded to 16 bits
        }
    }
    return nullptr;  // every row ended, without the end-of-bitmap mark
}

// The bitmap whose info header starts at `headerAt`; `pixelsAt` is where the
// file header says the pixels are, or 0 for a bitmap without one (an icon's
// or clipboard's), whose pixels follow the palette.
bool decodeBitmap(const ByteView& file, size_t headerAt, std::uint64_t pixelsAt, bool iconMasks, DecodedPicture& out,
                  std::string& reason)
{
    Header h;
    if (!readHeader(file, headerAt, iconMasks, h, reason)) return false;
    const bool topDown = h.height < 0;
    long long height = topDown ? -h.height : h.height;
    if (iconMasks) height /= 2;  // the colour rows, then as many rows of the AND mask
    const long long width = h.width;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // Alpha: an alpha mask, a compression that may leave pixels unreached, or an icon's AND mask.
    const int channels = rle || iconMasks || h.masks[3] ? 4 : 3;
    DecodedPicture pic;
    if (!pictureSizeAllowed(width, height)) return allocatePicture(pic, width, height, channels, reason);

    // The palette: entries of 3 bytes after a core header, of 4 (the fourth
    // unused) otherwise. Without a file header it may also come with 16-
    // and more bit pictures (then unused), and the pixels follow it.
    const size_t entryBytes = h.core ? 3 : 4;
    const std::uint64_t tableAt = std::uint64_t(headerAt) + h.size + h.masksAfter;
    std::uint64_t entries = h.colours;
    if (h.bits <= 8 && entries == 0) entries = 1u << h.bits;
    if (!pixelsAt) {
        pixelsAt = tableAt + entries * entryBytes;
    } else {
        // Pixels that would start inside the headers or the colour table
        // they declare would show the picture shifted.
        if (pixelsAt < tableAt) return refuse(reason, "pixel data offset inside the headers");
        if (h.bits <= 8) {
            // A header that counts its colours (0: 2^bits) says where the
            // table ends. A core header's does not (some such files hold
            // fewer than 2^bits entries), nor a count past 2^bits: the table
            // ends where the pixels start, or with the file.
            const bool counted = h.size >= 36 && entries <= (1u << h.bits);
            if (counted && pixelsAt < tableAt + entries * entryBytes)
                return refuse(reason, "pixel data offset inside the colour table");
            const std::uint64_t end = std::min<std::uint64_t>(pixelsAt, file.size());
            entries = std::min(entries, end > tableAt ? (end - tableAt) / entryBytes : 0);
        }
    }
    if (pixelsAt >= file.size()) return refuse(reason, "pixel data past the end of the file");
    unsigned char palette[256][3] = {};  // indexes past the palette are black
    if (h.bits <= 8) {
        entries = std::min<std::uint64_t>(entries, 1u << h.bits);
        if (!entries) return refuse(reason, "bitmap without its colours");
        if (!file.has(tableAt, entries * entryBytes)) return refuse(reason, "colour table cut short");
        for (size_t i = 0; i < entries; ++i) {
            const unsigned char* e = file.data() + tableAt + i * entryBytes;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
        }
    }
    const size_t at = static_cast<size_t>(pixelsAt);

    if (rle) {
        // Pixels the runs skip are transparent.
        if (!allocatePicture(pic, width, height, 4, reason, true)) return false;
        if (const char* why = rleRows(file, at, h.compression == kRle4, palette, pic)) {
            reason = why;
            return false;
        }
        dropOpaqueAlpha(pic);
        out = std::move(pic);
        return true;
    }

    // Rows padded to 4 bytes; a last row without its padding is accepted.
    const std::uint64_t stride = (std::uint64_t(width) * h.bits + 31) / 32 * 4;
    const std::uint64_t lastRow = (std::uint64_t(width) * h.bits + 7) / 8;
    if (!file.has(at, stride * (height - 1) + lastRow)) return refuse(reason, "pixel data cut short");
    const std::uint64_t maskAt = pixelsAt + stride * height;
    const std::uint64_t maskStride = (std::uint64_t(width) + 31) / 32 * 4;
    // An icon cut short right after its colour rows is opaque.
    const bool andMask = iconMasks && maskAt < file.size();
    if (andMask && !file.has(static_cast<size_t>(maskAt), maskStride * (height - 1) + (width + 7) / 8))
        return refuse(reason, "transparency mask cut short");

    Channel ch[4];
    for (int i = 0; i < 4; ++i)
        if (!ch[i].set(h.masks[i])) return refuse(reason, "bitfield mask of scattered bits");
    if (!allocatePicture(pic, width, height, channels, reason)) return false;
    const bool anyAlpha = plainRows(file.data() + at, stride, h, topDown, palette, ch, pic);
    if (channels == 4) {
        const size_t pixels = static_cast<size_t>(width) * height;
        // An alpha mask with every alpha 0 comes from writers that left the
        // fourth byte unset: the picture is opaque (then, in an icon, the AND
        // mask decides).
        if (h.masks[3] && !anyAlpha)
            for (size_t i = 0; i < pixels; ++i) pic.pixels[i * 4 + 3] = 255;
        if (andMask && !anyAlpha) {
            const unsigned char* maskRows = file.data() + maskAt;
            for (int y = 0; y < height; ++y) {
                const unsigned char* src = maskRows + maskStride * y;
                unsigned char* dst = pic.row(topDown ? y : static_cast<int>(height) - 1 - y);
                for (int x = 0; x < width; ++x)
                    if (src[x / 8] & (0x80 >> (x % 8))) dst[x * 4 + 3] = 0;
            }
        }
        dropOpaqueAlpha(pic);
    }
    out = std::move(pic);
    return true;
}

}  // namespace

bool decodeBmp(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    const ByteView file(data, size);
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return refuse(reason, size >= 2 && data[0] == 'B' && data[1] == 'A' ? "OS/2 bitmap array is not read"
                                                                              : "not a BMP file");
    std::uint32_t pixelsAt = 0;
    if (!file.has(0, kFileHeaderBytes)) return refuse(reason, "BMP file header cut short");
    file.le32(10, pixelsAt);
    // An offset of 0, which some writers leave, would point into the file
    // header: then the pixels are taken to follow the palette, as in a
    // bitmap without a file header.
    return decodeBitmap(file, kFileHeaderBytes, pixelsAt, false, out, reason);
}

bool decodeDib(const unsigned char* data, size_t size, bool iconMasks, DecodedPicture& out, std::string& reason)
{
    return decodeBitmap(ByteView(data, size), 0, 0, iconMasks, out, reason);
}

}  // namespace inkwave
