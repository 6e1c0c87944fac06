// Feeds arbitrary bytes to the fast reader of plain grey and RGB PNG files
// (textures from shared preset packs): it either declines the file, leaving
// the picture alone, or gives every byte of a picture of the size it
// reports, the picture libpng gives; and it declines every file libpng
// refuses, so that a picture never depends on which reader ran.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/pictures/PlainPng.h"
#include "engine/pictures/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inkwave::DecodedPicture plain;
    plain.width = plain.height = plain.channels = -1;
    if (!inkwave::readPlainPng(data, size, plain)) {
        if (plain.width != -1 || plain.height != -1 || plain.channels != -1 || plain.pixels) abort();
        return 0;
    }
    if (!inkwave::pictureSizeAllowed(plain.width, plain.height) || (plain.channels != 1 && plain.channels != 3))
        abort();
    inkwave::DecodedPicture viaLibpng;
    std::string reason;
    if (!inkwave::decodePngWithLibpng(data, size, viaLibpng, reason)) abort();  // read what libpng refuses
    if (viaLibpng.width != plain.width || viaLibpng.height != plain.height || viaLibpng.channels != 3) abort();
    // Every byte the same (a grey byte repeated into red, green and blue); a
    // short buffer shows as an overflow.
    for (int y = 0; y < plain.height; ++y) {
        const unsigned char* row = plain.row(y);
        const unsigned char* expected = viaLibpng.row(y);
        for (int x = 0; x < plain.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (row[x * plain.channels + (plain.channels == 3 ? c : 0)] != expected[x * 3 + c]) abort();
    }
    return 0;
}
