// GIF files for the tests: valid ones written by giflib's encoder from a
// description (screen, colour maps, frames of palette indices), and the
// pieces of hand-made ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>

namespace inkwave {
namespace gif_files {

struct Rgb {
    unsigned char r, g, b;
};

// A graphic control block: the transparent index is used only with the flag
// set, but written either way.
struct Control {
    bool transparentFlag = false;
    int index = 0;
};

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Rgb> localMap;            // none when empty; a power of two entries
    std::vector<unsigned char> indices;   // width x height, top row first
    std::vector<Control> controls;        // written before the frame, in order
    bool interlace = false;
    std::vector<int> rowOrder;            // of an interlaced frame: the rows in the order written
};

struct File {
    int screenWidth = 0, screenHeight = 0;
    std::vector<Rgb> globalMap;  // none when empty; a power of two entries
    std::vector<Frame> frames;
};

inline int appendBytes(GifFileType* gif, const GifByteType* bytes, int n)
{
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

// giflib's map object of `colours` (owned by the caller), or null for none.
inline ColorMapObject* makeMap(const std::vector<Rgb>& colours)
{
    if (colours.empty()) return nullptr;
    std::vector<GifColorType> entries;
    for (const Rgb& c : colours) entries.push_back(GifColorType{c.r, c.g, c.b});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    if (!map) ADD_FAILURE() << "a colour map of " << colours.size() << " entries (not a power of two?)";
    return map;
}

// The file giflib writes for `file`; empty (and a test failure) when giflib
// refuses it.
inline std::vector<unsigned char> writeGif(const File& file)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif) {
        ADD_FAILURE() << "EGifOpen: " << error;
        return {};
    }
    EGifSetGifVersion(gif, true);
    bool ok = true;
    ColorMapObject* global = makeMap(file.globalMap);
    ok = EGifPutScreenDesc(gif, file.screenWidth, file.screenHeight, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    for (const Frame& frame : file.frames) {
        for (const Control& control : frame.controls) {
            const GifByteType block[4] = {static_cast<GifByteType>(control.transparentFlag ? 1 : 0), 0, 0,
                                          static_cast<GifByteType>(control.index)};
            ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
        }
        ColorMapObject* local = makeMap(frame.localMap);
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace, local) ==
                       GIF_OK;
        GifFreeMapObject(local);
        if (frame.indices.size() != static_cast<size_t>(frame.width) * frame.height ||
            (frame.interlace && frame.rowOrder.size() != static_cast<size_t>(frame.height))) {
            ADD_FAILURE() << "frame indices or row order of the wrong size";
            ok = false;
        }
        for (int i = 0; ok && i < frame.height; ++i) {
            const int y = frame.interlace ? frame.rowOrder[i] : i;
            std::vector<GifPixelType> row(frame.indices.begin() + static_cast<size_t>(y) * frame.width,
                                          frame.indices.begin() + static_cast<size_t>(y + 1) * frame.width);
            ok = EGifPutLine(gif, row.data(), frame.width) == GIF_OK;
        }
    }
    if (!ok) ADD_FAILURE() << "giflib refused to write the file: " << gif->Error;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        ADD_FAILURE() << "EGifCloseFile: " << error;
        ok = false;
    }
    return ok ? bytes : std::vector<unsigned char>{};
}

// Where the blocks after the screen descriptor and its colour map begin.
inline size_t blocksStart(const std::vector<unsigned char>& gif)
{
    const unsigned flags = gif.at(10);
    return 13 + (flags & 0x80 ? size_t(3) << ((flags & 7) + 1) : 0);
}

inline void putLe16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// A hand-made header and screen descriptor, with a global map of
// `mapEntries` grey entries (0 for none; else a power of two from 2 to 256).
inline std::vector<unsigned char> screen(unsigned width, unsigned height, unsigned mapEntries)
{
    std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
    putLe16(out, width);
    putLe16(out, height);
    unsigned bits = 0;
    while (mapEntries > (2u << bits)) ++bits;
    out.push_back(static_cast<unsigned char>(mapEntries ? 0x80 | 0x70 | bits : 0x70));
    out.push_back(0);
    out.push_back(0);
    for (unsigned i = 0; i < mapEntries; ++i)
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<unsigned char>(i));
    return out;
}

// A hand-made image descriptor, `flags` as written (0x80 a local map, 0x40
// interlaced, low 3 bits the map's size).
inline void putDescriptor(std::vector<unsigned char>& out, unsigned left, unsigned top, unsigned width,
                          unsigned height, unsigned flags = 0)
{
    out.push_back(',');
    putLe16(out, left);
    putLe16(out, top);
    putLe16(out, width);
    putLe16(out, height);
    out.push_back(static_cast<unsigned char>(flags));
}

// One pixel of index 0 at code size 2: clear (4), 0, end (5), in 3-bit codes.
inline void putOnePixelData(std::vector<unsigned char>& out)
{
    const unsigned char data[] = {2, 2, 0x44, 0x01, 0};
    out.insert(out.end(), data, data + sizeof data);
}

// An LZW code as written: its value and its width in bits.
struct Code {
    unsigned value, width;
};

// LZW data written by hand: the minimum code size, then the codes packed
// least significant bit first, in sub-blocks of up to 255 bytes, closed by
// an empty one.
inline void putLzwData(std::vector<unsigned char>& out, unsigned codeSize, const std::vector<Code>& codes)
{
    std::vector<unsigned char> packed;
    std::uint32_t bits = 0;
    unsigned count = 0;
    for (const Code& code : codes) {
        bits |= code.value << count;
        for (count += code.width; count >= 8; count -= 8, bits >>= 8)
            packed.push_back(static_cast<unsigned char>(bits));
    }
    if (count > 0) packed.push_back(static_cast<unsigned char>(bits));
    out.push_back(static_cast<unsigned char>(codeSize));
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

}  // namespace gif_files
}  // namespace inkwave
