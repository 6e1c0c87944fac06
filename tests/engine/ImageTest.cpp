#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <wx/image.h>
#include <wx/string.h>

#include "engine/Image.h"
#include "engine/PictureCache.h"

using namespace inkwave;

namespace {

// Writes a w x h PNG whose pixel (x, row) from the top carries x in red and
// row in green; with alpha, every pixel gets `alpha`.
std::string writePicture(const std::string& name, int w, int h, int alpha = -1) {
    wxImage picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7);
    if (alpha >= 0) {
        picture.InitAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) picture.SetAlpha(x, y, static_cast<unsigned char>(alpha));
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("inkwave-image-test-" + std::to_string(::getpid()) + "-" + name + ".png");
    EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
    return file.string();
}

const unsigned char* pixel(const Image& image, int x, int y) {
    return image.m_pData + (static_cast<size_t>(y) * image.m_iWidth + x) * image.m_iChannels;
}

}  // namespace

TEST(Image, ColourConstructorClampsAndTruncatesEachComponent) {
    Image rgb(2, 2, nk::math::vec4<float>(1.5f, -0.2f, 0.5f, 0.3f), nullptr);
    ASSERT_EQ(rgb.m_iChannels, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgb.m_pData[i * 3 + 0], 255);
        EXPECT_EQ(rgb.m_pData[i * 3 + 1], 0);
        EXPECT_EQ(rgb.m_pData[i * 3 + 2], 127);
    }
    const unsigned char alpha[4] = {1, 2, 3, 4};
    Image rgba(2, 2, nk::math::vec4<float>(0, 1, 0, 1), alpha);
    ASSERT_EQ(rgba.m_iChannels, 4);
    EXPECT_EQ(rgba.m_pData[3 * 4 + 3], 4);
    EXPECT_EQ(rgba.m_pData[3 * 4 + 1], 255);
}

TEST(Image, CopiesAreDeepAndClearKeepsTheSize) {
    Image a(3, 2, 3);
    std::memset(a.m_pData, 9, 18);
    Image b(a);
    ASSERT_NE(a.m_pData, b.m_pData);
    EXPECT_EQ(std::memcmp(a.m_pData, b.m_pData, 18), 0);
    b.m_pData[0] = 1;
    EXPECT_EQ(a.m_pData[0], 9);

    a.clear();
    EXPECT_FALSE(a.isOk());
    EXPECT_EQ(a.m_iWidth, 3);
    EXPECT_EQ(a.m_iHeight, 2);
    Image c(a);
    EXPECT_FALSE(c.isOk());
    EXPECT_FALSE(Image().isOk());
}

TEST(Image, InitCombinesRgbWithAlphaAndMask) {
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    const unsigned char alpha[2] = {128, 255};
    const unsigned char mask[2] = {128, 100};
    Image image(1, 1, 3);
    image.init(2, 1, rgb, alpha, mask);
    ASSERT_EQ(image.m_iChannels, 4);
    EXPECT_EQ(image.m_iWidth, 2);
    EXPECT_EQ(image.m_pData[3], 64);
    EXPECT_EQ(image.m_pData[7], 100);
    EXPECT_EQ(image.m_pData[4], 4);
    Image plain(2, 1, rgb, alpha);
    EXPECT_EQ(plain.m_pData[3], 128);
    EXPECT_EQ(plain.m_pData[6], 6);
}

TEST(Image, CreateImageCropsOnlyWhenAskedForASmallerPart) {
    Image image(20, 20, 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            unsigned char* p = image.m_pData + (y * 20 + x) * 4;
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 5;
            p[3] = 0;
        }
    struct Case { int w, h, outW, outH; };
    for (const Case& c : {Case{0, 0, 20, 20}, Case{30, 10, 20, 20}, Case{20, 20, 20, 20}, Case{10, 10, 10, 10}}) {
        wxImage out;
        image.createImage(out, c.w, c.h);
        ASSERT_TRUE(out.IsOk());
        EXPECT_EQ(out.GetWidth(), c.outW);
        EXPECT_EQ(out.GetHeight(), c.outH);
        // Buffer order is kept: wx row y is buffer row y.
        EXPECT_EQ(out.GetRed(c.outW - 1, 3), c.outW - 1);
        EXPECT_EQ(out.GetGreen(0, c.outH - 1), c.outH - 1);
    }
    wxImage untouched;
    Image().createImage(untouched, 0, 0);
    EXPECT_FALSE(untouched.IsOk());
}

TEST(Image, LoadingFlipsAndCropsToTheBottomLeft) {
    const std::string wide = writePicture("wide", 200, 100);
    const std::string tall = writePicture("tall", 100, 200);

    Image original(wxString::FromUTF8(wide), -1, -1, nullptr, true);
    ASSERT_TRUE(original.isOk());
    EXPECT_EQ(original.m_iWidth, 200);
    EXPECT_EQ(original.m_iChannels, 3);
    EXPECT_EQ(pixel(original, 0, 0)[1], 99);  // bottom row of the picture comes first
    EXPECT_EQ(pixel(original, 0, 99)[1], 0);

    Image croppedWide(wxString::FromUTF8(wide), 100, 100, nullptr, true);
    ASSERT_EQ(croppedWide.m_iWidth, 100);
    EXPECT_LE(pixel(croppedWide, 99, 50)[0], 100);  // the left square, not squeezed
    Image squeezedWide(wxString::FromUTF8(wide), 100, 100, nullptr, false);
    EXPECT_GT(pixel(squeezedWide, 99, 50)[0], 190);

    Image croppedTall(wxString::FromUTF8(tall), 100, 100, nullptr, true);
    ASSERT_EQ(croppedTall.m_iHeight, 100);
    EXPECT_GE(pixel(croppedTall, 50, 99)[1], 99);  // the bottom square
    EXPECT_GE(pixel(croppedTall, 50, 0)[1], 195);

    std::remove(wide.c_str());
    std::remove(tall.c_str());
}

TEST(Image, LoadingCombinesFileAlphaWithTheCallersPlane) {
    const std::string translucent = writePicture("alpha", 4, 4, 128);
    const std::string opaque = writePicture("opaque", 4, 4);
    unsigned char plane[16];
    std::memset(plane, 128, sizeof plane);

    Image both(wxString::FromUTF8(translucent), -1, -1, plane, false);
    ASSERT_EQ(both.m_iChannels, 4);
    EXPECT_EQ(pixel(both, 1, 1)[3], 64);
    Image fileOnly(wxString::FromUTF8(translucent), -1, -1, nullptr, false);
    EXPECT_EQ(pixel(fileOnly, 1, 1)[3], 128);
    Image planeOnly(wxString::FromUTF8(opaque), -1, -1, plane, false);
    ASSERT_EQ(planeOnly.m_iChannels, 4);
    EXPECT_EQ(pixel(planeOnly, 2, 3)[3], 128);

    std::remove(translucent.c_str());
    std::remove(opaque.c_str());
}

TEST(Image, UnreadableFilesGiveAnEmptyImage) {
    Image missing(wxString::FromUTF8("/nonexistent/picture.png"), 10, 10, nullptr, true);
    EXPECT_FALSE(missing.isOk());
    const std::filesystem::path truncated = std::filesystem::temp_directory_path() / "inkwave-image-test-truncated.png";
    {
        const std::string full = writePicture("full", 64, 64);
        FILE* in = std::fopen(full.c_str(), "rb");
        char buffer[80];
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        std::fclose(in);
        FILE* out = std::fopen(truncated.string().c_str(), "wb");
        std::fwrite(buffer, 1, n, out);
        std::fclose(out);
        std::remove(full.c_str());
    }
    Image cut(wxString::FromUTF8(truncated.string()), -1, -1, nullptr, false);
    EXPECT_FALSE(cut.isOk());
    std::filesystem::remove(truncated);
}

static bool sameBytes(const Image& a, const Image& b) {
    return a.m_iWidth == b.m_iWidth && a.m_iHeight == b.m_iHeight && a.m_iChannels == b.m_iChannels &&
           std::memcmp(a.m_pData, b.m_pData, static_cast<size_t>(a.m_iWidth) * a.m_iHeight * a.m_iChannels) == 0;
}

// A grey PNG (read one byte a pixel) gives, at every size, crop and caller's
// alpha, the bytes of the same picture saved as RGB; read ahead, too.
TEST(Image, GreyFilesGiveTheBytesOfTheSamePictureInRgb) {
    wxImage picture(61, 37);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x) {
            const auto v = static_cast<unsigned char>((x * 37 + y * 101) ^ (x * y));
            picture.SetRGB(x, y, v, v, v);
        }
    const auto base = std::filesystem::temp_directory_path() / ("inkwave-image-test-" + std::to_string(::getpid()));
    const std::string rgb = base.string() + "-rgb.png", grey = base.string() + "-grey.png";
    picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(grey), wxBITMAP_TYPE_PNG));
    // The grey file as wx reads it, saved again as RGB.
    wxImage asRead;
    ASSERT_TRUE(asRead.LoadFile(wxString::FromUTF8(grey), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(asRead.SaveFile(wxString::FromUTF8(rgb), wxBITMAP_TYPE_PNG));
    std::unique_ptr<unsigned char[]> plane(new unsigned char[200 * 150]);
    for (int i = 0; i < 200 * 150; ++i) plane[i] = static_cast<unsigned char>(i * 13);

    for (auto size : {std::pair<int, int>{-1, -1}, {61, 37}, {200, 150}, {30, 20}, {150, 20}, {20, 90}})
        for (bool crop : {false, true})
            for (const unsigned char* alpha : {static_cast<const unsigned char*>(nullptr), static_cast<const unsigned char*>(plane.get())}) {
                SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second) +
                             (crop ? " cropped" : "") + (alpha ? " with alpha" : ""));
                if (alpha && size.first < 0) continue;
                const Image expected(wxString::FromUTF8(rgb), size.first, size.second, alpha, crop);
                ASSERT_TRUE(expected.isOk());
                EXPECT_TRUE(sameBytes(Image(wxString::FromUTF8(grey), size.first, size.second, alpha, crop), expected));
                PictureCache::clear();
                PictureCache::prefetch(grey);
                const std::shared_ptr<const Image> ahead = PictureCache::load(grey, size.first, size.second, crop);
                ASSERT_TRUE(ahead);
                EXPECT_TRUE(sameBytes(Image(*ahead, alpha), expected));
            }
    PictureCache::clear();
    std::remove(rgb.c_str());
    std::remove(grey.c_str());
}

// A kept picture is the one the file constructor makes, at each size asked,
// and serves again until the file changes; the caller's alpha folds in alike.
TEST(PictureCache, KeepsScaledPicturesWhileTheFileIsUnchanged) {
    PictureCache::clear();
    const std::string opaque = writePicture("cached", 40, 30);
    const std::string translucent = writePicture("cached-alpha", 40, 30, 200);
    unsigned char plane[25 * 17];
    for (size_t i = 0; i < sizeof plane; ++i) plane[i] = static_cast<unsigned char>(i * 7);

    for (const std::string& file : {opaque, translucent})
        for (bool crop : {false, true}) {
            SCOPED_TRACE(file + (crop ? " cropped" : ""));
            std::shared_ptr<const Image> first = PictureCache::load(file, 25, 17, crop);
            ASSERT_TRUE(first);
            EXPECT_TRUE(sameBytes(*first, Image(wxString::FromUTF8(file), 25, 17, nullptr, crop)));
            EXPECT_EQ(PictureCache::load(file, 25, 17, crop), first);  // no second decode
            EXPECT_TRUE(sameBytes(Image(*first, plane), Image(wxString::FromUTF8(file), 25, 17, plane, crop)));
            EXPECT_TRUE(sameBytes(Image(*first, nullptr), *first));
        }
    std::shared_ptr<const Image> own = PictureCache::load(opaque, -1, -1, false);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->m_iWidth, 40);
    EXPECT_NE(PictureCache::load(opaque, 25, 17, false), own);

    // Rewritten with other pixels and another size: read again.
    std::shared_ptr<const Image> before = PictureCache::load(opaque, 25, 17, false);
    {
        wxImage other(50, 20);
        other.SetRGB(wxRect(0, 0, 50, 20), 9, 99, 199);
        ASSERT_TRUE(other.SaveFile(wxString::FromUTF8(opaque), wxBITMAP_TYPE_PNG));
    }
    std::shared_ptr<const Image> after = PictureCache::load(opaque, 25, 17, false);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->m_pData[0], 9);
    EXPECT_EQ(after->m_pData[1], 99);

    // Unreadable files are not kept; the cache stays bounded.
    std::remove(opaque.c_str());
    EXPECT_FALSE(PictureCache::load(opaque, 25, 17, false));
    EXPECT_FALSE(PictureCache::load("", 25, 17, false));
    for (int size = 1; size <= 20; ++size) EXPECT_TRUE(PictureCache::load(translucent, size, size, false));
    EXPECT_LE(PictureCache::size(), 8u);
    std::remove(translucent.c_str());
    PictureCache::clear();
    EXPECT_EQ(PictureCache::size(), 0u);
}

// A picture over the byte budget (a poster-size batch render's) is served but
// not held afterwards, and does not push out the pictures the preview reuses.
TEST(PictureCache, ServesAPictureOverTheBudgetWithoutKeepingIt) {
    PictureCache::clear();
    const std::string file = writePicture("budget", 40, 30);
    const size_t budget = PictureCache::setByteBudget(2 * 25 * 17 * 3);

    std::shared_ptr<const Image> small = PictureCache::load(file, 25, 17, false);
    ASSERT_TRUE(small);
    EXPECT_EQ(PictureCache::size(), 1u);

    std::weak_ptr<const Image> large = PictureCache::load(file, 40, 30, false);
    EXPECT_TRUE(large.expired());  // nobody holds it once the caller lets go
    EXPECT_EQ(PictureCache::size(), 1u);
    std::shared_ptr<const Image> again = PictureCache::load(file, 40, 30, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_iWidth, 40);
    EXPECT_TRUE(sameBytes(*again, Image(wxString::FromUTF8(file), 40, 30, nullptr, false)));

    EXPECT_EQ(PictureCache::load(file, 25, 17, false), small);  // still a hit
    EXPECT_EQ(PictureCache::load(file, 20, 10, false), PictureCache::load(file, 20, 10, false));
    EXPECT_EQ(PictureCache::size(), 2u);

    // A budget lowered below a kept picture lets it go.
    PictureCache::setByteBudget(20 * 10 * 3);
    EXPECT_EQ(PictureCache::size(), 1u);
    EXPECT_NE(PictureCache::load(file, 25, 17, false), small);

    PictureCache::setByteBudget(budget);
    std::remove(file.c_str());
    PictureCache::clear();
}

// A picture read ahead gives, at every size and crop, the bytes a plain load
// gives; it is read once, not again while kept; a file changed after it was
// read ahead is read anew; files that are no plain PNG wait for their load.
TEST(PictureCache, PicturesReadAheadGiveTheSameBytes) {
    PictureCache::clear();
    const std::string plain = writePicture("ahead", 40, 30);
    const std::string translucent = writePicture("ahead-alpha", 40, 30, 200);
    for (const std::string& file : {plain, translucent})
        for (bool crop : {false, true})
            for (auto size : {std::pair<int, int>{25, 17}, {-1, -1}, {80, 20}, {40, 30}}) {
                SCOPED_TRACE(file + (crop ? " cropped " : " ") + std::to_string(size.first));
                PictureCache::clear();
                PictureCache::prefetch(file);
                EXPECT_EQ(PictureCache::pendingCount(), 1u);
                const std::shared_ptr<const Image> ahead = PictureCache::load(file, size.first, size.second, crop);
                ASSERT_TRUE(ahead);
                EXPECT_EQ(PictureCache::pendingCount(), 0u);  // taken by the load
                EXPECT_TRUE(sameBytes(*ahead, Image(wxString::FromUTF8(file), size.first, size.second, nullptr, crop)));
            }
    // Kept: not read ahead again.
    PictureCache::prefetch(translucent);
    EXPECT_EQ(PictureCache::pendingCount(), 0u);

    // Changed after it was read ahead: the load reads the new file.
    PictureCache::clear();
    PictureCache::prefetch(plain);
    {
        wxImage other(50, 20);
        other.SetRGB(wxRect(0, 0, 50, 20), 9, 99, 199);
        ASSERT_TRUE(other.SaveFile(wxString::FromUTF8(plain), wxBITMAP_TYPE_PNG));
    }
    const std::shared_ptr<const Image> after = PictureCache::load(plain, 25, 17, false);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->m_pData[1], 99);
    // Missing and unreadable files are not read ahead; clear waits for and
    // forgets what is.
    PictureCache::prefetch("/nonexistent/picture.png");
    PictureCache::prefetch("");
    EXPECT_LE(PictureCache::pendingCount(), 1u);  // at most the changed file's reading, never loaded
    PictureCache::clear();
    EXPECT_EQ(PictureCache::pendingCount(), 0u);
    std::remove(plain.c_str());
    std::remove(translucent.c_str());
}
