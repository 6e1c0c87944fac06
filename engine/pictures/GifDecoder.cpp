// GIF through giflib's record-by-record reading: the first frame only, on
// its logical screen. DGifSlurp is not used: it would decode every frame of
// an animation to show the first.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <gif_lib.h>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

// The file in memory, handed to giflib a read at a time, never past its end.
struct Source {
    const unsigned char* data;
    size_t size;
    size_t at;
};

extern "C" int readGifBytes(GifFileType* gif, GifByteType* into, int wanted)
{
    Source* source = static_cast<Source*>(gif->UserData);
    if (wanted <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(wanted), source->size - source->at);
    if (n == 0) return 0;  // an empty file may come as a null pointer
    std::memcpy(into, source->data + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib's failure in a few words. A read that came up short has taken the
// file to its end; giflib does not always set an error code for it.
std::string failure(int error, const Source& source)
{
    if (source.at == source.size) return "cut short";
    switch (error) {
    case D_GIF_ERR_NOT_GIF_FILE: return "not a GIF file";
    case D_GIF_ERR_READ_FAILED: return "cut short";
    case D_GIF_ERR_WRONG_RECORD: return "unknown block before the picture";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "out of memory";
    case D_GIF_ERR_IMAGE_DEFECT: return "damaged picture data";
    case D_GIF_ERR_EOF_TOO_SOON: return "picture data ends before its last pixel";
    case D_GIF_ERR_DATA_TOO_BIG: return "more pixels than the frame holds";
    default: {
        const char* text = GifErrorString(error);
        return text ? text : "giflib failed";
    }
    }
}

// The LZW code size byte that follows the image descriptor at `at` (just
// past its ','), or -1 when the file ends first. giflib reads a record no
// further than it needs, so `at` is where the source stands after
// DGifGetRecordType answers an image.
int lzwCodeSize(const Source& source, size_t at)
{
    const ByteView bytes(source.data, source.size);
    unsigned flags = 0, codeSize = 0;
    if (!bytes.u8(at + 8, flags)) return -1;
    const size_t localMap = flags & 0x80 ? size_t(3) << ((flags & 7) + 1) : 0;
    if (!bytes.u8(at + 9 + localMap, codeSize)) return -1;
    return static_cast<int>(codeSize);
}

// Opens the file and reads it up to the first frame's pixel data: the
// screen checked against the bound, the extensions before the frame passed
// over (the last graphic control block's transparent index kept), the
// frame's descriptor read.
bool openFirstFrame(Source& source, GifHandle& gif, int& transparent, std::string& reason)
{
    int error = 0;
    gif.reset(DGifOpen(&source, readGifBytes, &error));
    if (!gif) {
        reason = failure(error, source);
        return false;
    }
    // The canvas holds at least the screen: a screen out of the bound is
    // refused here, before anything of the frame is read.
    const long long screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    if (!pictureSizeAllowed(std::max(screenWidth, 1LL), std::max(screenHeight, 1LL))) {
        reason = "logical screen " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
                 " is larger than the pictures read";
        return false;
    }

    transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            reason = failure(gif->Error, source);
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type == TERMINATE_RECORD_TYPE) {
            reason = "no picture in it";
            return false;
        }
        if (type != EXTENSION_RECORD_TYPE) {
            reason = "unknown block before the picture";
            return false;
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
            reason = failure(gif->Error, source);
            return false;
        }
        // block[0] is the sub-block's length: flags, delay (2), index.
        if (code == GRAPHICS_EXT_FUNC_CODE) transparent = block && block[0] >= 4 && (block[1] & 1) ? block[4] : -1;
        // Each sub-block read moves on by its length byte at least.
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                reason = failure(gif->Error, source);
                return false;
            }
    }

    // giflib refuses a code size above 8 itself (calling it a failed read)
    // but takes 0 and 1, which no encoder writes; both are refused here
    // with the reason.
    const int codeSize = lzwCodeSize(source, source.at);
    if (codeSize >= 0 && (codeSize < 2 || codeSize > 8)) {
        reason = "LZW code size " + std::to_string(codeSize) + " outside 2 to 8";
        return false;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        reason = failure(gif->Error, source);
        return false;
    }
    if (gif->Image.Width <= 0 || gif->Image.Height <= 0) {
        reason = "first frame has no pixels";
        return false;
    }
    return true;
}

// Reads the frame's rows in the order the file holds them, handing each to
// `row` with its place in the frame. A frame cut short or with damaged data
// is refused whole, not shown up to the damage: giflib does not tell how
// much of the failing row it wrote. That takes in a frame whose pixels are
// all there but whose closing block is missing, as giflib reads to that
// block within the last row.
template <class RowTaker>
bool readRows(GifFileType* gif, const Source& source, GifPixelType* line, RowTaker row, std::string& reason)
{
    const GifImageDesc& frame = gif->Image;
    // Interlaced rows come every 8th from 0, every 8th from 4, every 4th
    // from 2, then every 2nd from 1.
    static const int kPassStart[4] = {0, 4, 2, 1}, kPassStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kPassStart[pass] : 0, step = frame.Interlace ? kPassStep[pass] : 1;
        for (int y = start; y < frame.Height; y += step) {
            if (DGifGetLine(gif, line, frame.Width) == GIF_ERROR) {
                reason = failure(gif->Error, source);
                return false;
            }
            row(y);
        }
    }
    return true;
}

}  // namespace

bool decodeGif(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    Source source{data, size, 0};
    GifHandle gif;
    int transparent = -1;
    if (!openFirstFrame(source, gif, transparent, reason)) return false;
    // A copy: the file is opened again below. Its map is read before that.
    const GifImageDesc frame = gif->Image;
    const ColorMapObject* firstMap = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!firstMap || !firstMap->Colors || firstMap->ColorCount <= 0) {
        reason = "no colour map";
        return false;
    }

    // The frame is placed on its screen, not stretched to it; a frame
    // reaching past the screen (or a screen of 0) widens the canvas to hold it.
    const long long width = std::max<long long>(gif->SWidth, static_cast<long long>(frame.Left) + frame.Width);
    const long long height = std::max<long long>(gif->SHeight, static_cast<long long>(frame.Top) + frame.Height);
    if (!checkPictureSize(width, height, reason)) return false;
    // frame.Width is at most the canvas's width, so within the bound.
    std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[frame.Width]);
    if (!line) {
        reason = "out of memory";
        return false;
    }

    // A few bytes may claim a frame (and a screen) of 64 megapixels. The
    // frame's data is decoded once into the line alone: each LZW code gives
    // at most 4096 pixels, so that work grows with the data there is, and
    // data that ends before the frame does is refused before a canvas of the
    // claimed size is allocated and cleared. Decoding costs little beside
    // writing the canvas.
    if (!readRows(gif.get(), source, line.get(), [](int) {}, reason)) return false;
    source = Source{data, size, 0};
    if (!openFirstFrame(source, gif, transparent, reason)) return false;

    // The RGBA of every index a byte can hold. An index past the map (a
    // map smaller than the code size allows) has no colour in the file:
    // it is opaque black, never a read past the map.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    unsigned char rgba[256][4] = {};
    const int colours = std::min(map->ColorCount, 256);
    for (int i = 0; i < 256; ++i) {
        if (i < colours) {
            rgba[i][0] = map->Colors[i].Red;
            rgba[i][1] = map->Colors[i].Green;
            rgba[i][2] = map->Colors[i].Blue;
        }
        rgba[i][3] = 0xff;
    }
    if (transparent >= 0) std::memset(rgba[transparent], 0, 4);

    // Transparent where the frame does not reach; the frame's rows write
    // every pixel inside it. Zeroed, a large screen around a small frame
    // costs no writing.
    if (!allocatePicture(out, width, height, 4, reason, true)) return false;
    const bool read = readRows(gif.get(), source, line.get(), [&](int y) {
        unsigned char* p = out.row(frame.Top + y) + static_cast<size_t>(frame.Left) * 4;
        for (int x = 0; x < frame.Width; ++x, p += 4) std::memcpy(p, rgba[line[x]], 4);
    }, reason);
    if (!read) {
        out = DecodedPicture();
        return false;
    }
    dropOpaqueAlpha(out);
    return true;
}

}  // namespace inkwave
