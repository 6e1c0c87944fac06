// A PNG file of any declared size that costs almost nothing to write: one
// bit a pixel, every row zero. Decoded, it takes the full size in memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

namespace inkwave_test {

inline bool writeBlankPng(const std::string& file, int width, int height)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, out);
        png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        std::vector<png_byte> row((static_cast<size_t>(width) + 7) / 8, 0);
        for (int y = 0; y < height; ++y) png_write_row(png, row.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(out) == 0 && ok;
}

}  // namespace inkwave_test
