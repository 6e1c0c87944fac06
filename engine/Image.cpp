/*
 * Owns a packed buffer of width x height pixels at 1, 3 or 4 bytes each, stored bottom row first,
 * built from raw RGB with alpha, a flat colour, another Image or a picture file. Files go through
 * readPictureFile into a PictureRows sink that writes each top-first row into its flipped place.
 * fromWhole then adopts that buffer, expands grey to RGB, or scales and crops it into the size
 * asked. Alpha is either attached as a fourth channel or multiplied into an existing one by
 * foldAlpha. createImage hands wx a malloc'd RGB copy, optionally cropped and turned top row
 * first.
 */
#include "engine/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <wx/image.h>
#include <wx/string.h>

#include "engine/PictureFile.h"
#include "engine/PictureRescale.h"

namespace inkwave {

namespace {

// Byte count of a w x h x c buffer; negative sizes fail like an allocation.
size_t bufferSize(int width, int height, int channels) {
    if (width < 0 || height < 0 || channels < 0) throw std::bad_array_new_length();
    // Widened to size_t before multiplying, so 40000 x 40000 x 4 gives 6.4e9 bytes instead of
    // overflowing int.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
}

unsigned char toByte(float c) {
    // Clamps outside 0..1 and truncates: 0.5 gives 127.5, stored as 127.
    float v = std::max(std::min(c * 255.0f, 255.0f), 0.0f);
    return static_cast<unsigned char>(v);
}

// A new RGBA buffer of `pixels` from packed RGB, with alphaOf(i) as pixel i's alpha.
template <class AlphaOf>
unsigned char* rgbaFrom(size_t pixels, const unsigned char* rgb, AlphaOf alphaOf) {
    // The caller owns the new[] buffer; rgb must hold 3 * pixels bytes.
    unsigned char* data = new unsigned char[pixels * 4];
    unsigned char* p = data;
    for (size_t i = 0; i < pixels; ++i, p += 4, rgb += 3) {
        p[0] = rgb[0]; p[1] = rgb[1]; p[2] = rgb[2]; p[3] = alphaOf(i);
    }
    return data;
}

// A new RGB buffer of a grey picture's `pixels` (each byte for red, green
// and blue), RGBA with alpha[i] as alpha when alpha is given.
unsigned char* fromGrey(size_t pixels, const unsigned char* grey, const unsigned char* alpha) {
    // Only the buffer is returned, so the caller must set its channel count to match: 4 with
    // alpha, else 3.
    const int channels = alpha ? 4 : 3;
    unsigned char* data = new unsigned char[pixels * channels];
    unsigned char* p = data;
    for (size_t i = 0; i < pixels; ++i, p += channels) {
        p[0] = p[1] = p[2] = grey[i];
        if (alpha) p[3] = alpha[i];
    }
    return data;
}

}  // namespace

Image::Image() : m_iWidth(0), m_iHeight(0), m_iChannels(0), m_pData(nullptr) {}

Image::Image(int width, int height, int channels)
    : m_iWidth(width), m_iHeight(height), m_iChannels(channels),
      m_pData(new unsigned char[bufferSize(width, height, channels)]) {}

// Adopts data without copying; the destructor delete[]s it, so it must come from new[] and hold
// width x height x channels bytes.
Image::Image(int width, int height, int channels, unsigned char* data)
    : m_iWidth(width), m_iHeight(height), m_iChannels(channels), m_pData(data) {}

// Members start empty because init() calls clear(), which deletes m_pData.
Image::Image(int width, int height, const unsigned char* rgb, const unsigned char* alpha)
    : m_iWidth(0), m_iHeight(0), m_iChannels(0), m_pData(nullptr) {
    init(width, height, rgb, alpha);
}

// colour.w is not read; alpha, when given, supplies a per-pixel fourth channel.
Image::Image(int width, int height, const nk::math::vec4<float>& colour, const unsigned char* alpha)
    : m_iWidth(width), m_iHeight(height), m_iChannels(alpha ? 4 : 3), m_pData(nullptr) {
    const size_t pixels = bufferSize(width, height, 1);
    m_pData = new unsigned char[pixels * m_iChannels];
    const unsigned char r = toByte(colour.x), g = toByte(colour.y), b = toByte(colour.z);
    unsigned char* p = m_pData;
    if (alpha) {
        for (size_t i = 0; i < pixels; ++i, p += 4) {
            p[0] = r; p[1] = g; p[2] = b; p[3] = alpha[i];
        }
    } else {
        for (size_t i = 0; i < pixels; ++i, p += 3) {
            p[0] = r; p[1] = g; p[2] = b;
        }
    }
}

// On a failed decode the image stays empty, with null data and zero size.
Image::Image(const wxString& file, int width, int height, const unsigned char* alpha, bool crop)
    : m_iWidth(0), m_iHeight(0), m_iChannels(0), m_pData(nullptr) {
    // Cut and scaled in the reader where that leaves fewer pixels: only the
    // size asked comes here, with the bytes scaling the whole here gives.
    const std::shared_ptr<Image> whole = decodeFile(file, width, height, crop);
    if (!whole) return;
    // Passing whole's buffer as owned lets fromWhole adopt it instead of copying when no resize or
    // grey expansion is needed; keepGrey false turns grey files into RGB.
    fromWhole(*whole, width, height, crop, &whole->m_pData, false);
    // Applied only after a successful fill; foldAlpha adds a fourth channel or multiplies an
    // existing one.
    if (m_pData && alpha) foldAlpha(alpha);
}

// A source with null data gives a copy of its dimensions with null data.
Image::Image(const Image& other)
    : m_iWidth(other.m_iWidth), m_iHeight(other.m_iHeight), m_iChannels(other.m_iChannels),
      m_pData(nullptr) {
    if (other.m_pData) {
        const size_t n = bufferSize(m_iWidth, m_iHeight, m_iChannels);
        m_pData = new unsigned char[n];
        std::memcpy(m_pData, other.m_pData, n);
    }
}

// The copy is built before any swap, so a failed allocation leaves this image unchanged; the old
// buffer is freed with copy.
Image& Image::operator=(const Image& other) {
    if (this != &other) {
        Image copy(other);
        std::swap(m_iWidth, copy.m_iWidth);
        std::swap(m_iHeight, copy.m_iHeight);
        std::swap(m_iChannels, copy.m_iChannels);
        std::swap(m_pData, copy.m_pData);
    }
    return *this;
}

Image::~Image() { delete[] m_pData; }

// Always four channels; alpha must be non-null, since the lambda reads it for every pixel.
void Image::init(int width, int height, const unsigned char* rgb, const unsigned char* alpha) {
    clear();
    m_pData = rgbaFrom(bufferSize(width, height, 1), rgb, [alpha](size_t i) { return alpha[i]; });
    m_iWidth = width;
    m_iHeight = height;
    m_iChannels = 4;
}

// Alpha becomes mask * alpha / 255: mask 255 with alpha 128 gives 128, mask 128 with alpha 128
// gives 64 (64.25 truncated).
void Image::init(int width, int height, const unsigned char* rgb, const unsigned char* alpha,
                 const unsigned char* mask) {
    clear();
    m_pData = rgbaFrom(bufferSize(width, height, 1), rgb, [alpha, mask](size_t i) {
        const float a = mask[i] * static_cast<float>(alpha[i]) / 255.0f;
        return static_cast<unsigned char>(std::max(std::min(a, 255.0f), 0.0f));
    });
    m_iWidth = width;
    m_iHeight = height;
    m_iChannels = 4;
}

// Leaves the dimensions as they were; code that reads pixels checks m_pData, not the size.
void Image::clear() {
    delete[] m_pData;
    m_pData = nullptr;
}

// Returns null when readPictureFile reports failure; otherwise the whole decode, with the file's
// identity in *read when one is given.
std::shared_ptr<Image> Image::decodeFile(const wxString& file, int width, int height, bool crop,
                                         PictureFileIdentity* read) {
    // The rows arrive top first and go straight to their place, bottom row
    // first: the picture is in the host's memory once.
    class Rows : public PictureRows {
    public:
        bool start(int width, int height, int channels) override {
            m_whole = std::make_shared<Image>();
            // nothrow, so a picture too large for memory makes start() return false instead of
            // throwing through the reader.
            m_whole->m_pData = new (std::nothrow) unsigned char[bufferSize(width, height, channels)];
            if (!m_whole->m_pData) return false;
            m_whole->m_iWidth = width;
            m_whole->m_iHeight = height;
            m_whole->m_iChannels = channels;
            return true;
        }
        unsigned char* row(int y) override {
            const Image& w = *m_whole;
            // File row y goes to stored row h-1-y: in a 4-row picture the file's top row lands at
            // stored row 3.
            return w.m_pData + static_cast<size_t>(w.m_iHeight - 1 - y) * w.m_iWidth * w.m_iChannels;
        }
        std::shared_ptr<Image> m_whole;
    } rows;
    // A size with either side non-positive, such as -1, is sent as 0 x 0, and fromWhole decides
    // afterwards what to do with the decode.
    const bool sized = width > 0 && height > 0;
    if (!readPictureFile(file.utf8_string(), rows, sized ? width : 0, sized ? height : 0,
                         crop ? PictureFit::ExactCropped : PictureFit::Exact))
        return nullptr;
    if (read) *read = rows.file;
    return rows.m_whole;
}

// keepGrey true keeps a one-channel picture one channel; the source buffer is never taken over.
Image::Image(const Image& whole, int width, int height, bool crop)
    : m_iWidth(0), m_iHeight(0), m_iChannels(0), m_pData(nullptr) {
    fromWhole(whole, width, height, crop, nullptr, true);
}

// On return this image is either filled or left with null data; owned, when given, points at
// whole's buffer and is nulled once adopted, so whole's destructor does not free it.
void Image::fromWhole(const Image& whole, int width, int height, bool crop, unsigned char** owned, bool keepGrey) {
    const int w = whole.m_iWidth, h = whole.m_iHeight;
    const int channels = whole.m_iChannels;
    // A grey file is decoded one byte a pixel and comes out as RGB, as wx
    // reads it, unless the grey bytes are kept.
    const bool grey = channels == 1;
    // A one-channel file gives 3 output channels through the file constructor and 1 through the
    // resizing copy.
    const int outChannels = grey && !keepGrey ? 3 : channels;
    const unsigned char* pixels = whole.m_pData;
    if (!pixels) return;
    // -1 in either dimension keeps the decoded size; a differing size with a side of 0 or below
    // leaves the image empty.
    if (width != -1 && height != -1 && (w != width || h != height)) {
        if (width <= 0 || height <= 0) return;
        // Cut and scaled straight into this picture; a size that cannot be
        // held gives an empty image, as wx's failed scale did. The crop keeps
        // the bottom-left part (the file's top-left before the flip).
        m_pData = new (std::nothrow) unsigned char[bufferSize(width, height, outChannels)];
        if (!m_pData) return;
        // For four channels the alpha plane is the fourth byte of each pixel, with the same stride
        // as the colour.
        const bool alpha = channels == 4;
        scalePictureOnce(PicturePlanes{pixels, channels, alpha ? pixels + 3 : nullptr, channels, grey}, w, h, crop,
                         PictureOutPlanes{m_pData, outChannels, alpha ? m_pData + 3 : nullptr, outChannels,
                                          outChannels == 1},
                         width, height);
        // Size and channels are set only after the scale, so each early return leaves the image
        // empty with zero size.
        m_iWidth = width;
        m_iHeight = height;
        m_iChannels = outChannels;
        return;
    }
    // Same size, or -1 asked: grey is expanded, the decoded buffer is adopted when owned, else
    // copied.
    if (outChannels != channels) {
        m_pData = fromGrey(bufferSize(w, h, 1), pixels, nullptr);
    } else if (owned) {
        m_pData = *owned;
        *owned = nullptr;
    } else {
        m_pData = new unsigned char[bufferSize(w, h, channels)];
        std::memcpy(m_pData, pixels, bufferSize(w, h, channels));
    }
    m_iWidth = w;
    m_iHeight = h;
    m_iChannels = outChannels;
}

// Attaches alpha while copying: grey becomes RGB or RGBA, RGB gains a fourth channel, and RGBA has
// alpha multiplied into its own.
Image::Image(const Image& picture, const unsigned char* alpha)
    : m_iWidth(picture.m_iWidth), m_iHeight(picture.m_iHeight), m_iChannels(picture.m_iChannels),
      m_pData(nullptr) {
    // A source without pixels gives a copy with its dimensions but no data.
    if (!picture.m_pData) return;
    if (picture.m_iChannels == 1) {
        m_pData = fromGrey(bufferSize(m_iWidth, m_iHeight, 1), picture.m_pData, alpha);
        m_iChannels = alpha ? 4 : 3;
        return;
    }
    if (alpha && picture.m_iChannels == 3) {
        m_pData = rgbaFrom(bufferSize(m_iWidth, m_iHeight, 1), picture.m_pData, [alpha](size_t i) { return alpha[i]; });
        m_iChannels = 4;
        return;
    }
    const size_t n = bufferSize(m_iWidth, m_iHeight, m_iChannels);
    m_pData = new unsigned char[n];
    std::memcpy(m_pData, picture.m_pData, n);
    if (alpha) foldAlpha(alpha);
}

// A four-channel image multiplies: stored 200 with given 128 gives 100.39, kept as 100. Any other
// count is read as packed RGB and replaced by RGBA carrying alpha as given.
void Image::foldAlpha(const unsigned char* alpha) {
    const size_t pixels = bufferSize(m_iWidth, m_iHeight, 1);
    if (m_iChannels != 4) {
        unsigned char* data = rgbaFrom(pixels, m_pData, [alpha](size_t i) { return alpha[i]; });
        delete[] m_pData;
        m_pData = data;
        m_iChannels = 4;
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char& a = m_pData[i * 4 + 3];
        const float product = a * static_cast<float>(alpha[i]) / 255.0f;
        a = static_cast<unsigned char>(std::min(std::max(product, 0.0f), 255.0f));
    }
}

void Image::createImage(wxImage& out, int width, int height, bool upright) const {
    if (!m_pData) return;
    // Crops only when both sides asked are positive, fit inside and at least one is smaller;
    // otherwise the whole image is exported. The crop keeps the first stored rows and columns, the
    // bottom-left corner.
    const bool cropping = width > 0 && height > 0 && m_iWidth >= width && m_iHeight >= height &&
                          (width < m_iWidth || height < m_iHeight);
    if (!cropping) {
        width = m_iWidth;
        height = m_iHeight;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // The extra byte keeps the request non-zero for an empty picture; with static_data false,
    // wxImage takes over the buffer and frees it.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(rowBytes * height + 1));
    if (!data) return;
    // Three-channel, uncropped, stored-order export is one block copy; every other case goes row
    // by row.
    if (m_iChannels == 3 && !cropping && !upright) {
        std::memcpy(data, m_pData, rowBytes * height);
    } else {
        for (int y = 0; y < height; ++y) {
            const unsigned char* src = m_pData + static_cast<size_t>(y) * m_iWidth * m_iChannels;
            // upright writes stored row y to row height-1-y, turning the bottom-first buffer into
            // wx's top-first order.
            unsigned char* dst = data + static_cast<size_t>(upright ? height - 1 - y : y) * rowBytes;
            if (m_iChannels == 3) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            // Four-channel pixels lose their alpha here.
            for (int x = 0; x < width; ++x, src += m_iChannels, dst += 3) {
                dst[0] = src[0]; dst[1] = src[1]; dst[2] = src[2];
            }
        }
    }
    out.Create(width, height, data, false);
}

}  // namespace inkwave
