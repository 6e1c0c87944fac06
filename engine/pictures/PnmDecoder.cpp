#include <cstdint>
#include <vector>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

// Numbers are read up to this and only known to be larger past it, so that
// no count of digits overflows.
constexpr uint64_t kNumberCap = 1000000000;

inline bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the words of the header and of the plain forms' rasters.
class Words {
public:
    Words(const unsigned char* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}
    size_t at() const { return m_at; }
    size_t left() const { return m_size - m_at; }
    bool atEnd() const { return m_at >= m_size; }
    unsigned char next() const { return m_data[m_at]; }

    // Passes over white space and comments (from '#' to the end of the
    // line), any number of them, in one loop.
    void skip()
    {
        while (m_at < m_size) {
            if (isSpace(m_data[m_at])) {
                ++m_at;
            } else if (m_data[m_at] == '#') {
                while (m_at < m_size && m_data[m_at] != '\n' && m_data[m_at] != '\r') ++m_at;
            } else {
                break;
            }
        }
    }

    // A decimal number, after what skip passes over; false when the next
    // word is not one, or not ended by white space, a comment or the end.
    bool number(uint64_t& value)
    {
        skip();
        if (m_at >= m_size || !isDigit(m_data[m_at])) return false;
        value = 0;
        for (; m_at < m_size && isDigit(m_data[m_at]); ++m_at)
            if (value <= kNumberCap) value = value * 10 + (m_data[m_at] - '0');
        return m_at >= m_size || isSpace(m_data[m_at]) || m_data[m_at] == '#';
    }

    // One bitmap digit of a plain bitmap, which needs no white space
    // between digits.
    bool bit(unsigned& value)
    {
        skip();
        if (m_at >= m_size || (m_data[m_at] != '0' && m_data[m_at] != '1')) return false;
        value = m_data[m_at++] - '0';
        return true;
    }

    // The single white space byte between the header and a raw raster;
    // a comment there ends with its line's end as that byte.
    bool rasterStart()
    {
        if (m_at < m_size && m_data[m_at] == '#')
            while (m_at < m_size && m_data[m_at] != '\n' && m_data[m_at] != '\r') ++m_at;
        if (m_at >= m_size || !isSpace(m_data[m_at])) return false;
        ++m_at;
        return true;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at;
};

}  // namespace

bool decodePnm(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '7') {
        reason = "not a PNM file";
        return false;
    }
    const int kind = data[1] - '0';
    if (kind == 7) {
        reason = "PAM not read";
        return false;
    }
    const bool bitmap = kind == 1 || kind == 4;
    const bool plain = kind <= 3;
    const size_t samples = kind == 3 || kind == 6 ? 3 : 1;

    Words words(data, size, 2);
    if (!words.atEnd() && !isSpace(words.next()) && words.next() != '#') {
        reason = "bad PNM header";
        return false;
    }
    uint64_t width = 0, height = 0, maxval = 1;
    if (!words.number(width) || !words.number(height) || (!bitmap && !words.number(maxval))) {
        reason = words.atEnd() ? "PNM cut short (header)" : "bad PNM header";
        return false;
    }
    if (maxval == 0 || maxval > 65535) {
        reason = "PNM largest sample value out of 1 to 65535";
        return false;
    }
    if (!pictureSizeAllowed(width, height)) return allocatePicture(out, width, height, 3, reason);
    if (!plain && !words.rasterStart()) {
        reason = words.atEnd() ? "PNM cut short (header)" : "bad PNM header";
        return false;
    }

    // The raster must be there before the picture is allocated: a plain one
    // has at least a byte a sample (a digit) and white space between.
    const size_t count = size_t(width) * height * samples;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t rowBits = (size_t(width) + 7) / 8;
    const size_t least = kind == 1 ? count : plain ? 2 * count - 1 : kind == 4 ? rowBits * height : count * sampleBytes;
    if (words.left() < least) {
        reason = "PNM cut short";
        return false;
    }
    DecodedPicture picture;
    if (!allocatePicture(picture, width, height, 3, reason)) return false;

    // Each sample scaled to 8 bits, rounded. A sample above the largest
    // value the header gives is refused, not clamped: readers disagree on
    // what it shows.
    std::vector<unsigned char> scale(bitmap ? 0 : maxval + 1);
    for (size_t v = 0; v < scale.size(); ++v) scale[v] = static_cast<unsigned char>((v * 255 + maxval / 2) / maxval);
    const char* const tooLarge = "PNM sample above the largest value";

    unsigned char* d = picture.pixels.get();
    const size_t pixels = size_t(width) * height;
    if (kind == 1) {
        for (size_t i = 0; i < pixels; ++i, d += 3) {
            unsigned bit;
            if (!words.bit(bit)) {
                reason = words.atEnd() ? "PNM cut short" : "bad digit in a plain PBM";
                return false;
            }
            d[0] = d[1] = d[2] = bit ? 0 : 255;
        }
    } else if (plain) {
        for (size_t i = 0; i < pixels; ++i, d += 3) {
            for (size_t s = 0; s < samples; ++s) {
                uint64_t v;
                if (!words.number(v)) {
                    reason = words.atEnd() ? "PNM cut short" : "bad number in a plain PNM";
                    return false;
                }
                if (v > maxval) {
                    reason = tooLarge;
                    return false;
                }
                d[s] = scale[v];
            }
            if (samples == 1) d[1] = d[2] = d[0];
        }
    } else if (kind == 4) {
        // Rows padded to whole bytes, the first pixel in the high bit.
        const unsigned char* row = data + words.at();
        for (size_t y = 0; y < height; ++y, row += rowBits)
            for (size_t x = 0; x < width; ++x, d += 3) d[0] = d[1] = d[2] = row[x >> 3] & (0x80 >> (x & 7)) ? 0 : 255;
    } else {
        const unsigned char* s = data + words.at();
        for (size_t i = 0; i < pixels; ++i, d += 3) {
            for (size_t c = 0; c < samples; ++c, s += sampleBytes) {
                const unsigned v = sampleBytes == 2 ? (s[0] << 8 | s[1]) : s[0];
                if (v > maxval) {
                    reason = tooLarge;
                    return false;
                }
                d[c] = scale[v];
            }
            if (samples == 1) d[1] = d[2] = d[0];
        }
    }
    out = std::move(picture);
    return true;
}

}  // namespace inkwave
