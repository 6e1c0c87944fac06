#pragma once
// TIFF files the tests make: with libtiff's own writer, in memory (strips or
// tiles, any depth, planar or packed, classic or BigTIFF, either byte
// order), and byte by byte for the hostile ones, whose directories no
// writer would make.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <tiffio.h>

// A namespace of its own: every format's test helpers link into one program.
namespace inkwave {
namespace tiff_files {

// What is written: samples a pixel (extra ones included) of `bits` each,
// given row by row, one value a sample.
struct TiffForm {
    std::uint32_t width = 1, height = 1;
    std::uint16_t samples = 3, bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::vector<std::uint16_t> extraSamples;  // their kinds (EXTRASAMPLE_...)
    std::uint16_t compression = COMPRESSION_NONE;
    int jpegQuality = 75;  // with JPEG compression (YCbCr photometric: from RGB samples, subsampled 2 x 2)
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t tileSide = 0;      // 0: strips
    std::uint32_t rowsPerStrip = 0;  // 0: libtiff's choice
    bool bigTiff = false;
    bool bigEndian = false;
    std::vector<std::uint16_t> colormap;  // palette: the reds, the greens, the blues
    std::vector<float> whitePoint;        // x and y, when written
};

// A growing file in memory for libtiff's writer.
struct MemoryOut {
    std::vector<unsigned char> bytes;
    toff_t at = 0;
};

extern "C" inline tmsize_t memoryOutRead(thandle_t h, void* buf, tmsize_t n)
{
    MemoryOut& m = *static_cast<MemoryOut*>(h);
    if (m.at >= m.bytes.size()) return 0;
    const size_t count = std::min<size_t>(static_cast<size_t>(n), m.bytes.size() - m.at);
    std::memcpy(buf, m.bytes.data() + m.at, count);
    m.at += count;
    return static_cast<tmsize_t>(count);
}

extern "C" inline tmsize_t memoryOutWrite(thandle_t h, void* buf, tmsize_t n)
{
    MemoryOut& m = *static_cast<MemoryOut*>(h);
    if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
    std::memcpy(m.bytes.data() + m.at, buf, static_cast<size_t>(n));
    m.at += n;
    return n;
}

extern "C" inline toff_t memoryOutSeek(thandle_t h, toff_t off, int whence)
{
    MemoryOut& m = *static_cast<MemoryOut*>(h);
    if (whence == SEEK_SET) m.at = off;
    if (whence == SEEK_CUR) m.at += off;
    if (whence == SEEK_END) m.at = m.bytes.size() + off;
    return m.at;
}

extern "C" inline int memoryOutClose(thandle_t) { return 0; }
extern "C" inline toff_t memoryOutSize(thandle_t h) { return static_cast<MemoryOut*>(h)->bytes.size(); }
extern "C" inline int memoryOutMap(thandle_t, void**, toff_t*) { return 0; }
extern "C" inline void memoryOutUnmap(thandle_t, void*, toff_t) {}

// Packs the samples of rows [y0, y0 + rows) and columns [x0, x0 + cols) of
// plane `plane` (every sample with -1) as a strip or tile holds them,
// `padCols` columns a row: bits other than 8, 16 and 32 packed high bit
// first, 16 and 32 in the machine's order (libtiff writes its own order).
inline std::vector<unsigned char> pack(const TiffForm& f, const std::vector<std::uint32_t>& values, std::uint32_t x0,
                                       std::uint32_t y0, std::uint32_t cols, std::uint32_t rows,
                                       std::uint32_t padCols, int plane)
{
    const unsigned perPixel = plane < 0 ? f.samples : 1;
    std::vector<unsigned char> out;
    for (std::uint32_t y = y0; y < y0 + rows; ++y) {
        unsigned acc = 0, held = 0;
        for (std::uint32_t x = x0; x < x0 + padCols; ++x)
            for (unsigned s = 0; s < perPixel; ++s) {
                const unsigned sample = plane < 0 ? s : static_cast<unsigned>(plane);
                // Past the picture (in a tile cut by its edge), its last column and row again, as
                // encoders fill tiles: zeros would bleed into the edge's subsampled chroma.
                const std::uint32_t at = std::min({x, x0 + cols - 1, f.width - 1}), row = std::min(y, f.height - 1);
                const std::uint32_t v = values[(static_cast<size_t>(row) * f.width + at) * f.samples + sample];
                if (f.bits == 32) {
                    unsigned char b[4];
                    std::memcpy(b, &v, 4);
                    out.insert(out.end(), b, b + 4);
                } else if (f.bits == 16) {
                    const std::uint16_t v16 = static_cast<std::uint16_t>(v);
                    unsigned char b[2];
                    std::memcpy(b, &v16, 2);
                    out.insert(out.end(), b, b + 2);
                } else if (f.bits == 8) {
                    out.push_back(static_cast<unsigned char>(v));
                } else {
                    acc = acc << f.bits | v;
                    held += f.bits;
                    for (; held >= 8; held -= 8) out.push_back(static_cast<unsigned char>(acc >> (held - 8)));
                    acc &= (1u << held) - 1;
                }
            }
        if (held) out.push_back(static_cast<unsigned char>(acc << (8 - held)));
    }
    return out;
}

// The file libtiff writes of those samples; empty if libtiff refused.
inline std::vector<unsigned char> writeTiff(const TiffForm& f, const std::vector<std::uint32_t>& values)
{
    MemoryOut file;
    std::string mode = "w";
    mode += f.bigEndian ? "b" : "l";
    if (f.bigTiff) mode += "8";
    TIFF* tif = TIFFClientOpen("test", mode.c_str(), &file, memoryOutRead, memoryOutWrite, memoryOutSeek,
                               memoryOutClose, memoryOutSize, memoryOutMap, memoryOutUnmap);
    if (!tif) return {};
    bool ok = true;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    if (f.compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, f.jpegQuality);
        if (f.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, f.orientation);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, f.planar);
    if (!f.extraSamples.empty())
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(f.extraSamples.size()),
                     f.extraSamples.data());
    if (!f.whitePoint.empty()) TIFFSetField(tif, TIFFTAG_WHITEPOINT, f.whitePoint.data());
    if (!f.colormap.empty()) {
        const size_t n = f.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, f.colormap.data(), f.colormap.data() + n, f.colormap.data() + 2 * n);
    }
    const int planes = f.planar == PLANARCONFIG_SEPARATE ? f.samples : 1;
    if (f.tileSide) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, f.tileSide);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, f.tileSide);
        for (int p = 0; p < planes && ok; ++p)
            for (std::uint32_t y = 0; y < f.height && ok; y += f.tileSide)
                for (std::uint32_t x = 0; x < f.width && ok; x += f.tileSide) {
                    std::vector<unsigned char> tile =
                        pack(f, values, x, y, f.tileSide, f.tileSide, f.tileSide, planes > 1 ? p : -1);
                    ok = TIFFWriteTile(tif, tile.data(), x, y, 0, static_cast<std::uint16_t>(p)) >= 0;
                }
    } else {
        const std::uint32_t rows = f.rowsPerStrip ? f.rowsPerStrip : TIFFDefaultStripSize(tif, 0);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        for (int p = 0; p < planes && ok; ++p)
            for (std::uint32_t y = 0; y < f.height && ok; y += rows) {
                const std::uint32_t n = std::min(rows, f.height - y);
                std::vector<unsigned char> strip = pack(f, values, 0, y, f.width, n, f.width, planes > 1 ? p : -1);
                const std::uint32_t index = TIFFComputeStrip(tif, y, static_cast<std::uint16_t>(p));
                ok = TIFFWriteEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
            }
    }
    ok = TIFFWriteDirectory(tif) && ok;
    TIFFClose(tif);
    if (!ok) return {};
    return file.bytes;
}

// Bytes of a hand-made file, little-endian.
struct Bytes {
    std::vector<unsigned char> b;

    Bytes& u8(unsigned v)
    {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& le16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Bytes& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Bytes& le64(std::uint64_t v)
    {
        return le32(static_cast<std::uint32_t>(v)).le32(static_cast<std::uint32_t>(v >> 32));
    }
    Bytes& zeros(size_t n)
    {
        b.resize(b.size() + n);
        return *this;
    }
    size_t size() const { return b.size(); }
};

// A directory entry whose value fits in its offset field (SHORT or LONG,
// count 1), or points to `value` as an offset for longer ones.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::uint64_t value;
};

constexpr std::uint16_t kShort = 3, kLong = 4, kLong8 = 16;

// A classic directory at the end of `out`, whose next-directory offset is
// `next`.
inline void classicDirectory(Bytes& out, const std::vector<Entry>& entries, std::uint32_t next = 0)
{
    out.le16(static_cast<unsigned>(entries.size()));
    for (const Entry& e : entries) {
        out.le16(e.tag).le16(e.type).le32(e.count);
        if (e.type == kShort && e.count == 1)
            out.le16(static_cast<unsigned>(e.value)).le16(0);
        else
            out.le32(static_cast<std::uint32_t>(e.value));
    }
    out.le32(next);
}

// A BigTIFF directory at the end of `out`.
inline void bigDirectory(Bytes& out, const std::vector<Entry>& entries, std::uint64_t next = 0)
{
    out.le64(entries.size());
    for (const Entry& e : entries) {
        out.le16(e.tag).le16(e.type).le64(e.count);
        if (e.type == kShort && e.count == 1)
            out.le16(static_cast<unsigned>(e.value)).le16(0).le32(0);
        else if (e.type == kLong && e.count == 1)
            out.le32(static_cast<std::uint32_t>(e.value)).le32(0);
        else
            out.le64(e.value);
    }
    out.le64(next);
}

// The entries of an 8-bit grey picture in one uncompressed strip at
// `stripAt` of `stripBytes` bytes.
inline std::vector<Entry> greyEntries(std::uint32_t width, std::uint32_t height, std::uint32_t stripAt,
                                      std::uint32_t stripBytes)
{
    return {{TIFFTAG_IMAGEWIDTH, kLong, 1, width},
            {TIFFTAG_IMAGELENGTH, kLong, 1, height},
            {TIFFTAG_BITSPERSAMPLE, kShort, 1, 8},
            {TIFFTAG_COMPRESSION, kShort, 1, COMPRESSION_NONE},
            {TIFFTAG_PHOTOMETRIC, kShort, 1, PHOTOMETRIC_MINISBLACK},
            {TIFFTAG_STRIPOFFSETS, kLong, 1, stripAt},
            {TIFFTAG_SAMPLESPERPIXEL, kShort, 1, 1},
            {TIFFTAG_ROWSPERSTRIP, kLong, 1, height},
            {TIFFTAG_STRIPBYTECOUNTS, kLong, 1, stripBytes}};
}

}  // namespace tiff_files
}  // namespace inkwave
