// Writes the viewport's pixels as a picture file (PNG or BMP).
#pragma once

#include <string>

// pixels: rows bottom first, channels 3 (RGB) or 4 (RGBA). Throws
// std::runtime_error when the file cannot be written.
void writePictureFile(const std::string& path, int width, int height, int channels,
                      const unsigned char* pixels);
