// The PNG decoder of the picture reader gives, for every form, the bytes wx's
// own PNG handler gave when pictures were read in this process (RGB, and
// alpha only when some pixel is not opaque; a plain grey file one byte a
// pixel, which wx repeats into red, green and blue); and refuses what wx
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "engine/pictures/PictureFormats.h"
#include "pictures/PngFiles.h"

namespace inkwave {
namespace {

using namespace png_files;

bool wxPicture(const std::string& bytes, wxImage& picture)
{
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return picture.LoadFile(stream, wxBITMAP_TYPE_PNG);
}

// wx's picture as RGBA, alpha 255 where it has none.
std::vector<unsigned char> rgbaOf(const wxImage& picture)
{
    const size_t pixels = static_cast<size_t>(picture.GetWidth()) * picture.GetHeight();
    std::vector<unsigned char> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.GetData()[i * 3 + c];
        rgba[i * 4 + 3] = picture.HasAlpha() ? picture.GetAlpha()[i] : 0xFF;
    }
    return rgba;
}

TEST(PngAgainstWx, SameBytesAsWxForEveryForm)
{
    for (const PngForm& form : everyPngForm())
        for (const auto& size : pngSizes()) {
            const std::string what =
                std::string(form.name) + " " + std::to_string(size.first) + "x" + std::to_string(size.second);
            const Png png = makePng(size.first, size.second, form);
            wxImage expected;
            ASSERT_TRUE(wxPicture(png.bytes, expected)) << what;
            ASSERT_FALSE(expected.HasMask()) << what;
            DecodedPicture picture;
            std::string reason;
            ASSERT_TRUE(decodePng(bytesOf(png.bytes), png.bytes.size(), picture, reason)) << what << ": " << reason;
            ASSERT_EQ(picture.width, expected.GetWidth()) << what;
            ASSERT_EQ(picture.height, expected.GetHeight()) << what;
            EXPECT_EQ(picture.channels == 4, expected.HasAlpha()) << what;
            EXPECT_EQ(picture.channels == 1, form.plain && form.colour == PNG_COLOR_TYPE_GRAY) << what;
            EXPECT_TRUE(png_files::rgbaOf(picture) == rgbaOf(expected)) << what;
        }
}

TEST(PngAgainstWx, RefusesWhatWxRefuses)
{
    const PlainEdgeCases edge = plainEdgeCases();
    for (const PlainEdgeCase& c : edge.cases) {
        wxImage expected;
        const bool byWx = wxPicture(c.bytes, expected);
        EXPECT_EQ(byWx, c.libpng) << c.name;
        DecodedPicture picture;
        std::string reason;
        EXPECT_EQ(decodePng(bytesOf(c.bytes), c.bytes.size(), picture, reason), byWx) << c.name;
        if (byWx && picture.pixels) {
            EXPECT_TRUE(png_files::rgbaOf(picture) == rgbaOf(expected)) << c.name;
        }
    }
}

}  // namespace
}  // namespace inkwave
