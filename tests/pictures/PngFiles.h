#pragma once
// PNG files the tests make in memory: whole pictures of noise in any form,
// written with libpng, with the pixels they show worked out from the samples
// written; and files put together chunk by chunk (hostile ones among them).
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "PictureChecks.h"
#include "engine/pictures/DecodedPicture.h"

// A namespace of its own: every format's test helpers link into one program.
namespace inkwave {
namespace png_files {

// A decoded picture as RGBA, to compare with what a file shows.
using picture_checks::rgbaOf;

struct PngForm {
    const char* name;
    int colour;  // PNG_COLOR_TYPE_...
    int depth;
    bool interlaced;
    bool transparent;  // a tRNS chunk: one grey or RGB colour (which the first pixel has), or palette alphas
    bool gamma;        // a gAMA chunk (none is applied)
    bool plain;        // read by readPlainPng
};

// Every colour type at every depth, with and without transparency,
// interlacing and gamma.
inline const std::vector<PngForm>& everyPngForm()
{
    static const std::vector<PngForm> forms = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, false, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false, false, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false, false, false},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, false, false},
        {"grey 2 transparent", PNG_COLOR_TYPE_GRAY, 2, false, true, false, false},
        {"grey 8 transparent", PNG_COLOR_TYPE_GRAY, 8, false, true, false, false},
        {"grey 16 transparent", PNG_COLOR_TYPE_GRAY, 16, false, true, false, false},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false, false},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false, false, true},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false, false, false},
        {"rgb 8 transparent", PNG_COLOR_TYPE_RGB, 8, false, true, false, false},
        {"rgb 16 transparent", PNG_COLOR_TYPE_RGB, 16, false, true, false, false},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false, false},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, false, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false, false, false},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false, false, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false, false, false},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false, false, false},
        {"palette 2 transparent", PNG_COLOR_TYPE_PALETTE, 2, false, true, false, false},
        {"palette 8 transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true, false, false},
        {"grey 4 interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false, false, false},
        {"grey 8 interlaced", PNG_COLOR_TYPE_GRAY, 8, true, false, false, false},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false, false, false},
        {"rgba 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, false, false},
        {"palette 8 transparent interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true, false, false},
        {"grey 8 gamma", PNG_COLOR_TYPE_GRAY, 8, false, false, true, true},
        {"rgb 8 gamma", PNG_COLOR_TYPE_RGB, 8, false, false, true, true},
        {"rgba 8 gamma", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true, false},
        {"grey 16 gamma", PNG_COLOR_TYPE_GRAY, 16, false, false, true, false},
    };
    return forms;
}

// Odd sides, a single pixel, rows narrower than an interlace pass, and a
// picture whose data spans several IDAT chunks.
inline const std::vector<std::pair<int, int>>& pngSizes()
{
    static const std::vector<std::pair<int, int>> sizes = {{37, 23}, {1, 1}, {3, 64}, {300, 200}};
    return sizes;
}

inline const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A file and what it shows: RGBA, top row first.
struct Png {
    std::string bytes;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool opaque() const
    {
        for (size_t i = 3; i < rgba.size(); i += 4)
            if (rgba[i] != 0xFF) return false;
        return true;
    }
};

// The value in a form's palette entry i, and the alphas of its first entries.
inline png_color paletteEntry(int i)
{
    return {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), 7};
}
constexpr png_byte kPaletteAlphas[3] = {0, 128, 255};

// A sample of `depth` bits as 8 bits, as wx keeps it: low depths scaled up
// exactly, 16 bits cut to the high byte.
inline unsigned char eightBits(unsigned v, int depth)
{
    return depth == 16 ? static_cast<unsigned char>(v >> 8) : static_cast<unsigned char>(v * 255 / ((1u << depth) - 1));
}

namespace detail {

inline void appendToString(png_structp png, png_bytep data, size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

inline void noFlush(png_structp) {}

// The writing itself, in a frame without destructors (libpng leaves it by
// longjmp on an error).
inline bool encode(std::string* out, int width, int height, const PngForm& form, int filters,
                   const png_color* palette, int entries, const png_color_16* key, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendToString, noFlush);
    png_set_IHDR(png, info, width, height, form.depth, form.colour,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    if (form.colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, entries);
    if (form.transparent)
        png_set_tRNS(png, info, form.colour == PNG_COLOR_TYPE_PALETTE ? kPaletteAlphas : nullptr,
                     form.colour == PNG_COLOR_TYPE_PALETTE ? std::min(3, entries) : 0, key);
    if (form.gamma) png_set_gAMA(png, info, 0.7);
    png_text note{};
    note.compression = PNG_TEXT_COMPRESSION_NONE;
    note.key = const_cast<png_charp>("Comment");
    note.text = const_cast<png_charp>("ancillary chunks are passed over");
    png_set_text(png, info, &note, 1);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace detail

// A width x height PNG of noise in the given form, its rows filtered as
// libpng chooses or with the given filters (PNG_FILTER_...).
inline Png makePng(int width, int height, const PngForm& form, int filters = -1)
{
    const int samples = form.colour == PNG_COLOR_TYPE_RGB ? 3 : form.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                        : form.colour == PNG_COLOR_TYPE_GRAY_ALPHA                                      ? 2
                                                                                                        : 1;
    const size_t rowBytes = (static_cast<size_t>(width) * samples * form.depth + 7) / 8;
    std::vector<png_byte> data(rowBytes * height);
    unsigned seed = 77;
    for (png_byte& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<png_byte>(seed >> 17);
    }
    // The transparent grey or RGB sample value (fits every depth); the first
    // pixel has it.
    const unsigned key = form.depth < 8 ? 1 : 17;
    if (form.transparent && form.colour != PNG_COLOR_TYPE_PALETTE) {
        if (form.depth == 16)
            for (int s = 0; s < samples; ++s) data[2 * s] = 0, data[2 * s + 1] = static_cast<png_byte>(key);
        else if (form.depth == 8)
            for (int s = 0; s < samples; ++s) data[s] = static_cast<png_byte>(key);
        else
            data[0] = static_cast<png_byte>((data[0] & (0xFF >> form.depth)) | key << (8 - form.depth));
    }
    const int entries = form.depth < 8 ? 1 << form.depth : 256;
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = paletteEntry(i);
    png_color_16 keyColour{};
    keyColour.gray = keyColour.red = keyColour.green = keyColour.blue = static_cast<png_uint_16>(key);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = data.data() + static_cast<size_t>(y) * rowBytes;

    Png png;
    png.width = width;
    png.height = height;
    if (!detail::encode(&png.bytes, width, height, form, filters, palette, entries, &keyColour, rows.data())) {
        ADD_FAILURE() << "libpng failed writing " << form.name;
        return png;
    }

    // What the samples show.
    const auto sample = [&](const png_byte* row, int index) -> unsigned {
        if (form.depth == 16) return row[2 * index] << 8 | row[2 * index + 1];
        if (form.depth == 8) return row[index];
        const int bit = index * form.depth;
        return row[bit / 8] >> (8 - form.depth - bit % 8) & ((1u << form.depth) - 1);
    };
    png.rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned s[4] = {};
            for (int i = 0; i < samples; ++i) s[i] = sample(rows[y], x * samples + i);
            unsigned char r, g, b, a = 0xFF;
            switch (form.colour) {
            case PNG_COLOR_TYPE_PALETTE:
                r = palette[s[0]].red, g = palette[s[0]].green, b = palette[s[0]].blue;
                if (form.transparent && s[0] < static_cast<unsigned>(std::min(3, entries))) a = kPaletteAlphas[s[0]];
                break;
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                r = g = b = eightBits(s[0], form.depth);
                if (form.colour == PNG_COLOR_TYPE_GRAY_ALPHA) a = eightBits(s[1], form.depth);
                if (form.transparent && s[0] == key) a = 0;
                break;
            default:
                r = eightBits(s[0], form.depth), g = eightBits(s[1], form.depth), b = eightBits(s[2], form.depth);
                if (form.colour == PNG_COLOR_TYPE_RGB_ALPHA) a = eightBits(s[3], form.depth);
                if (form.transparent && s[0] == key && s[1] == key && s[2] == key) a = 0;
            }
            png.rgba.insert(png.rgba.end(), {r, g, b, a});
        }
    return png;
}

inline std::string bigEndian32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk: its length (the data's, unless another is claimed), type, data
// and checksum.
inline std::string pngChunk(const std::string& type, const std::string& data, int64_t claimed = -1)
{
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian32(claimed < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimed)) + body +
           bigEndian32(static_cast<uint32_t>(crc));
}

inline const std::string& pngSignature()
{
    static const std::string signature("\x89PNG\r\n\x1A\n", 8);
    return signature;
}

// The header chunk of a width x height picture, 8-bit, of the colour type.
inline std::string pngHeader(uint32_t width, uint32_t height, int colour = PNG_COLOR_TYPE_RGB)
{
    return pngChunk("IHDR",
                    bigEndian32(width) + bigEndian32(height) + std::string{8, static_cast<char>(colour), 0, 0, 0});
}

inline std::string zlibCompressed(const std::string& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Files at the edge of what the plain reader takes: a 100 x 10 RGB picture
// whose rows are all `row` (filter 0, so the stream refers 301 bytes back),
// put together in ways that libpng takes or refuses. The plain reader must
// refuse whatever libpng refuses, so that a picture never depends on which
// reader ran.
struct PlainEdgeCase {
    const char* name;
    std::string bytes;
    bool plain;   // read by readPlainPng
    bool libpng;  // read by libpng (and by wx, through libpng), to the same pixels
};

struct PlainEdgeCases {
    static constexpr int kWidth = 100, kHeight = 10;
    std::string row;  // the pixels of every row
    std::vector<PlainEdgeCase> cases;
};

inline PlainEdgeCases plainEdgeCases()
{
    PlainEdgeCases edge;
    for (int i = 0; i < PlainEdgeCases::kWidth * 3; ++i) edge.row += static_cast<char>(i * 7 + i / 11);
    std::string raw;
    for (int y = 0; y < PlainEdgeCases::kHeight; ++y) raw += '\0' + edge.row;
    const std::string stream = zlibCompressed(raw);
    const std::string head = pngSignature() + pngHeader(PlainEdgeCases::kWidth, PlainEdgeCases::kHeight);
    const std::string idat = pngChunk("IDAT", stream);
    const std::string end = pngChunk("IEND", "");
    // The stream with another zlib header: `window` the CINFO field, FDICT set or not.
    const auto header = [&](int window, bool dictionary) {
        const int cmf = window << 4 | 8;
        int flg = 2 << 6 | (dictionary ? 0x20 : 0);
        flg += 31 - (cmf * 256 + flg) % 31;
        std::string s = stream;
        s[0] = static_cast<char>(cmf);
        s[1] = static_cast<char>(flg);
        return pngChunk("IDAT", s);
    };
    std::string badAdler = stream;
    badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
    const size_t half = stream.size() / 2;
    const std::string palette = pngChunk("PLTE", std::string(30, '\x40'));
    edge.cases = {
        {"whole", head + idat + end, true, true},
        {"a suggested palette", head + palette + idat + end, true, true},
        {"image data in two chunks", head + pngChunk("IDAT", stream.substr(0, half)) +
                                         pngChunk("IDAT", stream.substr(half)) + end,
         true, true},
        {"image data interrupted by text", head + pngChunk("IDAT", stream.substr(0, half)) +
                                               pngChunk("tEXt", std::string("Comment\0x", 9)) +
                                               pngChunk("IDAT", stream.substr(half)) + end,
         false, false},
        {"a chunk named a1b2", head + pngChunk("a1b2", "x") + idat + end, false, false},
        {"a chunk named with 0x7f", head + pngChunk("a\x7f\x7f" "b", "x") + idat + end, false, false},
        {"a chunk named with a space", head + idat + pngChunk("ab d", "") + end, false, false},
        {"a 256-byte window", head + header(0, false) + end, false, false},
        {"a 16 KB window", head + header(6, false) + end, true, true},
        {"a preset dictionary", head + header(7, true) + end, false, false},
        {"a wrong adler32", head + pngChunk("IDAT", badAdler) + end, false, false},
        {"two palettes", head + palette + palette + idat + end, false, false},
        {"no image data", head + pngChunk("IDAT", "") + end, false, false},
        // More rows than the picture has: libpng passes over the rest.
        {"a row of image data too many", head + pngChunk("IDAT", zlibCompressed(raw + '\0' + edge.row)) + end, false,
         true},
    };
    return edge;
}

}  // namespace png_files
}  // namespace inkwave
