/*
 * Loads uncompressed 24/32-bit BMP files and 8-bit grey, RGB and RGBA PNG files into bmp_image's
 * packed, bottom-row-first byte buffer, writes that buffer back as PNG, box-resamples it, and
 * wraps zlib for raw byte compression. load resolves the path, trying m_loadPaths when needed, and
 * dispatches on the extension to loadBMP or loadPNG. Both loaders check header sizes against the
 * file length before they allocate. PNG reading and writing keep libpng state in a struct owned by
 * the caller, so the error callback's longjmp back into readPngFile or writePngFile skips no
 * destructor, and the caller always destroys the libpng structs.
 */
#include "foundation/BmpImage.h"

#include "foundation/AtomicFileWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace nk {

// Each wchar_t is taken as one code point and encoded as 1 to 4 bytes; for example U+00E9 gives
// 0xC0|3 = 0xC3 then 0x80|0x29 = 0xA9. Surrogate-range values are skipped, so the halves of a
// 16-bit surrogate pair are dropped, not combined.
void stdString_to_UTF8(const std::wstring& wide, std::string& out) {
    std::string result;
    result.reserve(wide.size());
    for (wchar_t wc : wide) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.swap(result);
}

namespace image {

// Starts empty; load tries these folders in order and takes the first one where folder/name
// exists.
std::vector<std::wstring> bmp_image::m_loadPaths;

namespace {

// Largest side accepted from a file; keeps width * height * 4 far from overflow.
constexpr int64_t kMaxSide = 1 << 20;
// Upper bound of zlib's deflate ratio, used to reject PNG headers that promise
// more pixels than the file could possibly hold.
constexpr int64_t kMaxDeflateRatio = 1032;
// Largest single block libpng may allocate: a row of the widest picture we
// accept fits, while a chunk whose length field claims gigabytes does not get
// its buffer (libpng sizes it before reading the data).
constexpr png_alloc_size_t kMaxPngAllocation = png_alloc_size_t(16) << 20;

// Closes the file when the loader returns by any path, including each early false return.
struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file) fclose(file);
    }
};

// The wide path reaches fopen as its UTF-8 bytes.
FILE* openFile(const std::wstring& path, const char* mode) {
    std::string utf8;
    stdString_to_UTF8(path, utf8);
    return fopen(utf8.c_str(), mode);
}

// Seeks to the end and then back to the previous position, so the caller can keep reading from
// where it was; -1 on any seek or tell failure.
int64_t fileSize(FILE* file) {
    const long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = ftell(file);
    if (fseek(file, here, SEEK_SET) != 0) return -1;
    return size;
}

// Case-sensitive suffix test; a tail longer than s gives false.
bool endsWith(const std::wstring& s, const wchar_t* tail) {
    const size_t n = std::wcslen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// Maps the PNG colour type codes for grey (0), RGB (2) and RGBA (6); palette and grey-with-alpha
// images get FormatNone.
int png_ct_to_format(unsigned char colorType) {
    switch (colorType) {
        case 0:
            return bmp_image::FormatGrey;
        case 2:
            return bmp_image::FormatRGB;
        case 6:
            return bmp_image::FormatRGBA;
        default:
            return bmp_image::FormatNone;
    }
}

// Bytes per pixel for 8-bit images; FormatNone or any unknown value gives 0.
int format_to_num_components(int format) {
    switch (format) {
        case bmp_image::FormatRGB:
            return 3;
        case bmp_image::FormatRGBA:
            return 4;
        case bmp_image::FormatGrey:
            return 1;
        default:
            return 0;
    }
}

// At end of file fgetc returns EOF, whose low byte is 0xFF, so a truncated header reads as 0xFF
// bytes; callers test feof afterwards.
unsigned short readWORD(FILE* file) {
    const unsigned int b0 = static_cast<unsigned int>(fgetc(file)) & 0xFF;
    const unsigned int b1 = static_cast<unsigned int>(fgetc(file)) & 0xFF;
    return static_cast<unsigned short>(b0 | (b1 << 8));
}

unsigned int readDWORD(FILE* file) {
    unsigned int value = 0;
    for (int i = 0; i < 4; ++i) value |= (static_cast<unsigned int>(fgetc(file)) & 0xFF) << (8 * i);
    return value;
}

// The 32-bit pattern is taken as signed, so a stored 0xFFFFFF00 becomes -256.
int readLONG(FILE* file) {
    return static_cast<int>(readDWORD(file));
}

bmp_image::bmp_image() : m_iWidth(0), m_iHeight(0), m_format(FormatNone), m_type(TypeNone) {}

bmp_image::~bmp_image() = default;

// Each output pixel is the integer average, per component, of a boxW by boxH block of source
// pixels starting at the floor of its scaled position.
bmp_image::bmp_image(const bmp_image& source, int width, int height)
    : m_iWidth(0), m_iHeight(0), m_format(FormatNone), m_type(TypeNone) {
    if (source.m_format < FormatRGB || source.m_format > FormatGrey)
        throw std::runtime_error("bmp_image::bmp_image - unsupported format");
    if (source.m_type != TypeByte) throw std::runtime_error("bmp_image::bmp_image - unsupported type");
    if (width < 0 || height < 0) throw std::runtime_error("bmp_image::bmp_image - invalid size");

    m_format = source.m_format;
    m_type = source.m_type;
    m_iWidth = width;
    m_iHeight = height;
    const int comps = format_to_num_components(m_format);
    // The result keeps the source's format and is zero-filled first, so it stays black when the
    // source is empty or its buffer is too short.
    m_pixels.assign(static_cast<size_t>(width) * height * comps, 0);

    const int sw = source.m_iWidth;
    const int sh = source.m_iHeight;
    if (sw <= 0 || sh <= 0 || width == 0 || height == 0 ||
        source.m_pixels.size() < static_cast<size_t>(sw) * sh * comps)
        return;

    // rx is source pixels per output pixel; shrinking 10 to 4 wide gives rx = 2.5 and boxW = 3,
    // and output column 3 starts at floor(7.5) = 7, covering source columns 7 to 9.
    const float rx = 1.0f / (static_cast<float>(width) / static_cast<float>(sw));
    const float ry = 1.0f / (static_cast<float>(height) / static_cast<float>(sh));
    // Rounding may push the box past the source side; it never exceeds it.
    const int boxW = std::min(sw, std::max(1, static_cast<int>(std::ceil(rx))));
    const int boxH = std::min(sh, std::max(1, static_cast<int>(std::ceil(ry))));
    const int count = boxW * boxH;

    for (int j = 0; j < height; ++j) {
        int y0 = static_cast<int>(std::floor(j * ry));
        // Moves the window back so it ends at the last source row instead of reading past it; the
        // max below stops it from starting before row 0.
        if (y0 + boxH > sh) y0 -= y0 + boxH - sh;
        y0 = std::max(0, y0);
        for (int i = 0; i < width; ++i) {
            int x0 = static_cast<int>(std::floor(i * rx));
            if (x0 + boxW > sw) x0 -= x0 + boxW - sw;
            x0 = std::max(0, x0);
            for (int c = 0; c < comps; ++c) {
                unsigned int sum = 0;
                for (int y = y0; y < y0 + boxH; ++y)
                    for (int x = x0; x < x0 + boxW; ++x)
                        sum += source.m_pixels[(static_cast<size_t>(y) * sw + x) * comps + c];
                // Integer division truncates: a block of 254 and 255 averages to 254.
                m_pixels[(static_cast<size_t>(j) * width + i) * comps + c] = static_cast<unsigned char>(sum / count);
            }
        }
    }
}

void bmp_image::set(int format, int type, int width, int height, const unsigned char* data) {
    // Format, type and size are stored before they are checked, so a call that throws still
    // changes these fields and leaves the previous pixels in place.
    m_format = static_cast<Format>(format);
    m_type = static_cast<Type>(type);
    m_iWidth = width;
    m_iHeight = height;
    if (format < FormatRGB || format > FormatGrey) throw std::runtime_error("bmp_image::set - unsupported format");
    if (type != TypeByte) throw std::runtime_error("bmp_image::set - unsupported type");
    if (width < 0 || height < 0) throw std::runtime_error("bmp_image::set - invalid size");
    // data must hold width * height * components bytes; with null data the buffer is only resized,
    // with new bytes zero and existing ones kept.
    const size_t size = static_cast<size_t>(width) * height * format_to_num_components(format);
    m_pixels.resize(size);
    if (data && size) std::memcpy(m_pixels.data(), data, size);
}

bool bmp_image::load(const std::wstring& path) {
    if (path.size() < 4) return false;

    std::wstring found = path;
    std::error_code ec;
    // A path that exists as given is used directly; errors from exists are taken up by ec and
    // count as not found.
    if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
        bool located = false;
        for (const std::wstring& folder : m_loadPaths) {
            const std::wstring candidate = folder + L"/" + path;
            if (std::filesystem::exists(std::filesystem::path(candidate), ec)) {
                found = candidate;
                located = true;
                break;
            }
        }
        if (!located) return false;
    }

    // Only the last three characters are compared, all upper or all lower case: "a.bmp" and
    // "a.BMP" load, "a.Bmp" does not.
    if (endsWith(found, L"BMP") || endsWith(found, L"bmp")) return loadBMP(found);
    if (endsWith(found, L"PNG") || endsWith(found, L"png")) return loadPNG(found);
    return false;
}

// Reads the 14-byte file header and the 40-byte info header field by field; pixels are then read
// from dataOffset, so any longer header is skipped.
bool bmp_image::loadBMP(const std::wstring& path) {
    FileCloser file{openFile(path, "rb")};
    if (!file.file) return false;
    FILE* f = file.file;

    const unsigned short magic = readWORD(f);
    readDWORD(f);  // file size
    readWORD(f);   // reserved
    readWORD(f);   // reserved
    const unsigned int dataOffset = readDWORD(f);
    readDWORD(f);  // header size
    const int width = readLONG(f);
    const int height = readLONG(f);
    readWORD(f);  // planes
    const unsigned short bits = readWORD(f);
    const unsigned int compression = readDWORD(f);
    // Skips the rest of the 40-byte info header: image size, the two resolutions and the two
    // colour counts.
    for (int i = 0; i < 5; ++i) readDWORD(f);
    // feof here catches a file too short for the headers, since the byte readers do not stop at
    // end of file.
    if (feof(f) || ferror(f) || magic != 0x4D42 || compression != 0) return false;

    // Everything below is sized from the header: check it against the file first.
    if (bits != 24 && bits != 32) return false;
    // A negative height marks a top-down file; the side limits keep every row and buffer size far
    // from overflow.
    if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide || height < -kMaxSide) return false;
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    const int bytesPerPixel = bits / 8;
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 9 bytes, stored in a
    // 12-byte stride.
    const int64_t rowStride = (rowBytes + 3) / 4 * 4;
    // The whole padded pixel array must fit between dataOffset and the end of the file before any
    // pixel buffer is allocated.
    const int64_t size = fileSize(f);
    if (size < 0 || static_cast<int64_t>(dataOffset) > size ||
        rowStride * rows > size - static_cast<int64_t>(dataOffset))
        return false;

    m_iWidth = width;
    m_iHeight = rows;
    m_type = TypeByte;
    m_format = bits == 32 ? FormatRGBA : FormatRGB;
    // Stored rows are unpadded, rowBytes each.
    m_pixels.assign(static_cast<size_t>(rowBytes) * rows, 0);
    if (fseek(f, static_cast<long>(dataOffset), SEEK_SET) != 0) return false;

    std::vector<unsigned char> row(static_cast<size_t>(rowStride));
    for (int r = 0; r < rows; ++r) {
        if (fread(row.data(), 1, row.size(), f) != row.size()) return false;
        // Rows stay in file order (bottom first) unless the file stores them top-down.
        const int target = topDown ? rows - 1 - r : r;
        unsigned char* out = m_pixels.data() + static_cast<size_t>(target) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const unsigned char* in = row.data() + static_cast<size_t>(x) * bytesPerPixel;
            // File pixels come as B, G, R and optionally A; they are swapped to R, G, B, and the
            // fourth byte is copied as alpha.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (bytesPerPixel == 4) out[3] = in[3];
            out += bytesPerPixel;
        }
    }
    return true;
}

namespace {

// Lives in loadPNG's frame: png_get_mem_ptr hands pngMalloc the file length, and rows holds the
// row pointers outside the frames a longjmp leaves.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    int64_t fileBytes = 0;
};

// Warnings are discarded; only errors stop a read or write.
void pngWarning(png_structp, png_const_charp) {}

// libpng allocates (and clears) an ancillary chunk's buffer at the length
// its header claims before reading the data, whatever its limits say: no
// block is larger than the file inflates to, besides zlib's own state.
png_voidp pngMalloc(png_structp png, png_alloc_size_t size) {
    // A 1000-byte file allows up to 1000 * 1032 + 65536 = 1,097,536 bytes per block, and no file
    // allows more than 16 MiB; a refused request gets null back.
    const auto* st = static_cast<const PngReadState*>(png_get_mem_ptr(png));
    const int64_t fileBound = st->fileBytes * kMaxDeflateRatio + (int64_t(64) << 10);
    return size <= kMaxPngAllocation && static_cast<int64_t>(size) <= fileBound ? std::malloc(size) : nullptr;
}

void pngFree(png_structp, png_voidp p) { std::free(p); }

// Jumps back to the setjmp in readPngFile or writePngFile, which then returns false; the message
// is dropped.
void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Only trivially destructible locals live in the frames that setjmp covers;
// everything with a destructor is owned by the caller.
bool readPngFile(FILE* f, bmp_image& image, PngReadState& st) {
    // setjmp returns nonzero when pngError jumps here, so any libpng failure below ends as false.
    if (setjmp(png_jmpbuf(st.png))) return false;

    png_init_io(st.png, f);
    // loadPNG has already read and checked the 8 signature bytes.
    png_set_sig_bytes(st.png, 8);
    // libpng itself rejects a width or height above 2^20, the same side limit the BMP loader uses.
    png_set_user_limits(st.png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
    png_read_info(st.png, st.info);

    const png_uint_32 width = png_get_image_width(st.png, st.info);
    const png_uint_32 height = png_get_image_height(st.png, st.info);
    const int colorType = png_get_color_type(st.png, st.info);
    const int bitDepth = png_get_bit_depth(st.png, st.info);
    if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA)
        return false;
    // Samples of other depths become 8-bit.
    if (bitDepth == 16) png_set_strip_16(st.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    // Lets png_read_image de-interlace Adam7 images into whole rows.
    png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);

    const int format = png_ct_to_format(static_cast<unsigned char>(colorType));
    const int comps = format_to_num_components(format);
    const size_t rowBytes = png_get_rowbytes(st.png, st.info);
    // After the transforms each sample must take one byte; when rowBytes is not width * comps the
    // image is refused.
    if (width == 0 || height == 0 || rowBytes != static_cast<size_t>(width) * comps) return false;
    // A corrupt header must not make us allocate more than the file can inflate to.
    if (static_cast<int64_t>(rowBytes + 1) * height > st.fileBytes * kMaxDeflateRatio + 4096) return false;

    image.m_iWidth = static_cast<int>(width);
    image.m_iHeight = static_cast<int>(height);
    image.m_type = bmp_image::TypeByte;
    image.m_format = static_cast<bmp_image::Format>(format);
    image.m_pixels.assign(rowBytes * height, 0);
    // PNG row k points at stored row height - 1 - k, so libpng decodes straight into m_pixels in
    // bottom-first order.
    st.rows.resize(height);
    // PNG rows come top first; stored rows are bottom first.
    for (png_uint_32 k = 0; k < height; ++k)
        st.rows[k] = image.m_pixels.data() + static_cast<size_t>(height - 1 - k) * rowBytes;
    png_read_image(st.png, st.rows.data());
    png_read_end(st.png, nullptr);
    return true;
}

// Owned by savePNG's frame, so the rows allocated in writePngFile can be freed there even after a
// longjmp.
struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

// libpng's own writer ignores failed writes: every byte goes through the
// replacement file, and the first failure ends the write.
void pngWrite(png_structp png, png_bytep data, png_size_t size) {
    // png_error does not return; it reaches pngError and jumps out of writePngFile.
    if (!static_cast<AtomicFileWriter*>(png_get_io_ptr(png))->write(data, size)) png_error(png, "write failed");
}

void pngFlush(png_structp) {}

// Writes 8-bit samples without interlacing; any format other than RGB or RGBA is written as grey.
bool writePngFile(AtomicFileWriter& file, const bmp_image& image, PngWriteState& st) {
    if (setjmp(png_jmpbuf(st.png))) return false;

    png_set_write_fn(st.png, &file, pngWrite, pngFlush);
    const int colorType = image.m_format == bmp_image::FormatRGB    ? PNG_COLOR_TYPE_RGB
                          : image.m_format == bmp_image::FormatRGBA ? PNG_COLOR_TYPE_RGB_ALPHA
                                                                    : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(st.png, st.info, static_cast<png_uint_32>(image.m_iWidth), static_cast<png_uint_32>(image.m_iHeight),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    const size_t rowBytes = static_cast<size_t>(image.m_iWidth) * format_to_num_components(image.m_format);
    const int height = image.m_iHeight;
    // Every pointer starts null and is set right after its png_malloc, so after a failure midway
    // savePNG frees exactly the rows that were allocated.
    st.rows.assign(static_cast<size_t>(height), nullptr);
    for (int k = 0; k < height; ++k) {
        st.rows[k] = static_cast<png_bytep>(png_malloc(st.png, rowBytes));
        // Copies stored row height - 1 - k into PNG row k, turning the bottom-first buffer into
        // PNG's top-first order.
        std::memcpy(st.rows[k], image.m_pixels.data() + static_cast<size_t>(height - 1 - k) * rowBytes, rowBytes);
    }
    png_set_rows(st.png, st.info, st.rows.data());
    png_write_png(st.png, st.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

// The signature is checked first, so a non-PNG file fails before any libpng struct exists; st
// carries the file size that pngMalloc and readPngFile use as their allocation bound.
bool bmp_image::loadPNG(const std::wstring& path) {
    FileCloser file{openFile(path, "rb")};
    if (!file.file) return false;

    unsigned char signature[8];
    if (fread(signature, 1, 8, file.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;

    PngReadState st;
    st.fileBytes = fileSize(file.file);
    if (st.fileBytes < 0) return false;
    st.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning, &st, pngMalloc,
                                      pngFree);
    if (!st.png) return false;
    st.info = png_create_info_struct(st.png);
    // readPngFile runs only with a valid info struct; whatever it returns, both structs are
    // destroyed afterwards.
    bool ok = st.info != nullptr && readPngFile(file.file, *this, st);
    png_destroy_read_struct(&st.png, st.info ? &st.info : nullptr, nullptr);
    return ok;
}

// Only PNG output is supported; any other extension fails without opening the file.
bool bmp_image::save(const std::wstring& path) const {
    if (path.size() < 4) return false;
    if (endsWith(path, L"PNG") || endsWith(path, L"png")) return savePNG(path);
    return false;
}

bool bmp_image::savePNG(const std::wstring& path) const {
    if (m_format < FormatRGB || m_format > FormatGrey) return false;
    // Refuse to write from a pixel vector that does not hold the picture.
    if (m_iWidth <= 0 || m_iHeight <= 0 ||
        m_pixels.size() < static_cast<size_t>(m_iWidth) * m_iHeight * format_to_num_components(m_format))
        return false;

    // The file is replaced only by a whole picture.
    std::string utf8;
    stdString_to_UTF8(path, utf8);
    AtomicFileWriter file(std::filesystem::u8path(utf8));
    if (!file.isOpen()) return false;

    PngWriteState st;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!st.png) return false;
    st.info = png_create_info_struct(st.png);
    const bool ok = st.info != nullptr && writePngFile(file, *this, st);
    // Frees every row writePngFile managed to allocate, on success or failure, before the structs
    // are destroyed.
    for (png_bytep row : st.rows)
        if (row) png_free(st.png, row);
    png_destroy_write_struct(&st.png, st.info ? &st.info : nullptr);
    // commit is called only when the whole write succeeded.
    return ok && file.commit();
}

// Gives every fully transparent pixel the given colour, keeping alpha at 0 and leaving all other
// pixels and all non-RGBA images unchanged; each value is cut to its low 8 bits.
void bmp_image::setTransparentRGB(int red, int green, int blue) {
    if (m_format != FormatRGBA || m_type != TypeByte) return;
    // Bounded by both the buffer and width * height, so a short buffer is never read past its end.
    const size_t n = std::min(m_pixels.size() / 4,
                              static_cast<size_t>(std::max(0, m_iWidth)) * static_cast<size_t>(std::max(0, m_iHeight)));
    for (size_t i = 0; i < n; ++i) {
        unsigned char* p = m_pixels.data() + i * 4;
        if (p[3] == 0) {
            p[0] = static_cast<unsigned char>(red);
            p[1] = static_cast<unsigned char>(green);
            p[2] = static_cast<unsigned char>(blue);
        }
    }
}

// In a 4-wide RGB byte image, (x 1, y 2, component 0) sits at (2 * 4 + 1) * 3 = 27, and a byte of
// 255 reads as 1.0.
float bmp_image::pixel(int x, int y, int component) const {
    const int comps = format_to_num_components(m_format);
    const int bytes = m_type == TypeByte ? 1 : m_type == TypeFloat ? 4 : 0;
    if (bytes == 0 || x < 0 || y < 0 || component < 0 || component >= comps || x >= m_iWidth || y >= m_iHeight)
        return 0.0f;
    const size_t offset = ((static_cast<size_t>(y) * m_iWidth + x) * comps + component) * bytes;
    if (offset >= m_pixels.size()) return 0.0f;
    const float value = m_pixels[offset];
    return m_type == TypeByte ? value * (1.0f / 255.0f) : value;
}

// On empty input or a zlib failure out ends empty; otherwise it holds exactly the compressed
// bytes, trimmed from compressBound's upper bound.
void bmp_image::compressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (in.empty()) {
        out.clear();
        return;
    }
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    out.resize(length);
    if (compress(out.data(), &length, in.data(), static_cast<uLong>(in.size())) != Z_OK) length = 0;
    out.resize(length);
}

// out must already have the uncompressed size, which is the capacity given to zlib; an empty out
// means nothing is done.
void bmp_image::uncompressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (out.empty()) return;
    uLongf length = static_cast<uLongf>(out.size());
    uncompress(out.data(), &length, in.data(), static_cast<uLong>(in.size()));
}

}  // namespace image
}  // namespace nk
