#include "engine/PngReader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include <wx/image.h>
#include <wx/string.h>
#include <wx/wxcrt.h>

#include "engine/PictureFile.h"

namespace inkwave {

namespace {

// Any chunk but the image data (text, profiles, palettes of suggestions,
// unknown chunks), and what a compressed one inflates to; a larger one is
// passed over or refused. Real metadata stays far below it.
constexpr png_alloc_size_t kMaxChunkBytes = 4u << 20;
// Text, suggested-palette and unknown chunks kept at once: with the bound
// above, at most 32 MB of them.
constexpr png_uint_32 kMaxKeptChunks = 8;
// libpng 1.6.39 reads a text, calibration, scale or suggested-palette chunk
// into a buffer of the size the chunk claims, zeroed whole before a byte is
// read, and its chunk limit does not cover that buffer (a 57-byte file
// claiming 2 GB takes 2 GB). So libpng allocates through the function
// below, which refuses any block over a chunk's bound and some room for the
// copy kept of it; libpng's own blocks (rows, inflate windows) are far
// smaller, the picture is not allocated through it.
constexpr png_alloc_size_t kMaxLibpngBlock = kMaxChunkBytes + (64u << 10);

// The state of one decoding. libpng leaves the decoding function by longjmp
// on any error, so that function holds no object with a destructor: all it
// makes lives here, plain, and the caller frees it whatever happened.
struct Decoding {
    std::FILE* file;
    png_structp png;
    png_infop info;
    png_uint_32 width, height;
    unsigned char* rgb;      // malloc'd: the picture adopts it
    unsigned char* alpha;    // malloc'd at the first pixel that is not opaque
    unsigned char* rgba;     // one row, or an interlaced picture whole
    char reason[160];
    std::jmp_buf jump;
};

extern "C" void pngFailed(png_structp png, png_const_charp message)
{
    Decoding* d = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(d->reason, sizeof d->reason, "%s", message ? message : "libpng failed");
    std::longjmp(d->jump, 1);
}

extern "C" png_voidp boundedAlloc(png_structp, png_alloc_size_t size)
{
    return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}

extern "C" void boundedFree(png_structp, png_voidp block) { std::free(block); }

// Warnings (a bad checksum on an ancillary chunk, a chunk passed over) are
// as quiet as wx's loads are: the picture is read all the same.
extern "C" void pngWarned(png_structp, png_const_charp) {}

// The RGBA row (wx's intermediate form) split into RGB and, once a pixel is
// not opaque, alpha (opaque up to there), as wx's reader splits it.
void splitRow(Decoding& d, const unsigned char* rgba, png_uint_32 y)
{
    const size_t w = d.width;
    unsigned char* rgb = d.rgb + static_cast<size_t>(y) * w * 3;
    unsigned char* alpha = d.alpha ? d.alpha + static_cast<size_t>(y) * w : nullptr;
    for (size_t x = 0; x < w; ++x, rgba += 4, rgb += 3) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        if (!alpha && rgba[3] != 0xff) {
            d.alpha = static_cast<unsigned char*>(std::malloc(w * d.height));
            if (!d.alpha) png_error(d.png, "out of memory");
            const size_t before = static_cast<size_t>(y) * w + x;
            std::memset(d.alpha, 0xff, before);
            alpha = d.alpha + before;
        }
        if (alpha) *alpha++ = rgba[3];
    }
}

bool decode(Decoding& d)
{
    if (setjmp(d.jump)) return false;
    d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &d, pngFailed, pngWarned, nullptr,
                                     boundedAlloc, boundedFree);
    if (!d.png) {
        std::snprintf(d.reason, sizeof d.reason, "out of memory");
        return false;
    }
    d.info = png_create_info_struct(d.png);
    if (!d.info) png_error(d.png, "out of memory");
    // Text is of no use to a picture (wx keeps a description nothing
    // reads): libpng passes over it unread, whatever size it claims. It
    // would otherwise refuse a whole file for a comment over the chunk
    // bound (its tEXt reader does not skip a chunk it has no room for).
    static const png_byte kText[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
    png_set_user_limits(d.png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(d.png, kMaxChunkBytes);
    png_set_chunk_cache_max(d.png, kMaxKeptChunks);
    png_init_io(d.png, d.file);

    png_read_info(d.png, d.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &d.width, &d.height, &depth, &colour, &interlace, nullptr, nullptr);
    if (static_cast<std::uint64_t>(d.width) * d.height > static_cast<std::uint64_t>(kMaxPicturePixels))
        png_error(d.png, "larger than the pictures read");
    // wx's transformations, in its order.
    png_set_expand(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_strip_16(d.png);
    png_set_packing(d.png);
    const bool withAlpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const size_t w = d.width, h = d.height;
    if (png_get_rowbytes(d.png, d.info) != w * (withAlpha ? 4 : 3)) png_error(d.png, "unexpected row form");

    d.rgb = static_cast<unsigned char*>(std::malloc(w * h * 3));
    if (!d.rgb) png_error(d.png, "out of memory");
    const size_t rgbaRows = withAlpha ? (passes > 1 ? h : 1) : 0;
    if (rgbaRows) {
        d.rgba = static_cast<unsigned char*>(std::malloc(w * 4 * rgbaRows));
        if (!d.rgba) png_error(d.png, "out of memory");
    }
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < d.height; ++y) {
            if (!withAlpha) {
                png_read_row(d.png, d.rgb + y * w * 3, nullptr);
                continue;
            }
            unsigned char* row = d.rgba + (rgbaRows > 1 ? y * w * 4 : 0);
            png_read_row(d.png, row, nullptr);
            if (rgbaRows == 1) splitRow(d, row, y);
        }
    if (rgbaRows > 1)
        for (png_uint_32 y = 0; y < d.height; ++y) splitRow(d, d.rgba + y * w * 4, y);
    // The chunks after the image are read as wx reads them: a file it
    // refuses there is refused here too.
    png_read_end(d.png, d.info);
    return true;
}

}  // namespace

bool readPngPicture(const std::string& file, wxImage& picture, std::string& reason)
{
    Decoding d{};
    d.file = wxFopen(wxString::FromUTF8(file.c_str()), "rb");
    if (!d.file) {
        reason = "cannot be opened";
        return false;
    }
    const bool decoded = decode(d);
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    std::fclose(d.file);
    std::free(d.rgba);
    if (!decoded) {
        std::free(d.rgb);
        std::free(d.alpha);
        reason = d.reason;
        return false;
    }
    wxImage read(static_cast<int>(d.width), static_cast<int>(d.height), d.rgb, false);  // adopts the bytes
    if (d.alpha) read.SetAlpha(d.alpha, false);
    picture = read;
    return true;
}

bool readPngPicture(const std::string& file, wxImage& picture)
{
    std::string reason;
    return readPngPicture(file, picture, reason);
}

}  // namespace inkwave
