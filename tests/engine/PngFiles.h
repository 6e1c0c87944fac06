#pragma once
// PNG files the tests make: whole pictures of noise in any form, written
// with libpng, and files put together chunk by chunk (hostile ones among
// them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <png.h>
#include <zlib.h>

namespace inkwave_test {

// A fixture with a fresh folder of its own, named after the test suite.
class PngFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("inkwave-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                  "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    std::filesystem::path m_root;
};

struct PngForm {
    const char* name;
    int colour;  // PNG_COLOR_TYPE_...
    int depth;
    bool interlaced;
    bool transparent;  // a tRNS chunk: one grey or RGB colour (which the first pixel has), or palette alphas
    bool gamma;        // a gAMA chunk (wx applies none)
    bool plain;        // read by readPlainPng
};

// A width x height PNG of noise in the given form.
inline void writePng(const std::string& file, int width, int height, const PngForm& form)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) FAIL() << "libpng failed writing " << file;
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, form.depth, form.colour,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = form.depth < 8 ? 1 << form.depth : 256;
    if (form.colour == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), 7};
        png_set_PLTE(png, info, palette, entries);
    }
    // The transparent grey or RGB sample value (fits every depth).
    const int key = form.depth < 8 ? 1 : 17;
    if (form.transparent) {
        png_color_16 colour{};
        colour.gray = colour.red = colour.green = colour.blue = static_cast<png_uint_16>(key);
        // Palette: clear, half and opaque entries.
        png_byte alpha[3] = {0, 128, 255};
        png_set_tRNS(png, info, form.colour == PNG_COLOR_TYPE_PALETTE ? alpha : nullptr,
                     form.colour == PNG_COLOR_TYPE_PALETTE ? std::min(3, entries) : 0, &colour);
    }
    if (form.gamma) png_set_gAMA(png, info, 0.7);
    png_text note{};
    note.compression = PNG_TEXT_COMPRESSION_NONE;
    note.key = const_cast<png_charp>("Comment");
    note.text = const_cast<png_charp>("ancillary chunks are passed over");
    png_set_text(png, info, &note, 1);
    png_write_info(png, info);
    const int samples = form.colour == PNG_COLOR_TYPE_RGB ? 3 : form.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                        : form.colour == PNG_COLOR_TYPE_GRAY_ALPHA                                      ? 2
                                                                                                        : 1;
    const size_t bytes = (static_cast<size_t>(width) * samples * form.depth + 7) / 8;  // a row
    std::vector<png_byte> rows(bytes * height);
    unsigned seed = 77;
    for (png_byte& b : rows) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<png_byte>(seed >> 17);
    }
    if (form.transparent && form.colour != PNG_COLOR_TYPE_PALETTE) {
        // The first pixel has the transparent colour.
        if (form.depth == 16)
            for (int s = 0; s < samples; ++s) rows[2 * s] = 0, rows[2 * s + 1] = static_cast<png_byte>(key);
        else if (form.depth == 8)
            for (int s = 0; s < samples; ++s) rows[s] = static_cast<png_byte>(key);
        else
            rows[0] = static_cast<png_byte>((rows[0] & (0xFF >> form.depth)) | key << (8 - form.depth));
    }
    std::vector<png_bytep> pointers(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) pointers[y] = rows.data() + static_cast<size_t>(y) * bytes;
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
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
    return pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) + std::string{8, static_cast<char>(colour), 0, 0, 0});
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

inline void writeBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace inkwave_test
