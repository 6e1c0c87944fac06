// A picture decoded from a file from outside, in the one form every decoder
// gives: rows top to bottom, no padding, 8 bits a sample, straight (not
// premultiplied) alpha. Decoders never allocate pixel memory any other way:
// allocatePicture checks the size against the bound first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace inkwave {

// 64 megapixels (8192 x 8192), and no side above 16384.
constexpr int kMaxPictureSide = 16384;
constexpr long long kMaxPicturePixels = 64LL << 20;

// True when a picture of that size may be decoded.
inline bool pictureSizeAllowed(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// A picture's pixels come from malloc or calloc (see allocatePicture).
struct FreePixels {
    void operator()(unsigned char* pixels) const noexcept { std::free(pixels); }
};
using PictureBytes = std::unique_ptr<unsigned char[], FreePixels>;

struct DecodedPicture {
    int width = 0, height = 0;
    int channels = 0;  // 1 grey, 3 RGB, 4 RGBA
    PictureBytes pixels;
    // What a decoder noticed in a picture it still gave (damaged data it read
    // past), in a few words; empty for most.
    std::string warning;
    // Set before decoding: the size the picture is needed at (0: whole). A
    // decoder that can decode smaller for less (JPEG) gives no less than
    // this on either side; others ignore it.
    int fitWidth = 0, fitHeight = 0;

    size_t rowBytes() const { return static_cast<size_t>(width) * channels; }
    size_t bytes() const { return rowBytes() * height; }
    unsigned char* row(int y) { return pixels.get() + rowBytes() * y; }
    const unsigned char* row(int y) const { return pixels.get() + rowBytes() * y; }
};

// True when a picture of that size may be decoded; else false with the
// reason in a few words.
bool checkPictureSize(long long width, long long height, std::string& reason);

// Checks the size against the bound and allocates the pixels, not
// initialised or `zeroed`; false with a reason for a size out of the bound
// or when the memory cannot be had. A large zeroed picture costs no writing:
// its pages are fresh from the kernel, zero until written, so a canvas that
// a small frame leaves mostly clear costs the frame's work.
bool allocatePicture(DecodedPicture& picture, long long width, long long height, int channels, std::string& reason,
                     bool zeroed = false);

// Drops the alpha channel of an RGBA picture whose every pixel is opaque
// (in place: the rows move down), so that a picture has alpha only when it
// shows through somewhere.
void dropOpaqueAlpha(DecodedPicture& picture);

// Bytes of a file in memory, read with bounds checks: a read past the end
// answers false and leaves the value alone.
class ByteView {
public:
    ByteView(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool has(size_t at, size_t n) const { return at <= m_size && n <= m_size - at; }
    bool u8(size_t at, unsigned& v) const
    {
        if (!has(at, 1)) return false;
        v = m_data[at];
        return true;
    }
    bool le16(size_t at, unsigned& v) const
    {
        if (!has(at, 2)) return false;
        v = m_data[at] | m_data[at + 1] << 8;
        return true;
    }
    bool be16(size_t at, unsigned& v) const
    {
        if (!has(at, 2)) return false;
        v = m_data[at] << 8 | m_data[at + 1];
        return true;
    }
    bool le32(size_t at, std::uint32_t& v) const
    {
        if (!has(at, 4)) return false;
        v = std::uint32_t(m_data[at]) | std::uint32_t(m_data[at + 1]) << 8 | std::uint32_t(m_data[at + 2]) << 16 |
            std::uint32_t(m_data[at + 3]) << 24;
        return true;
    }
    bool be32(size_t at, std::uint32_t& v) const
    {
        if (!has(at, 4)) return false;
        v = std::uint32_t(m_data[at]) << 24 | std::uint32_t(m_data[at + 1]) << 16 |
            std::uint32_t(m_data[at + 2]) << 8 | std::uint32_t(m_data[at + 3]);
        return true;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
};

}  // namespace inkwave
