// The fast reader of plain PNG files (8-bit grey or RGB, no transparency,
// not interlaced; its forms are in PngDecoderTest) declines broken files and
// whatever libpng refuses or reads otherwise, so that a picture never
// depends on which reader ran; libpng then refuses the broken ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PngFiles.h"
#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/PlainPng.h"
#include "engine/pictures/PngDecoder.h"

namespace inkwave {
namespace {

using namespace png_files;

// Each row filter on its own, the first row (none above it) too: on noise,
// Paeth's ties between neighbours come up often.
TEST(PlainPng, EveryRowFilterIsUndone)
{
    const PngForm forms[] = {{"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true},
                             {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, false, true}};
    const struct {
        const char* name;
        int filter;
    } filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                   {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}};
    for (const PngForm& form : forms)
        for (const auto& filter : filters)
            for (const auto& size : pngSizes()) {
                const std::string what = std::string(form.name) + " " + filter.name + " " +
                                         std::to_string(size.first) + "x" + std::to_string(size.second);
                const Png png = makePng(size.first, size.second, form, filter.filter);
                DecodedPicture picture;
                ASSERT_TRUE(readPlainPng(bytesOf(png.bytes), png.bytes.size(), picture)) << what;
                EXPECT_TRUE(rgbaOf(picture) == png.rgba) << what;
            }
}

TEST(PlainPng, BrokenFilesAreDeclinedAndRefused)
{
    const PngForm grey{"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true};
    const std::string whole = makePng(50, 40, grey).bytes;
    std::vector<std::pair<std::string, std::string>> files;
    // Cut inside the signature, inside the header, inside the pixel data,
    // inside the last checksum of the image data, and without the end.
    for (size_t keep : {size_t(4), size_t(20), whole.size() / 2, whole.size() - 13, whole.size() - 12})
        files.push_back({"cut to " + std::to_string(keep), whole.substr(0, keep)});
    // A byte changed inside the image data: its chunk's CRC no longer holds.
    std::string changed = whole;
    changed[whole.size() / 2] = static_cast<char>(changed[whole.size() / 2] ^ 0x10);
    files.push_back({"a byte changed", changed});
    files.push_back({"text", "not a picture"});
    for (const auto& f : files) {
        DecodedPicture picture;
        picture.width = -5;
        EXPECT_FALSE(readPlainPng(bytesOf(f.second), f.second.size(), picture)) << f.first;
        EXPECT_EQ(picture.width, -5) << f.first;
        EXPECT_EQ(picture.pixels, nullptr) << f.first;
        std::string reason;
        EXPECT_FALSE(decodePng(bytesOf(f.second), f.second.size(), picture, reason)) << f.first;
        EXPECT_FALSE(reason.empty()) << f.first;
        EXPECT_EQ(picture.width, -5) << f.first;
    }
}

// The plain reader reads a file only when libpng reads it to the same
// pixels: the rows the file was made of.
TEST(PlainPng, WhatLibpngRefusesIsRefused)
{
    const PlainEdgeCases edge = plainEdgeCases();
    for (const PlainEdgeCase& c : edge.cases) {
        DecodedPicture plain, viaLibpng, decoded;
        std::string reason;
        EXPECT_EQ(readPlainPng(bytesOf(c.bytes), c.bytes.size(), plain), c.plain) << c.name;
        EXPECT_EQ(decodePngWithLibpng(bytesOf(c.bytes), c.bytes.size(), viaLibpng, reason), c.libpng)
            << c.name << ": " << reason;
        EXPECT_EQ(decodePng(bytesOf(c.bytes), c.bytes.size(), decoded, reason), c.libpng) << c.name;
        for (const DecodedPicture* picture : {&plain, &viaLibpng, &decoded}) {
            if (!picture->pixels) continue;
            ASSERT_EQ(picture->width, PlainEdgeCases::kWidth) << c.name;
            ASSERT_EQ(picture->height, PlainEdgeCases::kHeight) << c.name;
            ASSERT_EQ(picture->channels, 3) << c.name;
            for (int y = 0; y < picture->height; ++y)
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture->row(y)), picture->rowBytes()), edge.row)
                    << c.name << " row " << y;
        }
    }
}

}  // namespace
}  // namespace inkwave
