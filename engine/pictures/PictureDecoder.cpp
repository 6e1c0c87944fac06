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
    else if (startsWith(data, size, "BM", 2))
        decoder = decodeBmp;
    else if (looksLikeIcon(data, size))
        decoder = decodeIco;
    else if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7')
        decoder = decodePnm;
    else if (looksLikeXpm(data, size))
        decoder = decodeXpm;
    else if (looksLikeTga(data, size))
        decoder = decodeTga;
    if (!decoder) {
        // Formats seldom held as pictures, whose readers at hand are not
        // trusted with files from outside.
        if (size >= 1 && data[0] == 0x0A)
            reason = "PCX pictures are not read";
        else if (startsWith(data, size, "FORM", 4))
            reason = "IFF pictures are not read";
        else if (startsWith(data, size, "RIFF", 4))
            reason = "animated cursors are not read";
        else
            reason = "not a picture format that is read";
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
