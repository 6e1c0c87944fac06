// The decoder of each picture format read from outside. Each takes the whole
// file in memory, checks the size it declares with allocatePicture before
// allocating the pixels, keeps its own working memory bounded, and answers a
// DecodedPicture (see DecodedPicture.h) or false with a reason in a few words
// ("RLE run past the end of a row"). None of them may crash, hang or read
// outside the bytes given, whatever the bytes.
#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

// libpng within bounds (chunk sizes, what compressed chunks inflate to), or
// the fast reader of plain 8-bit grey and RGB files.
bool decodePng(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// libjpeg, with a bound on its memory and on the scans of a progressive file.
bool decodeJpeg(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// The first picture, placed on its logical screen: giflib reads up to it,
// its LZW data (code sizes up to 11) is read here.
bool decodeGif(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// libtiff's RGBA reading, classic and BigTIFF, alpha straight.
bool decodeTiff(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// Windows and OS/2 bitmaps ("BM" files).
bool decodeBmp(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// A bitmap without its file header, as held in an icon: the header, the
// colours and, with iconMasks, the picture twice as high as its pixels with
// the 1-bit transparency mask after the colour plane.
bool decodeDib(const unsigned char* data, size_t size, bool iconMasks, DecodedPicture& out, std::string& reason);
// Windows icons and cursors: the largest picture, a bitmap or a PNG.
bool decodeIco(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// Truevision TGA.
bool decodeTga(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// PBM, PGM and PPM, plain and raw (P1 to P6), samples up to 16 bits.
bool decodePnm(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);
// XPM (version 3, as written by wxWidgets and the free desktop's programs).
bool decodeXpm(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);

}  // namespace inkwave
