/*
 * Reads a PNG file into a new buffer of three bytes a pixel, bottom row first, but only when it is
 * an 8-bit grey or RGB file, not interlaced, without a transparency chunk and within the picture
 * bounds; any other file gives null. readPlainPng checks the signature and rewinds, then hands the
 * open file to decode, which runs libpng between a setjmp and its end. Grey samples are read into
 * a scratch row and repeated into red, green and blue, while RGB rows are read straight into their
 * place.
 */
#include "engine/PlainPng.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include <wx/string.h>
#include <wx/wxcrt.h>

#include "engine/PictureFile.h"

namespace inkwave {

namespace {

struct Reader {
    std::jmp_buf failed;
};

// libpng expects its error callback not to return, so it jumps back to the setjmp in decode, which
// then frees libpng's structures and reports failure.
extern "C" void plainPngError(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<Reader*>(png_get_error_ptr(png))->failed, 1);
}

extern "C" void plainPngWarning(png_structp, png_const_charp) {}

// The decoding between setjmp and the end: only plain pointers and numbers
// live here, so a longjmp out of libpng leaves nothing to unwind.
bool decode(std::FILE* file, unsigned char*& pixels, unsigned char* row, size_t rowBytes, int& width, int& height,
            bool& grey)
{
    Reader reader;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, plainPngError, plainPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(reader.failed)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    // The row-byte test keeps a grey row within the caller's scratch buffer, and the pixel bound
    // keeps the w * h * 3 allocation below in range.
    const bool plain = depth == 8 && (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB) &&
                       interlace == PNG_INTERLACE_NONE && !png_get_valid(png, info, PNG_INFO_tRNS) && w > 0 &&
                       h > 0 && w <= static_cast<png_uint_32>(kMaxPictureSide) &&
                       h <= static_cast<png_uint_32>(kMaxPictureSide) &&
                       static_cast<long long>(w) * h <= kMaxPicturePixels &&
                       png_get_rowbytes(png, info) <= rowBytes;
    if (!plain) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    grey = colour == PNG_COLOR_TYPE_GRAY;
    pixels = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 3];
    if (!pixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        // Rows are stored bottom first: with h = 4, file row 0 lands in buffer row 3.
        unsigned char* out = pixels + static_cast<size_t>(h - 1 - y) * w * 3;
        if (grey) {
            png_read_row(png, row, nullptr);
            for (png_uint_32 x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
        } else {
            png_read_row(png, out, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

std::unique_ptr<unsigned char[]> readPlainPng(const wxString& file, int& width, int& height)
{
    std::FILE* f = wxFopen(file, "rb");
    if (!f) return nullptr;
    unsigned char signature[8];
    const bool png = std::fread(signature, 1, sizeof signature, f) == sizeof signature &&
                     png_sig_cmp(signature, 0, sizeof signature) == 0;
    std::unique_ptr<unsigned char[]> result;
    if (png) {
        // libpng is not told the signature was already read, so it must read the file from its
        // first byte.
        std::rewind(f);
        // A grey row is read here, an RGB row straight into its place.
        std::vector<unsigned char> row(static_cast<size_t>(kMaxPictureSide) * 3);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        bool grey = false;
        if (decode(f, pixels, row.data(), row.size(), w, h, grey)) {
            result.reset(pixels);
            width = w;
            height = h;
        } else {
            // An error during the row reads jumps out after pixels was allocated, leaving that
            // buffer for the caller to free here.
            delete[] pixels;
        }
    }
    std::fclose(f);
    return result;
}

}  // namespace inkwave
