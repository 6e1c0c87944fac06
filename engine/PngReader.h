#pragma once

#include <string>

class wxImage;

namespace inkwave {

// Decodes a PNG file (UTF-8 name) with libpng into the picture wx's own PNG
// reader makes of it: RGB bytes, and an alpha plane only when some pixel is
// not opaque; palette, grey, low-depth and transparent-colour files expanded
// and 16-bit samples cut to their high byte as wx does, interlaced files
// whole, no gamma applied. Unlike wx's reader it is bounded: no side over
// kMaxPictureSide and no more than kMaxPicturePixels, and a few megabytes for
// any other chunk, for what a compressed text or profile inflates to, and for
// the text kept. False, and the picture untouched, for a file libpng refuses
// or one out of those bounds; `reason` then says why in a few words.
bool readPngPicture(const std::string& file, wxImage& picture, std::string& reason);
bool readPngPicture(const std::string& file, wxImage& picture);

}  // namespace inkwave
