// JPEG files libjpeg writes, in each colour form, decoded to the pixels
// written (within what quality 100 at full chroma loses) or, subsampled, to
// the pixels libjpeg gives by its plain calls; hostile ones (sizes past the
// bound, cut files, scan bombs) refused with a reason, and every cut or
// damaged copy read without a fault (run under the address sanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "JpegFiles.h"
#include "PictureChecks.h"
#include "engine/pictures/PictureFormats.h"
#include "support/PeakResident.h"

namespace inkwave {
namespace {

using namespace jpeg_files;
using namespace picture_checks;

// Smooth pixels, `components` a pixel, different in every channel.
std::vector<unsigned char> ramp(int width, int height, int components)
{
    std::vector<unsigned char> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p.push_back(static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + c * 60) % 256));
    return p;
}

// The largest difference of a channel from the expected pixels (`channels`
// a pixel, as the picture must have).
int largestDifference(const DecodedPicture& picture, const std::vector<unsigned char>& want)
{
    int largest = 0;
    for (size_t i = 0; i < picture.bytes() && i < want.size(); ++i)
        largest = std::max(largest, std::abs(int(picture.pixels[i]) - int(want[i])));
    return largest;
}

// An Adobe file's CMYK (stored inverted: 0 is full ink) as RGB, rounded;
// other files' CMYK plain.
std::vector<unsigned char> cmykAsRgb(const std::vector<unsigned char>& cmyk, bool inverted)
{
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i < cmyk.size(); i += 4) {
        const int k = inverted ? cmyk[i + 3] : 255 - cmyk[i + 3];
        for (int c = 0; c < 3; ++c) {
            const int v = inverted ? cmyk[i + c] : 255 - cmyk[i + c];
            rgb.push_back(static_cast<unsigned char>((v * k + 127) / 255));
        }
    }
    return rgb;
}

// libjpeg's own decoding of a file by its plain calls, to RGB.
std::vector<unsigned char> libjpegPixels(const std::vector<unsigned char>& file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> pixels(size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// 37 x 29: neither side a multiple of a block, more rows than the decoder
// reads at once.
constexpr int kWidth = 37, kHeight = 29;

JpegForm form(int components, J_COLOR_SPACE in, J_COLOR_SPACE stored)
{
    return {kWidth, kHeight, components, in, stored};
}

TEST(JpegDecoder, EachColourFormWithinTheLossOfQuality100)
{
    struct Case {
        std::string name;
        JpegForm form;
        int channels;
    };
    JpegForm progressive = form(3, JCS_RGB, JCS_YCbCr);
    progressive.progressive = true;
    JpegForm plainCmyk = form(4, JCS_CMYK, JCS_CMYK);
    plainCmyk.adobeMarker = false;
    const Case cases[] = {
        {"grey, one channel", form(1, JCS_GRAYSCALE, JCS_GRAYSCALE), 1},
        {"YCbCr 4:4:4", form(3, JCS_RGB, JCS_YCbCr), 3},
        {"YCbCr 4:4:4 progressive", progressive, 3},
        {"RGB stored as RGB", form(3, JCS_RGB, JCS_RGB), 3},
        {"Adobe CMYK, inverted", form(4, JCS_CMYK, JCS_CMYK), 3},
        {"Adobe YCCK, inverted", form(4, JCS_CMYK, JCS_YCCK), 3},
        {"CMYK without Adobe's marker, plain", plainCmyk, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> written = ramp(kWidth, kHeight, c.form.components);
        const std::vector<unsigned char> file = writeJpeg(c.form, written);
        DecodedPicture out;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;
        EXPECT_EQ(out.width, kWidth);
        EXPECT_EQ(out.height, kHeight);
        ASSERT_EQ(out.channels, c.channels);
        const std::vector<unsigned char> want =
            c.form.components == 4 ? cmykAsRgb(written, c.form.adobeMarker) : written;
        EXPECT_LE(largestDifference(out, want), 3);
    }
}

// The CMYK conversion, on flat colours that survive the compression exactly.
TEST(JpegDecoder, AdobeCmykIsReadInverted)
{
    JpegForm f = form(4, JCS_CMYK, JCS_CMYK);
    f.width = f.height = 8;
    const unsigned char cmyk[4] = {255, 128, 0, 200};
    std::vector<unsigned char> written;
    for (int i = 0; i < 64; ++i) written.insert(written.end(), cmyk, cmyk + 4);
    for (bool adobe : {true, false}) {
        f.adobeMarker = adobe;
        const std::vector<unsigned char> file = writeJpeg(f, written);
        DecodedPicture out;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;
        ASSERT_EQ(out.channels, 3);
        // Inverted: r = 255 * 200 / 255, g = 128 * 200 / 255 = 100.4, b = 0.
        // Plain: r = 0, g = 127 * 55 / 255 = 27.4, b = 255 * 55 / 255.
        const std::vector<unsigned char> want = adobe ? std::vector<unsigned char>{200, 100, 0}
                                                      : std::vector<unsigned char>{0, 27, 55};
        EXPECT_EQ(std::vector<unsigned char>(out.pixels.get(), out.pixels.get() + 3), want) << adobe;
    }
}

TEST(JpegDecoder, SubsampledFilesGiveLibjpegsOwnPixels)
{
    for (bool progressive : {false, true}) {
        JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
        f.width = 45;
        f.height = 83;
        f.quality = 75;
        f.fullChroma = false;
        f.progressive = progressive;
        const std::vector<unsigned char> file = writeJpeg(f, ramp(f.width, f.height, 3));
        DecodedPicture out;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;
        ASSERT_EQ(out.channels, 3);
        EXPECT_EQ(std::vector<unsigned char>(out.pixels.get(), out.pixels.get() + out.bytes()), libjpegPixels(file))
            << progressive;
    }
}

TEST(JpegDecoder, FileLackingOnlyItsEndMarkerIsRead)
{
    for (bool progressive : {false, true}) {
        JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
        f.progressive = progressive;
        std::vector<unsigned char> file = writeJpeg(f, ramp(kWidth, kHeight, 3));
        DecodedPicture whole, out;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(file.data(), file.size(), whole, reason)) << reason;
        file.resize(file.size() - 2);
        ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;
        ASSERT_EQ(out.bytes(), whole.bytes());
        EXPECT_TRUE(std::equal(out.pixels.get(), out.pixels.get() + out.bytes(), whole.pixels.get())) << progressive;
    }
}

// libjpeg would fill the rest of a cut file with grey; it is refused.
TEST(JpegDecoder, FilesCutInTheirPixelDataAreRefused)
{
    struct Form {
        std::string name;
        bool progressive, arithmetic;
    };
    const Form forms[] = {{"baseline", false, false},
                          {"progressive", true, false},
                          {"arithmetic", false, true},
                          {"arithmetic progressive", true, true}};
    for (const Form& shape : forms) {
        SCOPED_TRACE(shape.name);
        JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
        f.progressive = shape.progressive;
        f.arithmetic = shape.arithmetic;
        const std::vector<unsigned char> whole = writeJpeg(f, ramp(kWidth, kHeight, 3));
        DecodedPicture out;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(whole.data(), whole.size(), out, reason)) << reason;
        const size_t scan = findMarker(whole, 0xDA);
        ASSERT_GT(scan, 0u);
        // Within the first scan, and (progressive) within later ones; the
        // arithmetic decoder reads zeros past the end without a word, so an
        // arithmetic file lacking only its end marker is refused too.
        std::vector<size_t> cuts = {scan + 40, scan + (whole.size() - scan) / 2, whole.size() - 12};
        if (shape.arithmetic) cuts.push_back(whole.size() - 2);
        for (size_t at : cuts) {
            SCOPED_TRACE(at);
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
            EXPECT_FALSE(decodeJpeg(cut.data(), cut.size(), out, reason));
            EXPECT_EQ(reason, "the pixel data ends early (a cut or damaged file)");
            EXPECT_FALSE(out.pixels);
        }
    }
}

// A sequential colour file of three scans, one a component.
JpegForm scanAComponent()
{
    JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
    for (int c = 0; c < 3; ++c) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = c;
        scan.Se = 63;
        f.scans.push_back(scan);
    }
    return f;
}

// Files of several scans, each cut where one scan ends and the next would
// start: libjpeg takes the end of the bytes for the end of the picture and
// gives grey for a component never scanned, blocks for a progression cut
// short. Refused; cut after the last scan (only the end marker missing) or
// followed by junk after the end marker, read as the whole file.
TEST(JpegDecoder, FilesEndingBetweenScansAreRefused)
{
    const JpegForm sequential = scanAComponent();
    JpegForm progressive = form(3, JCS_RGB, JCS_YCbCr);
    progressive.progressive = true;
    JpegForm subsampled = progressive;
    subsampled.fullChroma = false;
    JpegForm grey = form(1, JCS_GRAYSCALE, JCS_GRAYSCALE);
    grey.progressive = true;
    const struct {
        std::string name;
        JpegForm form;
        int components;
    } cases[] = {
        {"sequential, a scan a component", sequential, 3},
        {"progressive 4:4:4", progressive, 3},
        {"progressive 4:2:0", subsampled, 3},
        {"progressive grey", grey, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> whole = writeJpeg(c.form, ramp(kWidth, kHeight, c.components));
        DecodedPicture all;
        std::string reason;
        ASSERT_TRUE(decodeJpeg(whole.data(), whole.size(), all, reason)) << reason;
        const std::vector<size_t> ends = scanEnds(whole);
        ASSERT_GE(ends.size(), 3u);
        for (size_t i = 0; i + 1 < ends.size(); ++i) {
            SCOPED_TRACE("cut after scan " + std::to_string(i + 1) + " of " + std::to_string(ends.size()));
            expectRefusedSaying(decodeJpeg, FileBytes(whole.data(), ends[i]),
                                "the pixel data ends early (a cut or damaged file)");
        }
        std::vector<unsigned char> junk = whole;
        junk.insert(junk.end(), {0x12, 0xFF, 0xDA, 0x00, 0xFF, 0xD9, 0x77});
        for (const FileBytes file : {FileBytes(whole.data(), ends.back()), FileBytes(junk)}) {
            DecodedPicture out;
            ASSERT_TRUE(decode(decodeJpeg, file, out, reason)) << reason;
            ASSERT_EQ(out.bytes(), all.bytes());
            EXPECT_TRUE(std::equal(out.pixels.get(), out.pixels.get() + out.bytes(), all.pixels.get()));
        }
    }
}

// A file whose end marker comes before a component has had a scan: libjpeg
// would give that component grey.
TEST(JpegDecoder, ComponentWithoutAScanIsRefused)
{
    const JpegForm sequential = scanAComponent();
    const std::vector<unsigned char> whole = writeJpeg(sequential, ramp(kWidth, kHeight, 3));
    const std::vector<size_t> ends = scanEnds(whole);
    ASSERT_EQ(ends.size(), 3u);
    std::vector<unsigned char> twoScans(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(ends[1]));
    twoScans.insert(twoScans.end(), {0xFF, 0xD9});
    expectRefusedSaying(decodeJpeg, twoScans, "a colour component has no scan");
}

TEST(JpegDecoder, SizesPastTheBoundAreRefusedBeforeDecoding)
{
    const std::vector<unsigned char> small = writeJpeg(form(3, JCS_RGB, JCS_YCbCr), ramp(kWidth, kHeight, 3));
    struct Case {
        unsigned width, height;
        std::string reason;
    };
    const Case cases[] = {
        {65500, 65500, "65500x65500 is larger than the pictures read"},
        {16385, 1, "16385x1 is larger than the pictures read"},
        {9000, 8000, "9000x8000 is larger than the pictures read"},  // 72 megapixels
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file = small;
        setSize(file, c.width, c.height);
        expectRefusedSaying(decodeJpeg, file, c.reason);
    }
    // Within the bound, a few kilobytes declaring 64 megapixels: refused
    // where the data runs out, not after decoding 64 megapixels of grey (the
    // picture's 192 MB, and a progressive file's coefficients, would be
    // written whole: the memory touched tells).
    bool measured = true;
    for (bool progressive : {false, true}) {
        JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
        f.progressive = progressive;
        std::vector<unsigned char> file = writeJpeg(f, ramp(kWidth, kHeight, 3));
        setSize(file, 8192, 8192);
        DecodedPicture out;
        std::string reason;
        const test_support::PeakResidentGrowth peak;
        EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out, reason));
        EXPECT_EQ(reason, "the pixel data ends early (a cut or damaged file)");
        measured = measured && peak.measures();
        if (peak.measures()) {
            EXPECT_LT(peak.grownKb(), 64 << 10) << "kB touched";
        }
    }
    if (!measured) GTEST_SKIP() << test_support::kPeakNotMeasured;
}

// Each scan passes over all the blocks of its components: files of a great
// many small scans are refused before the passes add up.
TEST(JpegDecoder, ScanBombsAreRefused)
{
    JpegForm grey = form(1, JCS_GRAYSCALE, JCS_GRAYSCALE);
    grey.width = grey.height = 64;
    const std::vector<unsigned char> greyPixels(64 * 64, 77);
    DecodedPicture out;
    std::string reason;

    // 60 scans over the one component: more than encoders write, read.
    grey.scans = scanEveryBit(1, {0});
    grey.scans.resize(60);
    std::vector<unsigned char> file = writeJpeg(grey, greyPixels);
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;
    EXPECT_EQ(out.pixels[0], 77);
    EXPECT_EQ(out.pixels[64 * 64 - 1], 77);

    // All 631, each a pass over the picture.
    grey.scans = scanEveryBit(1, {0});
    file = writeJpeg(grey, greyPixels);
    EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out, reason));
    EXPECT_EQ(reason, "too many scans for its size");

    // 1263 scans, nearly all of a chroma component with a sixteenth of the
    // luma's blocks (luma sampled 4 x 4): within the passes, past the scans.
    JpegForm colour = form(3, JCS_RGB, JCS_YCbCr);
    colour.width = colour.height = 64;
    colour.lumaSampling = 4;
    colour.scans = scanEveryBit(3, {1, 2});
    file = writeJpeg(colour, ramp(64, 64, 3));
    EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out, reason));
    EXPECT_EQ(reason, "too many scans");
    colour.scans = scanEveryBit(3, {1});  // 633
    file = writeJpeg(colour, ramp(64, 64, 3));
    EXPECT_TRUE(decodeJpeg(file.data(), file.size(), out, reason)) << reason;

    // The same scan over and over: a progression libjpeg corrects (with a
    // warning each time) until it gives up on the file.
    colour = form(3, JCS_RGB, JCS_YCbCr);
    colour.progressive = true;
    file = repeatFirstScan(writeJpeg(colour, ramp(kWidth, kHeight, 3)), 2000);
    EXPECT_FALSE(decodeJpeg(file.data(), file.size(), out, reason));
    EXPECT_EQ(reason, "too much corrupt data");
}

TEST(JpegDecoder, WhatIsNoPictureIsRefusedWithAReason)
{
    JpegForm two = form(2, JCS_UNKNOWN, JCS_UNKNOWN);
    const std::vector<unsigned char> twoComponents = writeJpeg(two, ramp(kWidth, kHeight, 2));
    std::vector<unsigned char> noHeight = writeJpeg(form(3, JCS_RGB, JCS_YCbCr), ramp(kWidth, kHeight, 3));
    setSize(noHeight, kWidth, 0);
    struct Case {
        std::string name;
        std::vector<unsigned char> file;
        std::string reason;
    };
    const Case cases[] = {
        {"empty", {}, "Empty input file"},
        {"not a JPEG file", {'G', 'I', 'F', '8', '9', 'a'}, "Not a JPEG file: starts with 0x47 0x49"},
        {"start of image only", {0xFF, 0xD8}, "JPEG datastream contains no image"},
        {"start and end of image", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
        {"two components", twoComponents, "unknown colour form"},
        {"height 0", noHeight, "Empty JPEG image (DNL not supported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedSaying(decodeJpeg, c.file, c.reason);
    }
}

// Under the address sanitizer: every cut, and bytes changed all through a
// baseline and a progressive file, read in bounds or refused with a reason.
TEST(JpegDecoder, CutAndDamagedFilesStayInBounds)
{
    for (bool progressive : {false, true}) {
        JpegForm f = form(3, JCS_RGB, JCS_YCbCr);
        f.width = f.height = 24;
        f.quality = 90;
        f.fullChroma = false;
        f.progressive = progressive;
        const std::vector<unsigned char> whole = writeJpeg(f, ramp(24, 24, 3));
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        expectCutAndDamagedReadOrRefused(decodeJpeg, whole, randomBytes(12345, 2000, 4), Grey::oneChannel);
    }
}

}  // namespace
}  // namespace inkwave
