/*
 * Tests the bmp_image type: format helpers, storing and resampling pixels, pixel access,
 * compression, and loading and saving BMP and PNG files, with malformed and oversized input.
 * Loader tests build files in memory, makeBmp laying out headers by hand and makePng calling
 * libpng, write them into the fixture's per-test folder and read them back. Whatever the file's
 * row order, the checks expect m_pixels to hold the bottom row first. Several tests bound memory:
 * a header or chunk claiming more than the file holds must fail before a matching buffer, checked
 * by capacity or peak resident growth.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <wx/image.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/BmpImage.h"
#include "support/FileSizeLimit.h"
#include "support/PeakResident.h"

namespace fs = std::filesystem;
using nk::image::bmp_image;

namespace {

typedef std::vector<unsigned char> Bytes;

// Writes v's low 16 bits little-endian, so put16(b, 10, 0x1234) stores 34 then 12; put32 stores
// the low half first, the byte order BMP headers use.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A Windows BMP with a 40-byte information header. `rows` are given in file
// order (bottom row first for a positive height), each as packed B,G,R(,A).
Bytes makeBmp(int width, int height, int bits, const std::vector<Bytes>& rows) {
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 9 bytes, (9 + 3) / 4 × 4 =
    // 12.
    const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    // 54 bytes hold the 14-byte file header and 40-byte information header: data offset at 10,
    // header size 14, width 18, height 22, planes 26, bits 28, and compression at 30 left 0,
    // uncompressed.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<uint32_t>(bits));
    for (const Bytes& row : rows) {
        Bytes padded = row;
        padded.resize(stride, 0xEE);  // padding bytes that must never show up
        b.insert(b.end(), padded.begin(), padded.end());
    }
    // The file size at offset 2 is filled in last, once the rows are appended.
    put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// Writes a PNG with libpng; rows top first, already in the file's sample layout.
Bytes makePng(int width, int height, int colorType, int bitDepth, const std::vector<Bytes>& rows,
              bool interlaced = false, const std::vector<png_color>& palette = {}) {
    // libpng calls write with each block it produces, which is appended to the Bytes given as io
    // pointer; flush has nothing to do for memory.
    struct Sink {
        static void write(png_structp png, png_bytep data, png_size_t n) {
            Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + n);
        }
        static void flush(png_structp) {}
    };
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to here, so a failed write returns empty bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, Sink::write, Sink::flush);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_bytep> pointers;
    for (const Bytes& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
    png_set_rows(png, info, pointers.data());
    // PNG_TRANSFORM_IDENTITY writes the rows as given, so 16-bit samples must already be
    // big-endian, as PNG stores them.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Each test gets its own folder, named by process id and a counter so concurrent runs and
// successive tests don't collide. TearDown also clears the static m_loadPaths, so one test's
// search folders never reach the next.
class BmpImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        m_dir =
            fs::temp_directory_path() / ("inkwave-bmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        bmp_image::m_loadPaths.clear();
    }
    std::wstring path(const std::string& name) const { return (m_dir / name).wstring(); }
    std::wstring write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(m_dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    fs::path m_dir;
};

// The message of the std::runtime_error that fn throws; empty when it throws none.
template <class Fn>
std::string runtimeErrorOf(Fn fn) {
    try {
        fn();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return std::string();
}

// Fills width × height × components bytes with i × 37 + 11 (mod 256), so neighbouring bytes differ
// and a swap or shift changes the comparison; type 1 is TypeByte.
bmp_image makeImage(int format, int width, int height) {
    bmp_image img;
    Bytes data(static_cast<size_t>(width) * height * nk::image::format_to_num_components(format));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
    img.set(format, 1, width, height, data.data());
    return img;
}

}  // namespace

TEST(BmpImageFormats, ColourTypesAndComponentCounts) {
    // PNG colour types 0, 2 and 6 map to formats 3 (grey), 1 (RGB) and 2 (RGBA); palette type 3,
    // grey-alpha 4 and unknown values give 0, and formats 0 and 4 have no components.
    const int expected[8] = {3, 0, 1, 0, 0, 0, 2, 0};
    for (int ct = 0; ct < 8; ++ct) EXPECT_EQ(nk::image::png_ct_to_format(ct), expected[ct]) << ct;
    EXPECT_EQ(nk::image::png_ct_to_format(255), 0);
    EXPECT_EQ(nk::image::format_to_num_components(0), 0);
    EXPECT_EQ(nk::image::format_to_num_components(1), 3);
    EXPECT_EQ(nk::image::format_to_num_components(2), 4);
    EXPECT_EQ(nk::image::format_to_num_components(3), 1);
    EXPECT_EQ(nk::image::format_to_num_components(4), 0);
}

TEST(BmpImageFormats, LittleEndianReads) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    // Read little-endian: 34 12 is 0x1234, and FE FF FF FF as a signed LONG is −2.
    const unsigned char bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
    fwrite(bytes, 1, sizeof bytes, f);
    rewind(f);
    EXPECT_EQ(nk::image::readWORD(f), 0x1234);
    EXPECT_EQ(nk::image::readDWORD(f), 0x12345678u);
    EXPECT_EQ(nk::image::readLONG(f), -2);
    fclose(f);
}

TEST(BmpImageFormats, WideTextToUtf8) {
    std::string out = "old";
    // The output is replaced, not appended to. A lone surrogate 0xD800 and 0x110000, past
    // Unicode's end, are dropped; 0x1F600 needs a 32-bit wchar_t to become four bytes.
    nk::stdString_to_UTF8(L"caf\u00E9", out);
    EXPECT_EQ(out, "caf\xC3\xA9");
    nk::stdString_to_UTF8(std::wstring(L"a") + wchar_t(0xD800) + L"b", out);
    EXPECT_EQ(out, "ab");
    nk::stdString_to_UTF8(std::wstring(1, wchar_t(0x1F600)) + wchar_t(0x110000), out);
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
    nk::stdString_to_UTF8(L"\u20AC", out);
    EXPECT_EQ(out, "\xE2\x82\xAC");
    nk::stdString_to_UTF8(L"", out);
    EXPECT_EQ(out, "");
}

TEST(BmpImageSet, StoresSizeAndCopiesBytes) {
    const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
    bmp_image img;
    img.set(1, 1, 2, 1, data);
    EXPECT_EQ(img.m_iWidth, 2);
    EXPECT_EQ(img.m_iHeight, 1);
    EXPECT_EQ(img.m_format, bmp_image::FormatRGB);
    EXPECT_EQ(img.m_type, bmp_image::TypeByte);
    EXPECT_EQ(img.m_pixels, Bytes(data, data + 6));
}

TEST(BmpImageSet, RejectsUnsupportedFormatAndType) {
    const unsigned char data[4] = {};
    bmp_image img;
    EXPECT_EQ(runtimeErrorOf([&] { img.set(4, 1, 1, 1, data); }), "bmp_image::set - unsupported format");
    // The numbers are stored before the checks.
    EXPECT_EQ(img.m_iWidth, 1);
    EXPECT_EQ(static_cast<int>(img.m_format), 4);
    EXPECT_EQ(runtimeErrorOf([&] { img.set(1, 2, 1, 1, data); }), "bmp_image::set - unsupported type");
    EXPECT_THROW(img.set(1, 1, -1, 5, data), std::runtime_error);
}

TEST(BmpImageResample, ShrinkAveragesBlocksAndEnlargeRepeats) {
    const unsigned char grey[16] = {0,   1,   10, 20,  //
                                    3,   5,   30, 41,  //
                                    100, 100, 7,  7,   //
                                    101, 100, 7,  8};
    bmp_image src;
    src.set(3, 1, 4, 4, grey);

    // Each result pixel is the truncated mean of a 2×2 source block.
    bmp_image half(src, 2, 2);
    EXPECT_EQ(half.m_iWidth, 2);
    EXPECT_EQ(half.m_format, bmp_image::FormatGrey);
    EXPECT_EQ(half.m_pixels, (Bytes{2, 25, 100, 7}));  // 9/4, 101/4, 401/4, 29/4 truncated

    // Doubling repeats each source pixel over a 2×2 block, so result (x, y) equals source (x/2,
    // y/2).
    bmp_image twice(src, 8, 8);
    ASSERT_EQ(twice.m_pixels.size(), 64u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(twice.m_pixels[y * 8 + x], grey[(y / 2) * 4 + x / 2]) << x << "," << y;

    // Uneven ratios stay inside the source.
    bmp_image rgb = makeImage(1, 7, 5);
    // 7 to 3 and 5 to 2 are not whole ratios; only the result sizes are checked.
    bmp_image odd(rgb, 3, 2);
    EXPECT_EQ(odd.m_pixels.size(), 3u * 2 * 3);
    bmp_image one(rgb, 1, 1);
    EXPECT_EQ(one.m_pixels.size(), 3u);
}

TEST(BmpImageResample, RejectsUnsupportedSource) {
    bmp_image empty;
    // A default bmp_image is refused as an unsupported format; a float type, set by hand after
    // set(), is refused as an unsupported type.
    EXPECT_EQ(runtimeErrorOf([&] { bmp_image copy(empty, 2, 2); }), "bmp_image::bmp_image - unsupported format");
    bmp_image floats = makeImage(1, 2, 2);
    floats.m_type = bmp_image::TypeFloat;
    EXPECT_EQ(runtimeErrorOf([&] { bmp_image copy(floats, 2, 2); }), "bmp_image::bmp_image - unsupported type");
}

TEST(BmpImagePixels, TransparentColourAndPixelAccess) {
    const unsigned char rgba[8] = {1, 2, 3, 0, 4, 5, 6, 7};
    bmp_image img;
    img.set(2, 1, 2, 1, rgba);
    // Only the pixel with alpha 0 takes the colour; the one with alpha 7 keeps its RGB. An RGB
    // image is left unchanged.
    img.setTransparentRGB(200, 201, 202);
    EXPECT_EQ(img.m_pixels, (Bytes{200, 201, 202, 0, 4, 5, 6, 7}));

    bmp_image rgb = makeImage(1, 2, 1);
    const Bytes before = rgb.m_pixels;
    rgb.setTransparentRGB(9, 9, 9);
    EXPECT_EQ(rgb.m_pixels, before);

    // pixel(x, y, c) returns the byte divided by 255; x, y or c out of range returns 0 rather than
    // failing.
    EXPECT_FLOAT_EQ(img.pixel(1, 0, 3), 7.0f / 255.0f);
    EXPECT_FLOAT_EQ(img.pixel(1, 0, 0), 4.0f / 255.0f);
    EXPECT_EQ(img.pixel(2, 0, 0), 0.0f);
    EXPECT_EQ(img.pixel(0, 1, 0), 0.0f);
    EXPECT_EQ(img.pixel(0, 0, 4), 0.0f);
}

TEST(BmpImagePixels, CompressRoundTrip) {
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 13);
    Bytes packed;
    // 5000 bytes repeating every 13 compress below their size. uncompressBits needs its output
    // sized beforehand: sized to 5000 it restores the data, while an empty vector stays empty.
    // Compressing nothing clears the output.
    bmp_image::compressBits(data, packed);
    EXPECT_FALSE(packed.empty());
    EXPECT_LT(packed.size(), data.size());
    Bytes unpacked(data.size());
    bmp_image::uncompressBits(packed, unpacked);
    EXPECT_EQ(unpacked, data);

    Bytes out{1, 2};
    bmp_image::compressBits(Bytes(), out);
    EXPECT_TRUE(out.empty());
    Bytes none;
    bmp_image::uncompressBits(packed, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(BmpImageTest, PngRoundTripKeepsBytesAndRowOrder) {
    for (int format : {1, 2, 3}) {
        SCOPED_TRACE(format);
        const bmp_image img = makeImage(format, 5, 3);
        const std::wstring file = path("round.png");
        ASSERT_TRUE(img.save(file));
        bmp_image back;
        ASSERT_TRUE(back.load(file));
        EXPECT_EQ(back.m_iWidth, 5);
        EXPECT_EQ(back.m_iHeight, 3);
        EXPECT_EQ(back.m_format, img.m_format);
        EXPECT_EQ(back.m_type, bmp_image::TypeByte);
        EXPECT_EQ(back.m_pixels, img.m_pixels);
    }
}

TEST_F(BmpImageTest, PngRowsAreStoredBottomFirst) {
    // PNG rows come top first: the top row is red, the bottom one blue.
    const Bytes png = makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 0, 255, 0, 0}, {0, 0, 255, 0, 0, 255}});
    const std::wstring file = write("order.png", png);
    bmp_image img;
    // The top red row comes out second, since m_pixels keeps the bottom row first.
    ASSERT_TRUE(img.loadPNG(file));
    EXPECT_EQ(img.m_pixels, (Bytes{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));

    // What we write reads the same way in another reader.
    ASSERT_TRUE(img.savePNG(path("again.png")));
    // The handler is added only when none is registered. wx reads rows top first, so red at (0,0)
    // and blue at (0,1) show savePNG writes rows back in file order.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage check;
    ASSERT_TRUE(check.LoadFile(wxString(path("again.png")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(check.GetRed(0, 0), 255);
    EXPECT_EQ(check.GetBlue(0, 1), 255);
}

TEST_F(BmpImageTest, PngOtherDepthsBecomeEightBit) {
    // 16-bit grey: the high byte of each sample is kept.
    const Bytes grey16 = makePng(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0x34, 0xAB, 0xCD}});
    bmp_image img;
    ASSERT_TRUE(img.loadPNG(write("g16.png", grey16)));
    EXPECT_EQ(img.m_format, bmp_image::FormatGrey);
    EXPECT_EQ(img.m_pixels, (Bytes{0x12, 0xAB}));

    // 1-bit grey expands to 0 and 255.
    const Bytes grey1 = makePng(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}});
    // 0xA0 is bits 1010 0000; the first three, 1, 0, 1, give 255, 0, 255.
    ASSERT_TRUE(img.loadPNG(write("g1.png", grey1)));
    EXPECT_EQ(img.m_pixels, (Bytes{255, 0, 255}));

    // Interlaced files read whole.
    const Bytes inter = makePng(3, 3, PNG_COLOR_TYPE_GRAY, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, true);
    // Adam7 interlacing is undone on load; rows still end up bottom first.
    ASSERT_TRUE(img.loadPNG(write("inter.png", inter)));
    EXPECT_EQ(img.m_pixels, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST_F(BmpImageTest, PngRejectsUnsupportedAndBrokenFiles) {
    bmp_image img;
    const Bytes palette = makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, false, {{1, 2, 3}, {4, 5, 6}});
    // Palette and grey-alpha PNGs are refused, matching png_ct_to_format's 0 for types 3 and 4.
    EXPECT_FALSE(img.loadPNG(write("pal.png", palette)));
    const Bytes greyAlpha = makePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2}});
    EXPECT_FALSE(img.loadPNG(write("ga.png", greyAlpha)));

    EXPECT_FALSE(img.loadPNG(write("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'})));
    EXPECT_FALSE(img.loadPNG(write("empty.png", Bytes())));
    EXPECT_FALSE(img.loadPNG(path("missing.png")));

    // Every truncation of a good file fails cleanly.
    std::vector<Bytes> rows(16, Bytes(16 * 3));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].size(); ++i) rows[r][i] = static_cast<unsigned char>(r * 31 + i * 7);
    const Bytes good = makePng(16, 16, PNG_COLOR_TYPE_RGB, 8, rows);
    ASSERT_TRUE(img.loadPNG(write("good.png", good)));
    // Prefixes taken every 7 bytes, up to 13 short of the end, each miss at least the last byte
    // before the 12-byte IEND chunk, so each lacks data or a CRC.
    for (size_t cut = 0; cut + 12 < good.size(); cut += 7) {
        bmp_image part;
        EXPECT_FALSE(part.loadPNG(write("cut.png", Bytes(good.begin(), good.begin() + cut)))) << cut;
    }
}

TEST_F(BmpImageTest, PngHeaderPromisingHugeImageIsRejectedBeforeAllocation) {
    Bytes png = makePng(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 4}});
    // Patch IHDR to 1,000,000 x 1,000,000 and fix its CRC.
    const uint32_t side = 1000000;
    // IHDR's width and height are big-endian at offsets 16 and 20, after the 8-byte signature and
    // the chunk's length and type. The CRC covers the type and 13 data bytes, 17 bytes from offset
    // 12, and is stored at 29.
    for (size_t at : {size_t(16), size_t(20)}) {
        png[at] = side >> 24;
        png[at + 1] = (side >> 16) & 0xFF;
        png[at + 2] = (side >> 8) & 0xFF;
        png[at + 3] = side & 0xFF;
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    png[29] = crc >> 24;
    png[30] = (crc >> 16) & 0xFF;
    png[31] = (crc >> 8) & 0xFF;
    png[32] = crc & 0xFF;
    bmp_image img;
    EXPECT_FALSE(img.loadPNG(write("huge.png", png)));
    // 1,000,000 × 1,000,000 RGBA pixels would be 4 × 10¹² bytes; a capacity under 1 MiB shows
    // nothing near that was reserved.
    EXPECT_LT(img.m_pixels.capacity(), 1u << 20);
}

TEST_F(BmpImageTest, PngChunkClaimingGigabytesFailsWithoutItsBuffer) {
    // A tEXt chunk whose length field says 1 GB, in a file of 60 bytes.
    Bytes png = makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});
    const Bytes text = {0x40, 0x00, 0x00, 0x0C, 't', 'E', 'X', 't', 'C', 'o', 0, 's', ']', 'e', 'd'};
    // The chunk goes right after IHDR, which ends at byte 33, and the file is cut right after
    // those 15 bytes, so the claimed data is absent.
    png.insert(png.begin() + 33, text.begin(), text.end());
    png.resize(33 + text.size());
    bmp_image img;
    EXPECT_FALSE(img.loadPNG(write("claim.png", png)));

    // Wide rows still fit what libpng may allocate.
    const int wide = 70000;
    // A 16-bit RGB row takes 6 bytes per pixel, 420,000 bytes here; pixel 1's red starts at
    // row[6], and that high byte becomes m_pixels[3].
    Bytes row(static_cast<size_t>(wide) * 6);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(img.loadPNG(write("wide.png", makePng(wide, 1, PNG_COLOR_TYPE_RGB, 16, {row}))));
    EXPECT_EQ(img.m_iWidth, wide);
    EXPECT_EQ(img.m_pixels[3], row[6]);
}

TEST_F(BmpImageTest, PngChunkClaimingMoreThanItsFileGetsNoBuffer) {
    // A tEXt chunk whose length field says 14 MB, less than one allocation
    // may take, in a file of 60 bytes: libpng would allocate and clear that
    // much before finding the file's end.
    Bytes png = makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});
    const Bytes text = {0x00, 0xDF, 0x00, 0x0C, 't', 'E', 'X', 't', 'C', 'o', 0, 's', ']', 'e', 'd'};
    png.insert(png.begin() + 33, text.begin(), text.end());
    png.resize(33 + text.size());
    const std::wstring file = write("claim.png", png);
    bmp_image img;
    // Growth is measured across loadPNG only; 4 << 10 kB is 4 MiB, well under the chunk's claim.
    // Where peak memory can't be measured, the test is skipped after the load.
    const test_support::PeakResidentGrowth peak;
    EXPECT_FALSE(img.loadPNG(file));
    if (!peak.measures()) GTEST_SKIP() << test_support::kPeakNotMeasured;
    EXPECT_LT(peak.grownKb(), 4 << 10) << "kB touched";
}

TEST_F(BmpImageTest, Bmp24BitRowsWithPaddingDoNotDrift) {
    // 3 pixels wide: 9 data bytes and 3 padding bytes per row.
    const Bytes bmp = makeBmp(3, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    bmp_image img;
    ASSERT_TRUE(img.load(write("pad.bmp", bmp)));
    EXPECT_EQ(img.m_iWidth, 3);
    EXPECT_EQ(img.m_iHeight, 2);
    EXPECT_EQ(img.m_format, bmp_image::FormatRGB);
    EXPECT_EQ(img.m_type, bmp_image::TypeByte);
    // B,G,R become R,G,B; the file's first (bottom) row stays first.
    EXPECT_EQ(img.m_pixels, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));
}

TEST_F(BmpImageTest, Bmp32BitAndTopDownFiles) {
    const Bytes bmp = makeBmp(1, 2, 32, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    bmp_image img;
    // load takes the upper-case .BMP extension too.
    ASSERT_TRUE(img.load(write("a.BMP", bmp)));
    EXPECT_EQ(img.m_format, bmp_image::FormatRGBA);
    // Each 32-bit pixel B,G,R,A becomes R,G,B,A: 1,2,3,4 reads as 3,2,1,4.
    EXPECT_EQ(img.m_pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));

    // A negative height stores the top row first; we still keep the bottom row first.
    Bytes topDown = bmp;
    put32(topDown, 22, static_cast<uint32_t>(-2));
    ASSERT_TRUE(img.loadBMP(write("td.bmp", topDown)));
    EXPECT_EQ(img.m_iHeight, 2);
    EXPECT_EQ(img.m_pixels, (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
}

// Each case changes one header field of a good 2×2 file; the load must fail and m_pixels stay
// empty, so no buffer sized from the bad field was filled.
TEST_F(BmpImageTest, BmpMalformedHeadersFailBeforeSizing) {
    const Bytes good = makeBmp(2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    struct Case {
        const char* name;
        size_t at;
        int width;  // 2 or 4 bytes
        uint32_t value;
    };
    // "more rows than data" asks for 3 rows of 8 bytes, 24, where the file has 16; width 5000
    // needs 15000-byte rows.
    const Case cases[] = {
        {"magic", 0, 2, 0x4D43},
        {"compression", 30, 4, 1},
        {"bits 8", 28, 2, 8},
        {"bits 16", 28, 2, 16},
        {"bits 0", 28, 2, 0},
        {"width 0", 18, 4, 0},
        {"width negative", 18, 4, static_cast<uint32_t>(-2)},
        {"width huge", 18, 4, 0x7FFFFFFF},
        {"height 0", 22, 4, 0},
        {"height huge", 22, 4, 0x7FFFFFFF},
        {"height most negative", 22, 4, 0x80000000},
        {"more rows than data", 22, 4, 3},
        {"wider than data", 18, 4, 5000},
        {"offset past end", 10, 4, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        if (c.width == 2)
            put16(bad, c.at, c.value);
        else
            put32(bad, c.at, c.value);
        bmp_image img;
        EXPECT_FALSE(img.loadBMP(write("bad.bmp", bad)));
        EXPECT_TRUE(img.m_pixels.empty());
    }
    // Cuts cover an empty file, a partial magic, partial headers up to one byte short of the 54,
    // and a file missing its last byte.
    for (size_t cut : {size_t(0), size_t(1), size_t(10), size_t(30), size_t(53), good.size() - 1}) {
        SCOPED_TRACE(cut);
        bmp_image img;
        EXPECT_FALSE(img.loadBMP(write("cut.bmp", Bytes(good.begin(), good.begin() + cut))));
    }
}

TEST_F(BmpImageTest, LoadAndSaveChooseByExtension) {
    const bmp_image img = makeImage(1, 2, 2);
    // save writes only PNG: .bmp in either case is refused and no file appears, "png" without a
    // dot is refused, and .PNG works.
    EXPECT_FALSE(img.save(path("x.bmp")));
    EXPECT_FALSE(fs::exists(m_dir / "x.bmp"));
    EXPECT_FALSE(img.save(path("x.BMP")));
    EXPECT_FALSE(img.save(L"png"));
    EXPECT_TRUE(img.save(path("x.PNG")));

    // Mixed case is neither png nor PNG.
    fs::copy_file(m_dir / "x.PNG", m_dir / "y.Png");
    // load matches "png" or "PNG" only, so a real PNG named .Png fails, as does a.p.
    bmp_image back;
    EXPECT_FALSE(back.load(path("y.Png")));
    EXPECT_FALSE(back.load(L"a.p"));
    EXPECT_TRUE(back.load(path("x.PNG")));

    bmp_image empty;
    EXPECT_FALSE(empty.save(path("e.png")));
}

TEST_F(BmpImageTest, APngThatCannotBeWrittenWholeLeavesTheOldFile) {
    const bmp_image img = makeImage(1, 200, 200);
    std::ofstream(m_dir / "pic.png", std::ios::binary) << "old";
    bool saved = true;
    {
        // A 64-byte size limit, in force only within this block, makes the 200 × 200 save fail;
        // the old file must keep its content and be the only entry.
        test_support::FileSizeLimit full(64);
        saved = img.savePNG(path("pic.png"));
    }
    EXPECT_FALSE(saved);
    std::ifstream in(m_dir / "pic.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 1);
}

TEST_F(BmpImageTest, LoadSearchesTheLoadPaths) {
    const bmp_image img = makeImage(3, 2, 1);
    fs::create_directories(m_dir / "second");
    ASSERT_TRUE(img.savePNG((m_dir / "second" / "pic.png").wstring()));
    // The relative name is tried in each load path; "first" does not exist, so the file is found
    // in "second", and a name found in neither fails.
    bmp_image::m_loadPaths = {path("first"), path("second")};
    bmp_image back;
    EXPECT_TRUE(back.load(L"pic.png"));
    EXPECT_EQ(back.m_pixels, img.m_pixels);
    EXPECT_FALSE(back.load(L"other.png"));
}
