#pragma once
// Bitmap and icon files the tests make byte by byte: info headers of every
// size, masks, palettes, rows packed and padded as a writer packs them, icon
// directories; and the pixels the test wrote, to check a decoded picture by.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "PictureChecks.h"

// A namespace of its own: every format's test helpers link into one program.
namespace inkwave {
namespace bmp_files {

using picture_checks::Rgba;
using picture_checks::scaled;

struct Bytes {
    std::vector<unsigned char> b;

    Bytes() = default;
    Bytes(std::initializer_list<unsigned> bytes)
    {
        for (unsigned v : bytes) u8(v);
    }
    Bytes& u8(unsigned v)
    {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& le16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Bytes& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Bytes& add(const Bytes& more)
    {
        b.insert(b.end(), more.b.begin(), more.b.end());
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        b.resize(b.size() + n);
        return *this;
    }
    size_t size() const { return b.size(); }
    const unsigned char* data() const { return b.data(); }
};

constexpr Rgba kClear{0, 0, 0, 0};

struct DibForm {
    std::uint32_t headerSize = 40;  // 12 core, 16 to 64 OS/2 2.x, 40, 52, 56, 108, 124
    std::int32_t width = 1;
    std::int32_t height = 1;  // as stored: negative for top-down, twice the picture's in an icon
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;         // clrUsed
    std::vector<std::uint32_t> masks;  // in the header from 52 bytes on, after a 40-byte one
    std::vector<Rgba> palette;         // entries written: 3 bytes after a core header, else 4
};

// A DIB without its pixels: the info header, its masks and palette.
inline Bytes dibHeader(const DibForm& f)
{
    Bytes out;
    out.le32(f.headerSize);
    if (f.headerSize == 12) {
        out.le16(static_cast<unsigned>(f.width)).le16(static_cast<unsigned>(f.height)).le16(1).le16(f.bits);
    } else {
        out.le32(static_cast<std::uint32_t>(f.width)).le32(static_cast<std::uint32_t>(f.height)).le16(1).le16(f.bits);
        std::vector<std::uint32_t> fields = {f.compression, 0, 2835, 2835, f.colours, 0};
        // The masks' place in Windows headers; an OS/2 header has other fields there.
        if (f.headerSize >= 52 && f.headerSize != 64)
            for (size_t i = 0; i < 4; ++i) fields.push_back(i < f.masks.size() ? f.masks[i] : 0);
        for (size_t i = 0; i < fields.size() && out.size() + 4 <= f.headerSize; ++i) out.le32(fields[i]);
        out.zeros(f.headerSize - out.size());
        if (f.headerSize == 40)
            for (std::uint32_t m : f.masks) out.le32(m);
    }
    for (const Rgba& c : f.palette) {
        out.u8(c.b).u8(c.g).u8(c.r);
        if (f.headerSize != 12) out.u8(0);
    }
    return out;
}

// Pixel values, top row first, packed `bits` a pixel (the first pixel in the
// high bits of a byte, larger ones little-endian), bottom row first unless
// top-down, each row padded to 4 bytes.
inline Bytes packRows(const std::vector<std::uint32_t>& values, int width, int height, unsigned bits,
                      bool topDown = false)
{
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    Bytes out;
    for (int r = 0; r < height; ++r) {
        const int y = topDown ? r : height - 1 - r;
        std::vector<unsigned char> row(stride);
        for (int x = 0; x < width; ++x) {
            const std::uint64_t v = values[size_t(y) * width + x];
            if (bits < 8) {
                row[x * bits / 8] |= static_cast<unsigned char>(v << (8 - bits - x * bits % 8));
            } else {
                for (unsigned i = 0; i < bits / 8; ++i)
                    row[x * bits / 8 + i] = static_cast<unsigned char>(v >> (8 * i));
            }
        }
        out.b.insert(out.b.end(), row.begin(), row.end());
    }
    return out;
}

// A "BM" file: the file header, pointing at the pixels right after the DIB header.
inline Bytes bmpFile(const Bytes& dib, const Bytes& pixels)
{
    Bytes out;
    out.u8('B').u8('M').le32(static_cast<std::uint32_t>(14 + dib.size() + pixels.size())).le32(0);
    out.le32(static_cast<std::uint32_t>(14 + dib.size())).add(dib).add(pixels);
    return out;
}

struct IcoEntry {
    unsigned widthByte, heightByte;
    unsigned planes, bits;  // the hotspot in a cursor
    Bytes data;
    std::int64_t bytes = -1;   // the length written, when not the data's
    std::int64_t offset = -1;  // the offset written, when not the data's
};

// An icon (type 1) or cursor (2) file: the directory, then each entry's data.
inline Bytes icoFile(unsigned type, const std::vector<IcoEntry>& entries)
{
    Bytes out;
    out.le16(0).le16(type).le16(static_cast<unsigned>(entries.size()));
    size_t at = 6 + 16 * entries.size();
    for (const IcoEntry& e : entries) {
        out.u8(e.widthByte).u8(e.heightByte).u8(0).u8(0).le16(e.planes).le16(e.bits);
        out.le32(static_cast<std::uint32_t>(e.bytes >= 0 ? e.bytes : std::int64_t(e.data.size())));
        out.le32(static_cast<std::uint32_t>(e.offset >= 0 ? e.offset : std::int64_t(at)));
        at += e.data.size();
    }
    for (const IcoEntry& e : entries) out.add(e.data);
    return out;
}

struct Expected {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;  // top row first
};

}  // namespace bmp_files
}  // namespace inkwave
