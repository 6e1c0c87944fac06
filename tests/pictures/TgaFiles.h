// Builds TGA files for the tests, byte by byte, and the pixels expected of
// them from the values the test wrote.
#pragma once

#include <string>

#include "PictureChecks.h"

namespace inkwave::tgafiles {

using picture_checks::Rgba;

struct TgaHeader {
    unsigned idLength = 0, mapType = 0, type = 2;
    unsigned mapStart = 0, mapLength = 0, mapBits = 0;
    unsigned x = 0, y = 0, width = 1, height = 1;
    unsigned pixelBits = 24, descriptor = 0x20;
};

inline std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// The 18 header bytes, the image id (idLength bytes of 'i'), then body.
inline std::string tgaFile(const TgaHeader& h, const std::string& body)
{
    std::string file{char(h.idLength), char(h.mapType), char(h.type)};
    file += le16(h.mapStart) + le16(h.mapLength) + char(h.mapBits);
    file += le16(h.x) + le16(h.y) + le16(h.width) + le16(h.height);
    file += char(h.pixelBits);
    file += char(h.descriptor);
    return file + std::string(h.idLength, 'i') + body;
}

// A header of `type` (2 truecolour, 3 grey, 1 indexes; 8 more for RLE),
// width x height, `pixelBits` a pixel, the descriptor's alpha bits and
// order as given (0x20: top row first).
inline TgaHeader tgaHeader(unsigned type, unsigned width, unsigned height, unsigned pixelBits = 24,
                           unsigned descriptor = 0x20)
{
    TgaHeader h;
    h.type = type;
    h.width = width;
    h.height = height;
    h.pixelBits = pixelBits;
    h.descriptor = descriptor;
    return h;
}

// The header with a colour map of `length` entries of `bits` from index
// `start`: the colours of its indexes, or unused by a type of no indexes.
inline TgaHeader withColourMap(TgaHeader h, unsigned start, unsigned length, unsigned bits)
{
    h.mapType = 1;
    h.mapStart = start;
    h.mapLength = length;
    h.mapBits = bits;
    return h;
}

// A 16-bit pixel of 5-bit channels and the top (attribute) bit.
inline std::string rgb16(unsigned r, unsigned g, unsigned b, bool top)
{
    return le16((top ? 0x8000 : 0) | r << 10 | g << 5 | b);
}
inline std::string bgr24(unsigned r, unsigned g, unsigned b) { return {char(b), char(g), char(r)}; }
inline std::string bgra32(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return {char(b), char(g), char(r), char(a)};
}

// A 5-bit channel as the 8-bit value nearest v/31 of full.
inline unsigned full5(unsigned v) { return picture_checks::scaled(v, 5); }

}  // namespace inkwave::tgafiles
