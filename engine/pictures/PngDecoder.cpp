// PNG pictures through libpng, within bounds its own reader does not keep
// (chunks claiming gigabytes), or through the fast reader of plain files.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/PngDecoder.h"
#include "engine/pictures/PlainPng.h"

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
    const unsigned char* data;
    size_t size, at;
    png_structp png;
    png_infop info;
    png_uint_32 width, height;
    DecodedPicture* picture;  // allocated once the header is read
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

// Warnings (a bad checksum on an ancillary chunk, a chunk passed over) do
// not stop the picture.
extern "C" void pngWarned(png_structp, png_const_charp) {}

extern "C" void readBytes(png_structp png, png_bytep out, size_t n)
{
    Decoding* d = static_cast<Decoding*>(png_get_io_ptr(png));
    if (n > d->size - d->at) png_error(png, "file cut short");
    std::memcpy(out, d->data + d->at, n);
    d->at += n;
}

// Outside the decoding function, whose frame must hold no object with a
// destructor.
bool allocate(Decoding& d, int channels)
{
    std::string reason;
    if (allocatePicture(*d.picture, d.width, d.height, channels, reason)) return true;
    std::snprintf(d.reason, sizeof d.reason, "%s", reason.c_str());
    return false;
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
    // Text is of no use to a picture: libpng passes over it unread, whatever
    // size it claims. It would otherwise refuse a whole file for a comment
    // over the chunk bound (its tEXt reader does not skip a chunk it has no
    // room for).
    static const png_byte kText[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
    png_set_user_limits(d.png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(d.png, kMaxChunkBytes);
    png_set_chunk_cache_max(d.png, kMaxKeptChunks);
    png_set_read_fn(d.png, &d, readBytes);

    png_read_info(d.png, d.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &d.width, &d.height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!pictureSizeAllowed(d.width, d.height)) png_error(d.png, "larger than the pictures read");
    // Every form to 8-bit RGB, with alpha where the file has any; 16-bit
    // samples to their high byte, no gamma applied.
    png_set_expand(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_strip_16(d.png);
    png_set_packing(d.png);
    const bool withAlpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const int channels = withAlpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(d.width) * channels;
    if (png_get_rowbytes(d.png, d.info) != rowBytes) png_error(d.png, "unexpected row form");
    if (!allocate(d, channels)) std::longjmp(d.jump, 1);
    // Straight into the picture's rows, the passes of an interlaced file too.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < d.height; ++y) png_read_row(d.png, d.picture->row(static_cast<int>(y)), nullptr);
    // The chunks after the image: a file libpng refuses there is refused.
    png_read_end(d.png, d.info);
    return true;
}

}  // namespace

bool decodePngWithLibpng(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    DecodedPicture picture;
    Decoding d{};
    d.data = data;
    d.size = size;
    d.picture = &picture;
    const bool decoded = decode(d);
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    if (!decoded) {
        reason = d.reason;
        return false;
    }
    dropOpaqueAlpha(picture);
    out = std::move(picture);
    return true;
}

bool decodePng(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    return readPlainPng(data, size, out) || decodePngWithLibpng(data, size, out, reason);
}

}  // namespace inkwave
