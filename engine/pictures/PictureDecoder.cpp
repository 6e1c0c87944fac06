#include "engine/pictures/PictureDecoder.h"

#include <cstring>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/TgaSignature.h"

namespace inkwave {

namespace {

bool startsWith(const unsigned char* data, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// An XPM file opens with its comment, maybe after blank space.
bool looksLikeXpm(const unsigned char* data, size_t size)
{
    size_t at = 0;
    while (at < size && at < 256 && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) ++at;
    return startsWith(data + at, size - at, "/* XPM */", 9);
}

// An icon or cursor directory with entries. A TGA picture without a colour
// map starts with the same four bytes, and then with a count of 0.
bool looksLikeIcon(const unsigned char* data, size_t size)
{
    return (startsWith(data, size, "\0\0\1\0", 4) || startsWith(data, size, "\0\0\2\0", 4)) && size >= 6 &&
           (data[4] | data[5] << 8) != 0;
}

// A BMP file header followed by an info header of a size bitmaps have; a
// file too short to tell is left to the BMP decoder to refuse.
bool looksLikeBmp(const unsigned char* data, size_t size)
{
    if (!startsWith(data, size, "BM", 2)) return false;
    if (size < 18) return true;
    const unsigned long header = data[14] | data[15] << 8 | static_cast<unsigned long>(data[16]) << 16 |
                                 static_cast<unsigned long>(data[17]) << 24;
    return header == 12 || (header >= 16 && header <= 64) || header == 108 || header == 124;
}

// "P1" to "P7" followed by white space or a comment, or nothing more.
bool looksLikePnm(const unsigned char* data, size_t size)
{
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '7') return false;
    if (size == 2) return true;
    const unsigned char next = data[2];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '\v' || next == '\f' || next == '#';
}

// A PCX header: its mark, a version, RLE or none, and a depth PCX has.
bool looksLikePcx(const unsigned char* data, size_t size)
{
    constexpr size_t kHeaderBytes = 128;
    if (size < kHeaderBytes || data[0] != 0x0A) return false;
    const unsigned version = data[1], encoding = data[2], bits = data[3];
    return (version == 0 || (version >= 2 && version <= 5)) && encoding <= 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// An IFF picture: a FORM of one of the picture types.
bool looksLikeIffPicture(const unsigned char* data, size_t size)
{
    if (!startsWith(data, size, "FORM", 4) || size < 12) return false;
    for (const char* type : {"ILBM", "PBM ", "ACBM", "RGB8", "RGBN", "DEEP"})
        if (std::memcmp(data + 8, type, 4) == 0) return true;
    return false;
}

// Why a file of no format that is read is refused: the kinds seldom held as
// pictures, whose readers at hand are not trusted with files from outside,
// named only where their headers say so.
const char* unreadFormat(const unsigned char* data, size_t size)
{
    if (looksLikePcx(data, size)) return "PCX pictures are not read";
    if (looksLikeIffPicture(data, size)) return "IFF pictures are not read";
    if (startsWith(data, size, "RIFF", 4) && size >= 12) {
        if (std::memcmp(data + 8, "WEBP", 4) == 0) return "WebP pictures are not read";
        if (std::memcmp(data + 8, "ACON", 4) == 0) return "animated cursors are not read";
    }
    return "not a picture format that is read";
}

}  // namespace

bool decodePicture(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason, int fitWidth,
                   int fitHeight)
{
    using Decoder = bool (*)(const unsigned char*, size_t, DecodedPicture&, std::string&);
    Decoder decoder = nullptr;
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        decoder = decodePng;
    else if (startsWith(data, size, "\xff\xd8\xff", 3))
        decoder = decodeJpeg;
    else if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        decoder = decodeGif;
    else if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4) ||
             startsWith(data, size, "II+\0", 4) || startsWith(data, size, "MM\0+", 4))
        decoder = decodeTiff;
    else if (looksLikeBmp(data, size))
        decoder = decodeBmp;
    else if (looksLikeIcon(data, size))
        decoder = decodeIco;
    else if (looksLikePnm(data, size))
        decoder = decodePnm;
    else if (looksLikeXpm(data, size))
        decoder = decodeXpm;
    else if (looksLikeTga(data, size))
        decoder = decodeTga;
    if (!decoder) {
        reason = unreadFormat(data, size);
        return false;
    }
    DecodedPicture picture;
    picture.fitWidth = fitWidth;
    picture.fitHeight = fitHeight;
    if (!decoder(data, size, picture, reason)) return false;
    // Every decoder keeps to the form; a picture out of it is never handed on.
    if (!picture.pixels || !pictureSizeAllowed(picture.width, picture.height) ||
        (picture.channels != 1 && picture.channels != 3 && picture.channels != 4)) {
        reason = "decoder gave no picture";
        return false;
    }
    out = std::move(picture);
    return true;
}

}  // namespace inkwave
