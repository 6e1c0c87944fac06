#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/TgaSignature.h"

namespace inkwave {

namespace {

constexpr size_t kHeaderBytes = 18;

struct Header {
    unsigned idLength, mapType, type, mapStart, mapLength, mapBits, width, height, pixelBits, descriptor;
};

Header readHeader(const unsigned char* p)
{
    Header h;
    h.idLength = p[0];
    h.mapType = p[1];
    h.type = p[2];
    h.mapStart = p[3] | p[4] << 8;
    h.mapLength = p[5] | p[6] << 8;
    h.mapBits = p[7];
    // The origin (bytes 8 to 11) places the picture on a screen; it says
    // nothing of the picture itself.
    h.width = p[12] | p[13] << 8;
    h.height = p[14] | p[15] << 8;
    h.pixelBits = p[16];
    h.descriptor = p[17];
    return h;
}

size_t bytesOf(unsigned bits) { return (bits + 7) / 8; }

bool mapEntryBits(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// What a pixel or a colour map entry holds.
enum class Form { Grey8, GreyAlpha16, Rgb15, Rgb16, Bgr24, Bgra32, Index8, Index16 };

// The header's form of the pixels, or false with the reason it is not read.
bool pixelForm(const Header& h, Form& form, std::string& reason)
{
    if (h.mapType > 1) {
        reason = "unknown TGA colour map type " + std::to_string(h.mapType);
        return false;
    }
    if (h.descriptor & 0xC0) {
        reason = "interleaved TGA not read";
        return false;
    }
    const unsigned bits = h.pixelBits;
    switch (h.type & ~8u) {
    case 1:
        if (h.mapType != 1 || h.mapLength == 0) {
            reason = "colour-mapped TGA without a colour map";
            return false;
        }
        if (!mapEntryBits(h.mapBits)) {
            reason = std::to_string(h.mapBits) + "-bit TGA colour map entries not read";
            return false;
        }
        if (bits != 8 && bits != 16) break;
        form = bits == 8 ? Form::Index8 : Form::Index16;
        return true;
    case 2:
        if (!mapEntryBits(bits)) break;
        form = bits == 15 ? Form::Rgb15 : bits == 16 ? Form::Rgb16 : bits == 24 ? Form::Bgr24 : Form::Bgra32;
        return true;
    case 3:
        if (bits != 8 && bits != 16) break;
        form = bits == 8 ? Form::Grey8 : Form::GreyAlpha16;
        return true;
    default:
        reason = h.type == 0 ? "TGA without picture data"
                 : h.type == 32 || h.type == 33 ? "Huffman-compressed TGA not read"
                                                : "TGA image type " + std::to_string(h.type) + " not read";
        return false;
    }
    reason = std::to_string(bits) + "-bit pixels not read in TGA image type " + std::to_string(h.type);
    return false;
}

inline unsigned char expand5(unsigned v) { return static_cast<unsigned char>((v * 255 + 15) / 31); }

// A truecolour or grey pixel (or a colour map entry) to RGBA. The top bit
// of a 16-bit one is alpha only when the descriptor gives one alpha bit:
// other writers leave it at random.
void toRgba(Form form, const unsigned char* s, bool alphaBit, unsigned char* d)
{
    switch (form) {
    case Form::Grey8: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
    case Form::GreyAlpha16: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
    case Form::Rgb15:
    case Form::Rgb16: {
        const unsigned v = s[0] | s[1] << 8;
        d[0] = expand5(v >> 10 & 31);
        d[1] = expand5(v >> 5 & 31);
        d[2] = expand5(v & 31);
        d[3] = form == Form::Rgb16 && alphaBit && !(v & 0x8000) ? 0 : 255;
        break;
    }
    case Form::Bgr24: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255; break;
    case Form::Bgra32: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3]; break;
    default: break;
    }
}

// Turns the pixels of the file, given one at a time, into RGBA.
class PixelReader {
public:
    PixelReader(Form form, bool alphaBit, const std::vector<unsigned char>& map, unsigned mapStart)
        : m_form(form), m_alphaBit(alphaBit), m_map(map), m_mapStart(mapStart)
    {
    }
    // False for an index outside the colour map. Such a file is refused
    // rather than shown with a made-up colour: readers disagree on what it
    // shows.
    bool read(const unsigned char* s, unsigned char* d) const
    {
        if (m_form != Form::Index8 && m_form != Form::Index16) {
            toRgba(m_form, s, m_alphaBit, d);
            return true;
        }
        const unsigned index = m_form == Form::Index8 ? s[0] : (s[0] | s[1] << 8);
        if (index < m_mapStart || index - m_mapStart >= m_map.size() / 4) return false;
        std::memcpy(d, &m_map[(index - m_mapStart) * 4], 4);
        return true;
    }

private:
    Form m_form;
    bool m_alphaBit;
    const std::vector<unsigned char>& m_map;
    unsigned m_mapStart;
};

void mirrorRows(DecodedPicture& out)
{
    for (int y = 0; y < out.height; ++y) {
        unsigned char* row = out.row(y);
        for (int left = 0, right = out.width - 1; left < right; ++left, --right)
            std::swap_ranges(row + left * 4, row + left * 4 + 4, row + right * 4);
    }
}

void flipRows(DecodedPicture& out)
{
    for (int top = 0, bottom = out.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out.row(top), out.row(top) + out.rowBytes(), out.row(bottom));
}

}  // namespace

bool looksLikeTga(const unsigned char* data, size_t size)
{
    if (size < kHeaderBytes) return false;
    const Header h = readHeader(data);
    Form form;
    std::string reason;
    if (!pixelForm(h, form, reason) || h.width == 0 || h.height == 0) return false;
    // More than 8 alpha bits fits no pixel size read.
    if ((h.descriptor & 15) > 8) return false;
    // Writers of files without a map leave its entry size at 0, or at a
    // size a map could have; the map present has a real one.
    if (h.mapType == 1 ? !mapEntryBits(h.mapBits) : h.mapBits != 0 && !mapEntryBits(h.mapBits)) return false;
    const size_t mapBytes = h.mapType == 1 ? h.mapLength * bytesOf(h.mapBits) : 0;
    return kHeaderBytes + h.idLength + mapBytes <= size;
}

bool decodeTga(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    const ByteView file(data, size);
    if (size < kHeaderBytes) {
        reason = "TGA cut short (header)";
        return false;
    }
    const Header h = readHeader(data);
    Form form;
    if (!pixelForm(h, form, reason)) return false;
    const bool alphaBit = (h.descriptor & 15) == 1;

    // The image id is passed over; so is a colour map of a truecolour or
    // grey picture, which only suggests colours for a display of few.
    size_t at = kHeaderBytes + h.idLength;
    const size_t mapBytes = h.mapType == 1 ? h.mapLength * bytesOf(h.mapBits) : 0;
    if (!file.has(at, mapBytes)) {
        reason = "TGA cut short (colour map)";
        return false;
    }
    std::vector<unsigned char> map;
    bool byteAlpha = form == Form::GreyAlpha16 || form == Form::Bgra32;
    if (form == Form::Index8 || form == Form::Index16) {
        const Form entry = h.mapBits == 15 ? Form::Rgb15
                           : h.mapBits == 16 ? Form::Rgb16
                           : h.mapBits == 24 ? Form::Bgr24
                                             : Form::Bgra32;
        byteAlpha = entry == Form::Bgra32;
        const size_t entryBytes = bytesOf(h.mapBits);
        map.resize(size_t(h.mapLength) * 4);
        for (size_t i = 0; i < h.mapLength; ++i) toRgba(entry, data + at + i * entryBytes, alphaBit, &map[i * 4]);
    }
    at += mapBytes;

    // The pixel data must be there before the picture is allocated: all of
    // it, or for RLE a packet header and a pixel at least for every 128.
    const size_t pixelBytes = bytesOf(h.pixelBits);
    const size_t pixels = size_t(h.width) * h.height;
    const bool rle = h.type & 8;
    if (!pictureSizeAllowed(h.width, h.height)) return allocatePicture(out, h.width, h.height, 4, reason);
    const size_t least = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (!file.has(at, least)) {
        reason = "TGA cut short";
        return false;
    }
    DecodedPicture picture;
    if (!allocatePicture(picture, h.width, h.height, 4, reason)) return false;

    const PixelReader reader(form, alphaBit, map, h.mapStart);
    unsigned char* d = picture.pixels.get();
    if (!rle) {
        for (size_t i = 0; i < pixels; ++i, at += pixelBytes, d += 4)
            if (!reader.read(data + at, d)) {
                reason = "TGA colour index outside the colour map";
                return false;
            }
    } else {
        // Packets may run on from one row to the next; one running past the
        // picture's end is cut there.
        size_t done = 0;
        while (done < pixels) {
            unsigned packet;
            if (!file.u8(at++, packet)) {
                reason = "TGA cut short (RLE data)";
                return false;
            }
            const size_t count = std::min<size_t>((packet & 0x7F) + 1, pixels - done);
            const bool run = packet & 0x80;
            if (!file.has(at, run ? pixelBytes : count * pixelBytes)) {
                reason = "TGA cut short (RLE data)";
                return false;
            }
            for (size_t i = 0; i < count; ++i, d += 4) {
                if (run && i > 0) {
                    std::memcpy(d, d - 4, 4);
                    continue;
                }
                if (!reader.read(data + at, d)) {
                    reason = "TGA colour index outside the colour map";
                    return false;
                }
                at += pixelBytes;
            }
            done += count;
        }
    }

    // Old writers leave the alpha byte of 32-bit pixels at 0 throughout: a
    // picture that would show nothing is opaque instead.
    if (byteAlpha) {
        unsigned char* p = picture.pixels.get();
        bool none = true;
        for (size_t i = 0; i < pixels && none; ++i) none = p[i * 4 + 3] == 0;
        if (none)
            for (size_t i = 0; i < pixels; ++i) p[i * 4 + 3] = 255;
    }
    // Rows are stored bottom to top unless bit 5 says otherwise; bit 4 says
    // right to left.
    if (!(h.descriptor & 0x20)) flipRows(picture);
    if (h.descriptor & 0x10) mirrorRows(picture);
    dropOpaqueAlpha(picture);
    out = std::move(picture);
    return true;
}

}  // namespace inkwave
