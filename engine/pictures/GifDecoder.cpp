// GIF: the first frame only, on its logical screen. giflib reads the file
// up to that frame (the screen, its colour map, the extensions before the
// frame); the frame's descriptor and its LZW data are read here, in one
// pass into the canvas. DGifSlurp is not used: it would decode every frame
// of an animation to show the first. giflib's own LZW reading is not used
// either: it refuses minimum code sizes above 8, which the format allows up
// to 11 (codes of up to 12 bits).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <gif_lib.h>

#include "engine/pictures/AddressSanitizer.h"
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
    default: {
        const char* text = GifErrorString(error);
        return text ? text : "giflib failed";
    }
    }
}

// Reads the file up to the first frame: the screen checked against the
// bound, the extensions before the frame passed over (the last graphic
// control block's transparent index kept). giflib reads a record no further
// than it needs, so the source then stands just past the frame's ','.
bool findFirstFrame(Source& source, GifHandle& gif, int& transparent, std::string& reason)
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
        if (type == IMAGE_DESC_RECORD_TYPE) return true;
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
}

// A colour table in the file: RGB triplets.
struct ColourTable {
    const unsigned char* rgb = nullptr;
    unsigned entries = 0;
};

// The table of the size `flags` gives (in its low 3 bits) at `tableAt`;
// false where the file ends within it.
bool readTable(const ByteView& bytes, unsigned flags, size_t tableAt, ColourTable& table)
{
    const unsigned entries = 2u << (flags & 7);
    if (!bytes.has(tableAt, size_t(3) * entries)) return false;
    table.rgb = bytes.data() + tableAt;
    table.entries = entries;
    return true;
}

// The first frame's descriptor and where its data begins.
struct FrameHeader {
    unsigned left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    ColourTable localTable;  // none when its rgb is null
    int codeSize = 0;
    size_t dataAt = 0;
};

// Reads the descriptor at `at` (just past its ','), its colour table and
// its LZW code size.
bool readFrameHeader(const ByteView& bytes, size_t at, FrameHeader& frame, std::string& reason)
{
    unsigned flags = 0, codeSize = 0;
    if (!bytes.le16(at, frame.left) || !bytes.le16(at + 2, frame.top) || !bytes.le16(at + 4, frame.width) ||
        !bytes.le16(at + 6, frame.height) || !bytes.u8(at + 8, flags)) {
        reason = "cut short";
        return false;
    }
    at += 9;
    if (flags & 0x80) {
        if (!readTable(bytes, flags, at, frame.localTable)) {
            reason = "cut short";
            return false;
        }
        at += size_t(3) * frame.localTable.entries;
    }
    if (!bytes.u8(at, codeSize)) {
        reason = "cut short";
        return false;
    }
    // Codes start a bit wider than the code size and grow to 12 bits. 0 and
    // 1 leave no room for the clear and end codes beside the pixels: no
    // encoder writes them.
    if (codeSize < 2 || codeSize > 11) {
        reason = "LZW code size " + std::to_string(codeSize) + " outside 2 to 11";
        return false;
    }
    if (frame.width == 0 || frame.height == 0) {
        reason = "first frame has no pixels";
        return false;
    }
    frame.interlaced = (flags & 0x40) != 0;
    frame.codeSize = static_cast<int>(codeSize);
    frame.dataAt = at + 1;
    return true;
}

constexpr unsigned kMaxCodes = 4096;  // codes of 12 bits at most

// The RGBA of each pixel value the code size allows (2 to 2048 values), in
// the canvas's byte order. A value past the table (a table smaller than the
// code size allows, or a value past 255) has no colour in the file: it is
// opaque black, never a read past the table. Without any table the values
// are greys from black to white over as many entries as the screen's table
// would have had (the bits the screen gives a pixel), as common decoders do.
void pixelColours(const ColourTable& table, unsigned screenFlags, int transparent, int codeSize, std::uint32_t* rgba)
{
    const unsigned values = 1u << codeSize;
    const unsigned greys = table.rgb ? 0 : 2u << (screenFlags & 7);
    for (unsigned i = 0; i < values; ++i) {
        unsigned char c[4] = {0, 0, 0, 0xff};
        if (i < table.entries) {
            std::memcpy(c, table.rgb + size_t(3) * i, 3);
        } else if (i < greys) {
            c[0] = c[1] = c[2] = static_cast<unsigned char>((255 * i + (greys - 1) / 2) / (greys - 1));
        }
        if (static_cast<int>(i) == transparent) std::memset(c, 0, 4);
        std::memcpy(&rgba[i], c, 4);
    }
}

// The frame's LZW data as codes, least significant bit first, across its
// sub-blocks (a length byte, then that many bytes; an empty one closes the
// data).
class CodeReader {
public:
    CodeReader(const ByteView& bytes, size_t at)
        : m_data(bytes.data()), m_size(bytes.size()), m_at(at), m_blockEnd(at)
    {
    }

    // The next code of `width` bits; false where the file or the data's
    // sub-blocks end first (fileEnded tells which).
    bool next(unsigned width, unsigned& code)
    {
        while (m_count < width) {
            if (m_at == m_blockEnd) {
                if (m_at >= m_size) return ended(true);
                const unsigned length = m_data[m_at++];
                if (length == 0) return ended(false);
                m_blockEnd = m_at + length;
            }
            if (m_at >= m_size) return ended(true);
            m_bits |= static_cast<std::uint32_t>(m_data[m_at++]) << m_count;
            m_count += 8;
        }
        code = m_bits & ((1u << width) - 1);
        m_bits >>= width;
        m_count -= width;
        return true;
    }
    bool fileEnded() const { return m_fileEnded; }

    // Past the rest of the data to its closing sub-block, once the frame has
    // its last pixel; false where the file ends first.
    bool skipToEnd() const
    {
        for (size_t at = m_blockEnd;;) {
            if (at >= m_size) return false;
            const unsigned length = m_data[at];
            at += 1 + length;
            if (length == 0) return true;
        }
    }

private:
    bool ended(bool file)
    {
        m_fileEnded = file;
        return false;
    }

    const unsigned char* m_data;
    size_t m_size, m_at, m_blockEnd;
    std::uint32_t m_bits = 0;
    unsigned m_count = 0;
    bool m_fileEnded = false;
};

// The frame's rows on the canvas in the order its data gives them:
// interlaced, every 8th from 0, every 8th from 4, every 4th from 2, then
// every 2nd from 1.
class FrameRows {
public:
    FrameRows(DecodedPicture& canvas, const FrameHeader& frame) : m_canvas(canvas), m_frame(frame) {}
    unsigned char* row() const { return m_canvas.row(static_cast<int>(m_frame.top + m_y)) + size_t(m_frame.left) * 4; }
    // On to the next row; false past the last.
    bool next()
    {
        static const unsigned kPassStart[4] = {0, 4, 2, 1}, kPassStep[4] = {8, 8, 4, 2};
        if (++m_done == m_frame.height) return false;
        if (!m_frame.interlaced) {
            ++m_y;
            return true;
        }
        // Rows are left, so a later pass holds one.
        for (m_y += kPassStep[m_pass]; m_y >= m_frame.height; m_y = kPassStart[m_pass]) ++m_pass;
        return true;
    }

private:
    DecodedPicture& m_canvas;
    const FrameHeader& m_frame;
    unsigned m_y = 0, m_pass = 0, m_done = 0;
};

// The string table: each code's pixels are its prefix code's and one more.
struct LzwTable {
    std::uint32_t colour[kMaxCodes];  // of the code's last pixel
    std::uint16_t prefix[kMaxCodes];
    std::uint16_t length[kMaxCodes];  // pixels, 1 for a pixel value
    std::uint16_t first[kMaxCodes];   // the pixel value it starts with
    std::uint32_t spill[kMaxCodes];   // the colours of a string that crosses a row's end
};

// Decodes the frame's data into its rows (kWrite), or only counts the
// pixels its codes give. Each code gives at most 4096 pixels, so the work
// and the rows written grow with the data there is, whatever size the frame
// claims. Data that ends before the frame's last pixel, or a code the table
// does not hold yet, refuses the frame whole; so does a file that ends
// before the data's closing block, though the frame has its pixels.
template <bool kWrite>
bool decodeFrame(const ByteView& bytes, const FrameHeader& frame, const std::uint32_t* rgba, LzwTable& table,
                 DecodedPicture& canvas, std::string& reason)
{
    const unsigned codeSize = static_cast<unsigned>(frame.codeSize), clear = 1u << codeSize, end = clear + 1;
    constexpr unsigned kNone = kMaxCodes;
    for (unsigned value = 0; value < clear; ++value) {
        table.colour[value] = rgba[value];
        table.length[value] = 1;
        table.first[value] = static_cast<std::uint16_t>(value);
    }
    CodeReader codes(bytes, frame.dataAt);
    // The frame's last pixel: what follows it is not read.
    const auto finish = [&] {
        if (codes.skipToEnd()) return true;
        reason = "cut short";
        return false;
    };
    FrameRows rows(canvas, frame);
    unsigned char* out = kWrite ? rows.row() : nullptr;
    unsigned left = frame.width;  // pixels of the row still to write
    size_t pixelsLeft = size_t(frame.width) * frame.height;
    unsigned width = codeSize + 1, next = clear + 2, previous = kNone;
    for (;;) {
        unsigned code = 0;
        if (!codes.next(width, code)) {
            reason = codes.fileEnded() ? "cut short" : "picture data ends before its last pixel";
            return false;
        }
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            previous = kNone;
            continue;
        }
        if (code == end) {
            reason = "picture data ends before its last pixel";
            return false;
        }
        // After a clear code a pixel value; else a code the table holds, or
        // the one it is about to hold (the previous string and its own first
        // pixel).
        if (previous == kNone ? code > clear : code > next) {
            reason = "damaged picture data";
            return false;
        }
        if (previous != kNone && next < kMaxCodes) {
            table.length[next] = static_cast<std::uint16_t>(table.length[previous] + 1);
            if (kWrite) {
                table.colour[next] = rgba[table.first[code < next ? code : previous]];
                table.prefix[next] = static_cast<std::uint16_t>(previous);
                table.first[next] = table.first[previous];
            }
            // A full table is kept as it is until a clear code.
            if (++next == 1u << width && width < 12) ++width;
        }
        previous = code;

        const unsigned length = table.length[code];
        if (!kWrite) {
            if (length >= pixelsLeft) return finish();
            pixelsLeft -= length;
            continue;
        }
        // The string is written from its last pixel back, along its prefixes.
        if (length < left) {
            out += size_t(length) * 4;
            left -= length;
            unsigned char* p = out;
            for (unsigned c = code, n = length; n > 0; --n, c = table.prefix[c]) {
                p -= 4;
                std::memcpy(p, &table.colour[c], 4);
            }
            continue;
        }
        // It fills the row and may go on into the next ones.
        std::uint32_t* spill = table.spill + length;
        for (unsigned c = code, n = length; n > 0; --n, c = table.prefix[c]) *--spill = table.colour[c];
        for (unsigned n = length;;) {
            const unsigned part = std::min(left, n);
            std::memcpy(out, spill, size_t(part) * 4);
            spill += part;
            n -= part;
            left -= part;
            out += size_t(part) * 4;
            if (left > 0) break;
            if (!rows.next()) return finish();
            out = rows.row();
            left = frame.width;
            if (n == 0) break;
        }
    }
}

}  // namespace

bool decodeGif(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    Source source{data, size, 0};
    GifHandle gif;
    int transparent = -1;
    if (!findFirstFrame(source, gif, transparent, reason)) return false;
    const ByteView bytes(data, size);
    FrameHeader frame;
    if (!readFrameHeader(bytes, source.at, frame, reason)) return false;

    // The frame's table, else the screen's (giflib has read it whole),
    // else none.
    unsigned screenFlags = 0;
    bytes.u8(10, screenFlags);
    ColourTable table = frame.localTable;
    if (!table.rgb && (screenFlags & 0x80)) readTable(bytes, screenFlags, 13, table);

    // The frame is placed on its screen, not stretched to it; a frame
    // reaching past the screen (or a screen of 0) widens the canvas to hold it.
    const long long width = std::max<long long>(gif->SWidth, static_cast<long long>(frame.left) + frame.width);
    const long long height = std::max<long long>(gif->SHeight, static_cast<long long>(frame.top) + frame.height);
    if (!checkPictureSize(width, height, reason)) return false;
    std::unique_ptr<LzwTable> lzw(new (std::nothrow) LzwTable);
    if (!lzw) {
        reason = "out of memory";
        return false;
    }
    std::uint32_t rgba[kMaxCodes / 2];
    pixelColours(table, screenFlags, transparent, frame.codeSize, rgba);

    // Under the address sanitizer, allocating a large canvas and freeing it
    // write its shadow whole (an eighth of it: 32 MB for the 64 megapixels a
    // few bytes can claim), each time. There a canvas of more than a
    // megapixel is allocated only once its frame's data is known to reach
    // the last pixel, counted first without writing a pixel.
    if (kAddressSanitizer && width * height > (1LL << 20) && !decodeFrame<false>(bytes, frame, rgba, *lzw, out, reason))
        return false;
    // Transparent where the frame does not reach; the frame's rows write
    // every pixel inside it. Zeroed, a large screen around a small frame
    // costs no writing, and a frame refused part way has written only the
    // rows its data reached.
    if (!allocatePicture(out, width, height, 4, reason, true)) return false;
    if (!decodeFrame<true>(bytes, frame, rgba, *lzw, out, reason)) {
        out = DecodedPicture();
        return false;
    }
    dropOpaqueAlpha(out);
    return true;
}

}  // namespace inkwave
