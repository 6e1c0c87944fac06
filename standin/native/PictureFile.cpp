/*
 * Writes a bottom-first RGB or RGBA buffer as PNG or BMP, chosen by the path's extension
 * regardless of case. writePictureFile checks size and channels, opens the file and hands it to
 * writePng or writeBmp. FileCloser closes the file on every exit, thrown errors included. PNG rows
 * are reordered top first, while BMP keeps them bottom first and drops alpha.
 */
#include "PictureFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* f) const { if (f) fclose(f); }
};

// Returns "" when there is no dot or the last dot is in a directory name. For example,
// "out/Shot.PNG" gives "png" and "dir.v2/shot" gives "".
std::string lowerExtension(const std::string& path) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  for (auto& c : e) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return e;
}

void writePng(FILE* f, int width, int height, int channels, const unsigned char* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) throw std::runtime_error("libpng: out of memory");
  png_infop info = png_create_info_struct(png);
  // PNG stores the top row first, so the row pointers run backwards. With height 3, rows[0] points
  // at input row 2.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(pixels + stride * static_cast<size_t>(height - 1 - y));
  // libpng reports errors by jumping back here. The structs are freed before the C++ exception is
  // thrown.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: cannot write the picture");
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void put32(std::vector<unsigned char>& b, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void writeBmp(FILE* f, int width, int height, int channels, const unsigned char* pixels) {
  // Each BMP row is padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
  const size_t dataBytes = rowBytes * static_cast<size_t>(height);
  // The header is a 14-byte file header plus a 40-byte info header. It holds total size at 2, data
  // offset at 10, width and height at 18 and 22, planes at 26, bits per pixel at 28 and image size
  // at 34. The zero fields mean uncompressed.
  std::vector<unsigned char> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  put32(header, 2, static_cast<unsigned>(54 + dataBytes));
  put32(header, 10, 54);
  put32(header, 14, 40);
  put32(header, 18, static_cast<unsigned>(width));
  put32(header, 22, static_cast<unsigned>(height));  // positive: rows bottom first
  header[26] = 1;
  header[28] = 24;
  put32(header, 34, static_cast<unsigned>(dataBytes));
  if (fwrite(header.data(), 1, header.size(), f) != header.size())
    throw std::runtime_error("cannot write the picture file");
  std::vector<unsigned char> row(rowBytes, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * channels;
    for (int x = 0; x < width; ++x) {
      // BMP stores blue, green, red. Alpha is dropped, and padding bytes stay zero because only
      // the first width * 3 bytes of the reused row are written.
      row[x * 3 + 0] = src[x * channels + 2];
      row[x * 3 + 1] = src[x * channels + 1];
      row[x * 3 + 2] = src[x * channels + 0];
    }
    if (fwrite(row.data(), 1, row.size(), f) != row.size())
      throw std::runtime_error("cannot write the picture file");
  }
}

}  // namespace

void writePictureFile(const std::string& path, int width, int height, int channels,
                      const unsigned char* pixels) {
  if (width < 1 || height < 1 || (channels != 3 && channels != 4))
    throw std::runtime_error("bad picture size");
  const std::string ext = lowerExtension(path);
  if (ext != "png" && ext != "bmp")
    throw std::runtime_error("unsupported picture type \"" + ext + "\" (png or bmp)");
  std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "wb"));
  if (!f) throw std::runtime_error("cannot open " + path + " for writing: " + strerror(errno));
  if (ext == "png")
    writePng(f.get(), width, height, channels, pixels);
  else
    writeBmp(f.get(), width, height, channels, pixels);
  // Flushing here reports buffered write errors before the file is closed.
  if (fflush(f.get()) != 0) throw std::runtime_error("cannot write " + path);
}
