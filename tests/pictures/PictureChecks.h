// The checks every picture decoder's tests make: a decoder run on a file's
// bytes, a decoded picture's pixels as RGBA, the pixels or the refusal a file
// must come to, and every cut and damaged copy of a valid file read within
// the bound or refused (run under the address sanitizer, which tells a read
// outside the file: each copy is a heap block of its own size).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/pictures/DecodedPicture.h"

// A namespace of its own: every format's test helpers link into one program.
namespace inkwave::picture_checks {

// A decoder of engine/pictures/PictureFormats.h.
using Decoder = bool (*)(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason);

// The bytes of a file however the test holds them; a C string up to its NUL.
class FileBytes {
public:
    FileBytes(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    FileBytes(const std::vector<unsigned char>& bytes) : FileBytes(bytes.data(), bytes.size()) {}
    FileBytes(const std::string& text) : FileBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size()) {}
    FileBytes(const char* text) : FileBytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text)) {}
    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // A copy in a heap block of exactly its size, so that a read past its end is a fault.
    std::vector<unsigned char> copy(size_t size) const { return std::vector<unsigned char>(m_data, m_data + size); }

private:
    const unsigned char* m_data;
    size_t m_size;
};

inline bool decode(Decoder decoder, FileBytes file, DecodedPicture& out, std::string& reason)
{
    return decoder(file.data(), file.size(), out, reason);
}

// A pixel: 8-bit red, green, blue and straight alpha.
struct Rgba {
    unsigned r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& s, const Rgba& p)
{
    return s << '(' << p.r << ',' << p.g << ',' << p.b << ',' << p.a << ')';
}

// A channel of n bits scaled to 0-255, rounded: the independent form of the
// scaling the decoders must give.
inline unsigned scaled(std::uint64_t v, int bits)
{
    const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
    return static_cast<unsigned>((v * 255 + max / 2) / max);
}

// A decoded picture as RGBA bytes, top row first: grey repeated, no alpha as
// opaque.
inline std::vector<unsigned char> rgbaOf(const DecodedPicture& picture)
{
    std::vector<unsigned char> rgba;
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    rgba.reserve(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = picture.pixels.get() + i * picture.channels;
        if (picture.channels == 1)
            rgba.insert(rgba.end(), {p[0], p[0], p[0], 0xFF});
        else
            rgba.insert(rgba.end(), {p[0], p[1], p[2], picture.channels == 4 ? p[3] : static_cast<unsigned char>(255)});
    }
    return rgba;
}

// The same as pixels, to compare with the ones a test wrote.
inline std::vector<Rgba> pixelsOf(const DecodedPicture& picture)
{
    const std::vector<unsigned char> rgba = rgbaOf(picture);
    std::vector<Rgba> pixels;
    pixels.reserve(rgba.size() / 4);
    for (size_t i = 0; i < rgba.size(); i += 4) pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
    return pixels;
}

// How near the decoded pixels must come to the expected ones: alpha exactly,
// each colour channel within `colourLevels` (lossy or premultiplied files);
// where a pixel is clear, its colour counts unless `clearColourFree` (a format
// that gives a clear pixel no colour).
struct Match {
    int colourLevels = 0;
    bool clearColourFree = false;
};

// The picture holds the expected pixels (top row first): RGB when every one
// of them is opaque, else RGBA.
inline void expectPicture(const DecodedPicture& picture, int width, int height, const std::vector<Rgba>& expected,
                          Match match = {})
{
    ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height) << "the test's own expected pixels";
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    bool opaque = true;
    for (const Rgba& p : expected) opaque = opaque && p.a == 255;
    ASSERT_EQ(picture.channels, opaque ? 3 : 4);
    const std::vector<Rgba> got = pixelsOf(picture);
    const auto near = [&](unsigned g, unsigned w) { return std::abs(int(g) - int(w)) <= match.colourLevels; };
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Rgba &g = got[i], &w = expected[i];
        const bool colourCounts = !(match.clearColourFree && w.a == 0);
        if (g.a == w.a && (!colourCounts || (near(g.r, w.r) && near(g.g, w.g) && near(g.b, w.b)))) continue;
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << i % width << "," << i / width << " is " << g << ", not " << w;
    }
    if (wrong > 5) ADD_FAILURE() << wrong << " pixels wrong in all";
}

// The file is read, to the expected pixels.
inline void expectPixels(Decoder decoder, FileBytes file, int width, int height, const std::vector<Rgba>& expected,
                         Match match = {})
{
    DecodedPicture picture;
    std::string reason;
    ASSERT_TRUE(decode(decoder, file, picture, reason)) << reason;
    expectPicture(picture, width, height, expected, match);
}

// The file is refused with a reason holding `reasonHas`, and no pixels.
inline void expectRefused(Decoder decoder, FileBytes file, const std::string& reasonHas = "")
{
    DecodedPicture picture;
    std::string reason;
    EXPECT_FALSE(decode(decoder, file, picture, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find(reasonHas), std::string::npos) << reason;
    EXPECT_FALSE(picture.pixels);
}

// The file is refused with exactly this reason, and no pixels.
inline void expectRefusedSaying(Decoder decoder, FileBytes file, const std::string& exactReason)
{
    DecodedPicture picture;
    std::string reason;
    EXPECT_FALSE(decode(decoder, file, picture, reason));
    EXPECT_EQ(reason, exactReason);
    EXPECT_FALSE(picture.pixels);
}

// The file is read whole, and every cut of it from `shortest` bytes on is
// refused with a reason holding `reasonHas`.
inline void expectCutsRefused(Decoder decoder, FileBytes file, const std::string& reasonHas, size_t shortest = 0)
{
    DecodedPicture whole;
    std::string reason;
    ASSERT_TRUE(decode(decoder, file, whole, reason)) << reason;
    for (size_t size = shortest; size < file.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        expectRefused(decoder, file.copy(size), reasonHas);
    }
}

// Whether a decoder gives a grey picture one channel or three.
enum class Grey { asRgb, oneChannel };

// What a cut or damaged file may come to: a picture within the bound, of
// RGB or RGBA (or grey, where the decoder gives it one channel), or a
// refusal with a reason and no pixels.
inline ::testing::AssertionResult readOrRefused(Decoder decoder, FileBytes file, Grey grey = Grey::asRgb)
{
    DecodedPicture picture;
    std::string reason;
    if (!decode(decoder, file, picture, reason)) {
        if (reason.empty()) return ::testing::AssertionFailure() << "refused without a reason";
        if (picture.pixels) return ::testing::AssertionFailure() << "refused, with pixels (" << reason << ")";
        return ::testing::AssertionSuccess();
    }
    if (!picture.pixels || !pictureSizeAllowed(picture.width, picture.height))
        return ::testing::AssertionFailure() << "read to a picture of " << picture.width << "x" << picture.height
                                             << (picture.pixels ? "" : " without pixels");
    const int c = picture.channels;
    if (c != 3 && c != 4 && !(c == 1 && grey == Grey::oneChannel))
        return ::testing::AssertionFailure() << "read to a picture of " << c << " channels";
    return ::testing::AssertionSuccess();
}

// How the damaged copies of a file are made: each byte in turn set to each
// of `everyByteTo`; and `randomCopies` copies with 1 to `randomMostBytes`
// bytes set at random, seeded so that every run makes the same copies.
struct Damage {
    std::vector<unsigned char> everyByteTo;
    int randomCopies = 0, randomMostBytes = 1;
    std::uint32_t seed = 0;
};

inline Damage everyByteSetTo(std::vector<unsigned char> values)
{
    Damage d;
    d.everyByteTo = std::move(values);
    return d;
}

inline Damage randomBytes(std::uint32_t seed, int copies, int mostBytes)
{
    Damage d;
    d.randomCopies = copies;
    d.randomMostBytes = mostBytes;
    d.seed = seed;
    return d;
}

// Every cut of a valid file and every damaged copy of it: read or refused,
// never a fault.
inline void expectCutAndDamagedReadOrRefused(Decoder decoder, FileBytes file, const Damage& damage,
                                             Grey grey = Grey::asRgb)
{
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_TRUE(readOrRefused(decoder, file.copy(size), grey)) << "cut to " << size << " bytes";
    const std::vector<unsigned char> whole = file.copy(file.size());
    for (size_t at = 0; at < whole.size(); ++at)
        for (unsigned char v : damage.everyByteTo) {
            std::vector<unsigned char> damaged = whole;
            damaged[at] = v;
            EXPECT_TRUE(readOrRefused(decoder, damaged, grey)) << "byte " << at << " set to " << int(v);
        }
    std::uint32_t random = damage.seed;
    for (int copy = 0; copy < damage.randomCopies && !whole.empty(); ++copy) {
        std::vector<unsigned char> damaged = whole;
        for (int i = 0; i < 1 + copy % damage.randomMostBytes; ++i) {
            random = random * 1103515245 + 12345;
            damaged[(random >> 8) % damaged.size()] = static_cast<unsigned char>(random >> 24);
        }
        EXPECT_TRUE(readOrRefused(decoder, damaged, grey)) << "damaged copy " << copy;
    }
}

}  // namespace inkwave::picture_checks
