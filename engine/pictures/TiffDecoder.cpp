// TIFF files (classic and BigTIFF) through libtiff's RGBA reading, from
// memory: the first directory only. libtiff decodes straight into the
// picture's pixels (its 32-bit raster is our RGBA picture), so a picture
// takes its own size plus a strip or tile of libtiff's.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <tiffio.h>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

// The largest block libtiff may allocate: a strip or tile of a file of the
// largest picture (16-bit RGBA in a single strip takes 512 MB), and the
// directory's arrays, whose sizes files claim.
constexpr tmsize_t kMaxLibtiffBlock = tmsize_t(512) << 20;

// The file, read and mapped in place: libtiff reads a strip's bytes from
// the mapping without copying them, and never writes to it when reading.
struct MemoryFile {
    const unsigned char* data;
    toff_t size;
    toff_t at;
};

extern "C" tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t bytes)
{
    MemoryFile& file = *static_cast<MemoryFile*>(handle);
    if (bytes <= 0 || file.at >= file.size) return 0;
    const toff_t count = std::min<toff_t>(file.size - file.at, static_cast<toff_t>(bytes));
    std::memcpy(buffer, file.data + file.at, static_cast<size_t>(count));
    file.at += count;
    return static_cast<tmsize_t>(count);
}

extern "C" tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return -1; }

extern "C" toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile& file = *static_cast<MemoryFile*>(handle);
    constexpr toff_t kFailed = static_cast<toff_t>(-1);
    // Offsets past the end are allowed (reads there give nothing); positions
    // before the start and beyond any file are not.
    constexpr std::int64_t kFar = INT64_MAX / 2;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(file.at);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(file.size);
    else if (whence != SEEK_SET)
        return kFailed;
    const std::int64_t delta = static_cast<std::int64_t>(offset);
    if (whence == SEEK_SET ? offset > static_cast<toff_t>(kFar) : delta < -base || delta > kFar) return kFailed;
    file.at = static_cast<toff_t>(base + delta);
    return file.at;
}

extern "C" int tiffClose(thandle_t) { return 0; }

extern "C" toff_t tiffSize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

extern "C" int tiffMap(thandle_t handle, void** base, toff_t* size)
{
    MemoryFile& file = *static_cast<MemoryFile*>(handle);
    *base = const_cast<unsigned char*>(file.data);
    *size = file.size;
    return 1;
}

extern "C" void tiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's last error is kept as the reason (it reports some things it
// passes over, an unknown tag, as errors too, before the one it stops at);
// nothing is printed.
struct TiffMessages {
    char last[200];
};

extern "C" int tiffError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    TiffMessages& messages = *static_cast<TiffMessages*>(user);
    std::vsnprintf(messages.last, sizeof messages.last, format, args);
    return 1;
}

extern "C" int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Back from premultiplied alpha, rounded.
void unpremultiply(unsigned char* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgba[c] = a ? static_cast<unsigned char>(std::min(255u, (rgba[c] * 255u + a / 2) / a)) : 0;
    }
}

// Sample layouts libtiff's RGBA reading lacks or reads wrong are read here,
// through its strip and tile reading, by put routines of our own: grey of 8
// to 32 bits (it reads 16-bit grey by its high byte, drops grey alpha and
// skips too few bytes after the rows of a tile cut by the picture's right
// edge), RGB and CMYK of 12 and 32 bits and CMYK of 16, 16-bit colour with
// associated alpha (made straight before the reduction to 8 bits, which
// keeps the colour of nearly clear pixels), and CIELab with its own white
// adapted to sRGB's (libtiff takes D50 without adaptation), alpha too.
enum class Colour { grey, whiteIsZero, rgb, cmyk, lab };

// Where the sRGB encoding of a linear value is looked up: fine enough that
// the steps stay well under a level even where the curve is steepest.
constexpr int kEncodeSteps = 16384;

struct OwnLayout {
    Colour colour = Colour::grey;
    unsigned colours = 1;  // colour samples a pixel, before the alpha
    unsigned bits = 8;     // 8, 12, 16 or 32 a sample
    unsigned samples = 1;  // a pixel as stored (packed), extra ones included
    bool alpha = false;    // the first extra sample is alpha...
    bool associated = false;  // ...premultiplied
    double white[3] = {};  // CIELab: the reference white's X, Y (1) and Z
    double toRgb[3][3] = {};  // CIELab: XYZ under that white to linear sRGB
    unsigned char encode[kEncodeSteps + 1] = {};  // CIELab: sRGB of linear values
};

// libtiff calls the put routines with its own image: ours holds it first.
struct OwnImage {
    TIFFRGBAImage image;
    const OwnLayout* layout;
};

const OwnLayout& layoutOf(TIFFRGBAImage* image) { return *reinterpret_cast<OwnImage*>(image)->layout; }

// Sample `index` of a row: 12-bit ones two in three bytes, high bits first;
// libtiff has put 16- and 32-bit ones in the machine's order.
template <unsigned Bits>
std::uint32_t sampleAt(const unsigned char* row, size_t index)
{
    if (Bits == 8) return row[index];
    if (Bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, row + index * 2, 2);
        return v;
    }
    if (Bits == 32) {
        std::uint32_t v;
        std::memcpy(&v, row + index * 4, 4);
        return v;
    }
    const size_t bit = index * 12;
    const unsigned char* at = row + bit / 8;
    return bit % 8 ? (at[0] & 15u) << 8 | at[1] : std::uint32_t(at[0]) << 4 | at[1] >> 4;
}

// v of `whole` as a byte, rounded, at most 255.
unsigned toByte(std::uint64_t v, std::uint64_t whole)
{
    return static_cast<unsigned>(std::min<std::uint64_t>(255, (v * 255 + whole / 2) / whole));
}

unsigned toByte(double v) { return static_cast<unsigned>(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); }

// CIELab to sRGB: XYZ relative to the layout's white, then the layout's
// matrix to linear sRGB, the sRGB curve.
void labToRgb(const OwnLayout& l, double lightness, double a, double b, unsigned* rgb)
{
    const double fy = (lightness + 16) / 116, f[3] = {fy + a / 500, fy, fy - b / 200};
    double xyz[3];
    for (int i = 0; i < 3; ++i) {
        constexpr double kEdge = 6.0 / 29;
        xyz[i] = l.white[i] * (f[i] > kEdge ? f[i] * f[i] * f[i] : 3 * kEdge * kEdge * (f[i] - 4.0 / 29));
    }
    for (int c = 0; c < 3; ++c) {
        const double linear = l.toRgb[c][0] * xyz[0] + l.toRgb[c][1] * xyz[1] + l.toRgb[c][2] * xyz[2];
        rgb[c] = l.encode[std::lround(std::min(1.0, std::max(0.0, linear)) * kEncodeSteps)];
    }
}

// The matrix from XYZ under `white` to linear sRGB: the sRGB primaries'
// matrix (IEC 61966-2-1, D65) after a Bradford adaptation of `white` to D65,
// so that the file's white shows white as colour-managed viewers show it
// (with D65 named or none the adaptation is the identity).
void setLabToRgb(OwnLayout& l)
{
    static const double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    static const double kFromBradford[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                               {0.4323053, 0.5183603, 0.0492912},
                                               {-0.0085287, 0.0400428, 0.9684867}};
    static const double kToRgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                        {-0.9692660, 1.8760108, 0.0415560},
                                        {0.0556434, -0.2040259, 1.0572252}};
    const double d65[3] = {0.3127 / 0.3290, 1, (1 - 0.3127 - 0.3290) / 0.3290};
    double gain[3];
    for (int i = 0; i < 3; ++i) {
        double from = 0, to = 0;
        for (int j = 0; j < 3; ++j) {
            from += kBradford[i][j] * l.white[j];
            to += kBradford[i][j] * d65[j];
        }
        gain[i] = to / from;
    }
    double adapt[3][3];  // kFromBradford * diag(gain) * kBradford
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            adapt[i][j] = 0;
            for (int k = 0; k < 3; ++k) adapt[i][j] += kFromBradford[i][k] * gain[k] * kBradford[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            l.toRgb[i][j] = 0;
            for (int k = 0; k < 3; ++k) l.toRgb[i][j] += kToRgb[i][k] * adapt[k][j];
        }
}

// One pixel of the layout's samples (colours, then alpha) as libtiff's
// raster holds it: R in the low byte, straight alpha in the high one.
template <unsigned Bits>
std::uint32_t ownPixel(const OwnLayout& l, const std::uint32_t* s)
{
    constexpr std::uint64_t kMax = (std::uint64_t(1) << Bits) - 1;
    const std::uint64_t alpha = l.alpha ? s[l.colours] : kMax;
    if (l.associated && alpha == 0) return 0;  // clear, of no colour
    auto straightByte = [](std::uint64_t v) { return static_cast<unsigned>((v * 255 + kMax / 2) / kMax); };
    // A colour sample as a byte and as a fraction, straight.
    auto byteOf = [&](std::uint64_t v) { return l.associated ? toByte(v, alpha) : straightByte(v); };
    auto fraction = [&](double v) { return v / static_cast<double>(l.associated ? alpha : kMax); };
    unsigned rgb[3] = {};
    switch (l.colour) {
    case Colour::grey:
    case Colour::whiteIsZero:
        rgb[0] = rgb[1] = rgb[2] = byteOf(l.colour == Colour::grey ? s[0] : kMax - s[0]);
        break;
    case Colour::rgb:
        for (int c = 0; c < 3; ++c) rgb[c] = byteOf(s[c]);
        break;
    case Colour::cmyk: {
        // As libtiff reads 8-bit CMYK: no ink is white, the black over each.
        const double black = std::min(1.0, fraction(s[3]));
        for (int c = 0; c < 3; ++c) rgb[c] = toByte((1 - std::min(1.0, fraction(s[c]))) * (1 - black));
        break;
    }
    case Colour::lab: {
        // L from 0 to 100 over the samples' range; a and b signed, in units
        // of 1 (8 bits) or 1/256 (16 bits).
        const double unit = l.bits == 8 ? 1 : 256;
        auto signedOf = [&](std::uint32_t v) {
            return l.bits == 8 ? double(static_cast<std::int8_t>(v)) : double(static_cast<std::int16_t>(v));
        };
        const double scale = l.associated ? static_cast<double>(kMax) / alpha : 1;
        labToRgb(l, fraction(s[0]) * 100, signedOf(s[1]) / unit * scale, signedOf(s[2]) / unit * scale, rgb);
        break;
    }
    }
    return rgb[0] | rgb[1] << 8 | rgb[2] << 16 | static_cast<std::uint32_t>(straightByte(alpha)) << 24;
}

// Rows of samples of `Bits`, `rowBytes` apart, each sample of a pixel
// `step` from the last (packed) or in a plane of its own (planar: `planes`).
template <unsigned Bits>
void putRows(const OwnLayout& l, std::uint32_t* to, std::uint32_t width, std::uint32_t height, std::int32_t toSkew,
             size_t rowBytes, unsigned char* const* planes, unsigned step)
{
    const unsigned used = l.colours + (l.alpha ? 1 : 0);
    auto at = [&](size_t row, size_t x, unsigned i) {
        return step ? sampleAt<Bits>(planes[0] + row * rowBytes, x * step + i)
                    : sampleAt<Bits>(planes[i] + row * rowBytes, x);
    };
    if (l.colours == 1 && !l.associated) {
        // Straight grey, the most met of these, on a short way.
        constexpr std::uint32_t kMax = (std::uint64_t(1) << Bits) - 1;
        const std::uint32_t invert = l.colour == Colour::whiteIsZero ? kMax : 0;
        auto byteOf = [](std::uint64_t v) { return static_cast<std::uint32_t>((v * 255 + kMax / 2) / kMax); };
        for (size_t row = 0; row < height; ++row, to += toSkew)
            for (size_t x = 0; x < width; ++x)
                *to++ = byteOf(at(row, x, 0) ^ invert) * 0x010101u | byteOf(l.alpha ? at(row, x, 1) : kMax) << 24;
        return;
    }
    std::uint32_t s[5];
    for (size_t row = 0; row < height; ++row, to += toSkew)
        for (size_t x = 0; x < width; ++x) {
            for (unsigned i = 0; i < used; ++i) s[i] = at(row, x, i);
            *to++ = ownPixel<Bits>(l, s);
        }
}

void putOwn(const OwnLayout& l, std::uint32_t* to, std::uint32_t width, std::uint32_t height, std::int32_t toSkew,
            size_t rowBytes, unsigned char* const* planes, unsigned step)
{
    switch (l.bits) {
    case 8: return putRows<8>(l, to, width, height, toSkew, rowBytes, planes, step);
    case 12: return putRows<12>(l, to, width, height, toSkew, rowBytes, planes, step);
    case 16: return putRows<16>(l, to, width, height, toSkew, rowBytes, planes, step);
    default: return putRows<32>(l, to, width, height, toSkew, rowBytes, planes, step);
    }
}

// Rows of packed samples: `fromSkew` pixels of a tile's row lie past the
// picture's right edge; rows start on a byte.
extern "C" void putOwnContig(TIFFRGBAImage* image, std::uint32_t* to, std::uint32_t, std::uint32_t, std::uint32_t width,
                             std::uint32_t height, std::int32_t fromSkew, std::int32_t toSkew, unsigned char* from)
{
    const OwnLayout& l = layoutOf(image);
    putOwn(l, to, width, height, toSkew, (static_cast<size_t>(width + fromSkew) * l.samples * l.bits + 7) / 8, &from,
           l.samples);
}

// Planes: libtiff hands grey in all three of the first and the alpha (or
// CMYK's black) in the fourth.
extern "C" void putOwnSeparate(TIFFRGBAImage* image, std::uint32_t* to, std::uint32_t, std::uint32_t,
                               std::uint32_t width, std::uint32_t height, std::int32_t fromSkew, std::int32_t toSkew,
                               unsigned char* r, unsigned char* g, unsigned char* b, unsigned char* a)
{
    const OwnLayout& l = layoutOf(image);
    unsigned char* planes[4] = {r, g, b, a};
    if (l.colours == 1) planes[1] = a;
    putOwn(l, to, width, height, toSkew, (static_cast<size_t>(width + fromSkew) * l.bits + 7) / 8, planes, 0);
}

// The layout of the open picture, when it is one read here.
bool ownLayout(TIFF* tif, std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
               std::uint16_t firstExtra, OwnLayout& l)
{
    const bool anyBits = bits == 8 || bits == 12 || bits == 16 || bits == 32;
    const bool associated = firstExtra == EXTRASAMPLE_ASSOCALPHA;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (!anyBits) return false;
        l.colour = photometric == PHOTOMETRIC_MINISBLACK ? Colour::grey : Colour::whiteIsZero;
        l.colours = 1;
        break;
    case PHOTOMETRIC_RGB:
        if (!anyBits || (bits == 8 || (bits == 16 && !associated))) return false;
        l.colour = Colour::rgb;
        l.colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (!anyBits || bits == 8) return false;
        l.colour = Colour::cmyk;
        l.colours = 4;
        break;
    case PHOTOMETRIC_CIELAB: {
        if (bits != 8 && bits != 16) return false;
        l.colour = Colour::lab;
        l.colours = 3;
        // D65 unless the file names its white (as chromaticities x, y).
        double x = 0.3127, y = 0.3290;
        float* named = nullptr;
        if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &named) && named && std::isfinite(named[0]) &&
            std::isfinite(named[1]) && named[0] > 0 && named[1] > 0 && named[0] + named[1] < 1) {
            x = named[0];
            y = named[1];
        }
        l.white[0] = x / y;
        l.white[1] = 1;
        l.white[2] = (1 - x - y) / y;
        setLabToRgb(l);
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const double v = double(i) / kEncodeSteps;
            l.encode[i] = static_cast<unsigned char>(
                toByte(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055));
        }
        break;
    }
    default: return false;
    }
    if (samples < l.colours) return false;
    l.bits = bits;
    l.samples = samples;
    l.alpha = samples > l.colours && (associated || firstExtra == EXTRASAMPLE_UNASSALPHA);
    l.associated = l.alpha && associated;
    return true;
}

// Whether libtiff's RGBA reading takes samples of that size in that colour
// form (of the forms it reads at all).
bool libtiffReads(std::uint16_t photometric, std::uint16_t bits)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: return bits == 1 || bits == 2 || bits == 4;  // the others read here
    case PHOTOMETRIC_PALETTE: return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    case PHOTOMETRIC_RGB: return bits == 8 || bits == 16;
    case PHOTOMETRIC_SEPARATED:
    case PHOTOMETRIC_YCBCR: return bits == 8;
    case PHOTOMETRIC_CIELAB: return false;  // read here
    default: return true;                   // libtiff says what it does not read
    }
}

// A picture without the tag that libtiff cannot take for grey or RGB.
constexpr std::uint16_t kNoPhotometric = 0xFFFF;

std::string colourName(std::uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: return "grey";
    case PHOTOMETRIC_PALETTE: return "palette";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_SEPARATED: return "CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB: return "CIELab";
    case kNoPhotometric: return "picture";
    default: return "colour form " + std::to_string(photometric);
    }
}

// Orientations 5 to 8 store the picture transposed (a row of the file is a
// column of the picture), which libtiff's RGBA reading does not undo: the
// pixels, read as stored (width x height), are moved in place to their
// places in the picture (height x width), one permutation cycle after
// another, with a bit a pixel to mark those already placed.
bool transpose(unsigned char* pixels, size_t width, size_t height, int orientation)
{
    const size_t count = width * height;
    std::unique_ptr<std::uint64_t[]> placed(new (std::nothrow) std::uint64_t[(count + 63) / 64]());
    if (!placed) return false;
    const bool fromTop = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP;
    const bool fromLeft = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_LEFTBOT;
    // Stored row r, column c: picture row c (from the bottom for 7 and 8),
    // picture column r (from the right for 6 and 7).
    auto target = [&](size_t at) {
        const size_t r = at / width, c = at % width;
        return (fromTop ? c : width - 1 - c) * height + (fromLeft ? r : height - 1 - r);
    };
    for (size_t start = 0; start < count; ++start) {
        if (placed[start / 64] >> (start % 64) & 1) continue;
        unsigned char carried[4], swapped[4];
        std::memcpy(carried, pixels + start * 4, 4);
        size_t at = start;
        do {
            at = target(at);
            std::memcpy(swapped, pixels + at * 4, 4);
            std::memcpy(pixels + at * 4, carried, 4);
            std::memcpy(carried, swapped, 4);
            placed[at / 64] |= std::uint64_t(1) << (at % 64);
        } while (at != start);
    }
    return true;
}

// The codecs pictures users meet are written with. libtiff's others (JBIG,
// the fax codecs, old-style JPEG, LERC, the Pixar and SGI log codecs...) are
// rarely met and some of their libraries are not fit for hostile input: a
// few kilobytes of JBIG claiming a huge picture abort libjbig.
bool compressionRead(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_JPEG:
        return TIFFIsCODECConfigured(compression) != 0;
    default:
        return false;
    }
}

std::string compressionName(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return "CCITT fax";
    case COMPRESSION_OJPEG: return "old-style JPEG";
    case COMPRESSION_T85:
    case COMPRESSION_T43:
    case COMPRESSION_JBIG: return "JBIG";
    case COMPRESSION_NEXT: return "NeXT";
    case COMPRESSION_THUNDERSCAN: return "ThunderScan";
    case COMPRESSION_PIXARLOG:
    case COMPRESSION_PIXARFILM: return "Pixar";
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: return "SGI LogLuv";
    case COMPRESSION_JP2000: return "JPEG 2000";
    case COMPRESSION_LERC: return "LERC";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_ZSTD: return "Zstandard";
    case COMPRESSION_WEBP: return "WebP";
    case COMPRESSION_JXL: return "JPEG XL";
    default: return std::to_string(compression);
    }
}

// Whether the open directory, as the file holds it, says the picture is of
// a palette, and holds a colour map entry. libtiff drops a colour map whose
// count is not three times 2^bits or whose values lie past the end of the
// file, and then takes an 8-bit palette picture for grey indexes: what the
// file says is read from its own bytes.
struct StoredPalette {
    bool palette = false;
    bool colourMap = false;
};

StoredPalette storedPalette(TIFF* tif, const unsigned char* data, size_t size)
{
    const ByteView file(data, size);
    const bool big = TIFFIsBigEndian(tif) != 0, bigTiff = TIFFIsBigTIFF(tif) != 0;
    auto u16 = [&](std::uint64_t at, std::uint64_t& v) {
        unsigned w = 0;
        if (at >= size || !(big ? file.be16(static_cast<size_t>(at), w) : file.le16(static_cast<size_t>(at), w)))
            return false;
        v = w;
        return true;
    };
    auto u32 = [&](std::uint64_t at, std::uint64_t& v) {
        std::uint32_t w = 0;
        if (at >= size || !(big ? file.be32(static_cast<size_t>(at), w) : file.le32(static_cast<size_t>(at), w)))
            return false;
        v = w;
        return true;
    };
    auto u64 = [&](std::uint64_t at, std::uint64_t& v) {
        std::uint64_t high = 0, low = 0;
        if (!u32(at, big ? high : low) || !u32(at + 4, big ? low : high)) return false;
        v = high << 32 | low;
        return true;
    };
    StoredPalette stored;
    const std::uint64_t at = TIFFCurrentDirOffset(tif);
    std::uint64_t count = 0;
    if (!(bigTiff ? u64(at, count) : u16(at, count))) return stored;
    const std::uint64_t first = at + (bigTiff ? 8 : 2), entryBytes = bigTiff ? 20 : 12;
    // Entries past the end of the file are not read: the loop is bounded by its size.
    for (std::uint64_t i = 0; i < count && first + i * entryBytes + entryBytes <= size; ++i) {
        const std::uint64_t e = first + i * entryBytes, value = e + (bigTiff ? 12 : 8);
        std::uint64_t tag = 0, type = 0, photometric = 0;
        u16(e, tag);
        u16(e + 2, type);
        if (tag == TIFFTAG_COLORMAP) stored.colourMap = true;
        if (tag != TIFFTAG_PHOTOMETRIC) continue;
        if (type == TIFF_SHORT)
            u16(value, photometric);
        else if (type == TIFF_LONG)
            u32(value, photometric);
        else if (type == TIFF_BYTE)
            photometric = data[value];
        stored.palette = stored.palette || photometric == PHOTOMETRIC_PALETTE;
    }
    return stored;
}

bool decodeOpened(TIFF* tif, DecodedPicture& out, std::string& reason, TiffMessages& messages)
{
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!pictureSizeAllowed(width, height)) {
        DecodedPicture none;
        return allocatePicture(none, width, height, 4, reason);  // refuses with its reason, allocating nothing
    }
    std::uint16_t format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // libtiff's RGBA reading takes every sample for an unsigned integer.
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) {
        reason = "floating-point or signed samples";
        return false;
    }
    if (!compressionRead(compression)) {
        reason = "TIFF compression " + compressionName(compression) + " is not read";
        return false;
    }

    // libtiff premultiplies unassociated (straight) alpha as it reads, and
    // leaves associated alpha premultiplied. Told that straight alpha is
    // associated, it copies the samples as they are, which are what the
    // picture wants; associated alpha is made straight after reading (by the
    // layouts read here, before the reduction to 8 bits).
    std::uint16_t extras = 0, bits = 1, samples = 1, photometric = 0;
    std::uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Without the tag libtiff takes one colour for grey, three for RGB.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples - extras == 1 ? PHOTOMETRIC_MINISBLACK
                      : samples - extras == 3 ? PHOTOMETRIC_RGB
                                              : kNoPhotometric;
    const std::uint16_t firstExtra = extras >= 1 && kinds ? kinds[0] : EXTRASAMPLE_UNSPECIFIED;
    std::unique_ptr<OwnLayout> layout(new (std::nothrow) OwnLayout);
    if (!layout) {
        reason = "out of memory";
        return false;
    }
    const bool own = ownLayout(tif, photometric, bits, samples, firstExtra, *layout);
    if (!own && !libtiffReads(photometric, bits)) {
        reason = "TIFF " + colourName(photometric) + " of " + std::to_string(bits) + "-bit samples is not read";
        return false;
    }
    if (firstExtra == EXTRASAMPLE_UNASSALPHA) {
        // A copy: libtiff frees its array before copying the one given.
        std::unique_ptr<std::uint16_t[]> marked(new (std::nothrow) std::uint16_t[extras]);
        if (!marked) {
            reason = "out of memory";
            return false;
        }
        std::copy(kinds, kinds + extras, marked.get());
        marked[0] = EXTRASAMPLE_ASSOCALPHA;
        if (!TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extras, marked.get())) {
            reason = "unexpected extra samples";
            return false;
        }
    }

    // libtiff's RGBA reading is begun on a layout it takes, of as many
    // samples (8 bits of them, CIELab as RGB) for the layouts read here: it
    // reads the strips and tiles by the directory's true sizes, put back.
    if (own) {
        if (bits != 8) TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        if (photometric == PHOTOMETRIC_CIELAB) TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    OwnImage ownImage{{}, layout.get()};
    TIFFRGBAImage& image = ownImage.image;
    char message[1024] = "";
    const bool begun = TIFFRGBAImageBegin(&image, tif, 1, message) != 0;
    if (own) {
        if (bits != 8) TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        if (photometric == PHOTOMETRIC_CIELAB) TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
    }
    if (!begun) {
        reason = message[0] ? message : "picture form not supported";
        return false;
    }
    const int orientation = image.orientation;
    const bool transposed = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
    // libtiff flips the rows and columns of orientations 2 to 4 in place as
    // it reads; the transposed ones are read as stored and turned after.
    image.req_orientation = transposed ? image.orientation : ORIENTATION_TOPLEFT;
    if (own) {
        image.bitspersample = bits;
        if (image.isContig) {
            image.put.contig = putOwnContig;
        } else {
            image.put.separate = putOwnSeparate;
            // The fourth plane (alpha, or CMYK's black) is read only when libtiff takes it for alpha.
            if ((layout->alpha || layout->colour == Colour::cmyk) && !image.alpha) {
                TIFFRGBAImageEnd(&image);
                reason = "unexpected extra samples";
                return false;
            }
        }
    }
    // libtiff takes a fourth sample of an RGB picture for associated alpha
    // when the file calls it unspecified data, or does not say: the file's
    // word is kept, and the picture is opaque. The layouts read here come
    // straight, their alpha as the file says.
    const bool guessedAlpha = !own && image.alpha != 0 && firstExtra == EXTRASAMPLE_UNSPECIFIED;
    const bool premultiplied =
        !own && image.alpha == EXTRASAMPLE_ASSOCALPHA && firstExtra == EXTRASAMPLE_ASSOCALPHA;
    // Zeroed, though every pixel is written or the reading fails (libtiff
    // stops at the first strip or tile it cannot read): a form it might
    // leave partly unwritten shows no leftover memory.
    bool read = transposed ? allocatePicture(out, height, width, 4, reason, true)
                           : allocatePicture(out, width, height, 4, reason, true);
    if (read) {
        messages.last[0] = 0;  // what the directory's reading said is no reason now
        read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(out.pixels.get()), width, height);
        if (!read) reason = messages.last[0] ? messages.last : "the picture data cannot be read";
    }
    TIFFRGBAImageEnd(&image);
    if (!read) return false;

    unsigned char* pixels = out.pixels.get();
    const size_t count = static_cast<size_t>(width) * height;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // libtiff's words hold R in the low byte: A, B, G, R in memory here.
    for (unsigned char* p = pixels; p < pixels + count * 4; p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
#endif
    if (guessedAlpha)
        for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
    if (premultiplied) unpremultiply(pixels, count);
    if (transposed && !transpose(pixels, width, height, orientation)) {
        reason = "out of memory";
        return false;
    }
    dropOpaqueAlpha(out);
    return true;
}

}  // namespace

bool decodeTiff(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    out = DecodedPicture();
    MemoryFile file{data, size, 0};
    TiffMessages messages{};
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) {
        reason = "out of memory";
        return false;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibtiffBlock);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffWarning, nullptr);
    // "r": read, the bytes mapped (the default); "O": the strip and tile
    // offsets read one by one when wanted, not as whole arrays of the length
    // a directory claims, before its size has been checked.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "rO", &file, tiffRead, tiffWrite, tiffSeek,
                                                            tiffClose, tiffSize, tiffMap, tiffUnmap, options.get()));
    if (!tif) {
        reason = messages.last[0] ? messages.last : "not a TIFF file";
        return false;
    }
    // A palette picture whose colour map libtiff could not take.
    std::uint16_t *reds = nullptr, *greens = nullptr, *blues = nullptr;
    const StoredPalette stored = storedPalette(tif.get(), data, size);
    if (stored.palette && !TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &reds, &greens, &blues)) {
        std::uint16_t samples = 1;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
        // Three samples and no map at all: libtiff reads them as the RGB they are.
        if (stored.colourMap || samples == 1) {
            reason = stored.colourMap ? "TIFF colour map is damaged" : "TIFF palette picture without its colour map";
            return false;
        }
    }
    if (!decodeOpened(tif.get(), out, reason, messages)) {
        out = DecodedPicture();
        return false;
    }
    return true;
}

}  // namespace inkwave
