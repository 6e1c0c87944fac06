// The PNG decoder: every form to the pixels the file holds, worked out from
// the samples written (grey and palettes expanded, 16 bits to the high byte,
// transparency as alpha, no gamma applied); and a hostile file (a chunk
// claiming gigabytes, compressed text that inflates to gigabytes, broken
// chunk order) is refused or read in small memory, through the plain reader
// and libpng both.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PngFiles.h"
#include "engine/pictures/PictureFormats.h"
#include "engine/pictures/PlainPng.h"
#include "engine/pictures/PngDecoder.h"
#include "support/Sanitized.h"

namespace inkwave {
namespace {

using namespace png_files;

using test_support::kSanitized;

// The plain reader gives grey as one byte a pixel; libpng gives RGB, and
// RGBA only when some pixel shows through.
TEST(PngDecoder, EveryFormGivesThePixelsWritten)
{
    for (const PngForm& form : everyPngForm())
        for (const auto& size : pngSizes()) {
            const std::string what =
                std::string(form.name) + " " + std::to_string(size.first) + "x" + std::to_string(size.second);
            const Png png = makePng(size.first, size.second, form);
            ASSERT_FALSE(png.bytes.empty()) << what;
            const int rgbChannels = png.opaque() ? 3 : 4;

            DecodedPicture plain;
            plain.width = -5;
            ASSERT_EQ(readPlainPng(bytesOf(png.bytes), png.bytes.size(), plain), form.plain) << what;
            if (!form.plain) {
                EXPECT_EQ(plain.width, -5) << what << ": a declined file must leave the picture alone";
            }

            DecodedPicture viaLibpng;
            std::string reason;
            ASSERT_TRUE(decodePngWithLibpng(bytesOf(png.bytes), png.bytes.size(), viaLibpng, reason))
                << what << ": " << reason;
            DecodedPicture decoded;
            ASSERT_TRUE(decodePng(bytesOf(png.bytes), png.bytes.size(), decoded, reason)) << what << ": " << reason;

            const int plainChannels = form.colour == PNG_COLOR_TYPE_GRAY ? 1 : 3;
            const struct {
                const char* reader;
                const DecodedPicture* picture;  // none where the reader declines the form
                int channels;
            } reads[] = {{"plain", form.plain ? &plain : nullptr, plainChannels},
                         {"libpng", &viaLibpng, rgbChannels},
                         {"decodePng", &decoded, form.plain ? plainChannels : rgbChannels}};
            for (const auto& r : reads) {
                if (!r.picture) continue;
                ASSERT_EQ(r.picture->width, size.first) << what << " " << r.reader;
                ASSERT_EQ(r.picture->height, size.second) << what << " " << r.reader;
                ASSERT_EQ(r.picture->channels, r.channels) << what << " " << r.reader;
                EXPECT_TRUE(rgbaOf(*r.picture) == png.rgba) << what << " " << r.reader;
            }
        }
}

TEST(PngDecoder, WhatIsNoPictureIsRefusedWithAReason)
{
    const std::string whole = makePng(5, 4, everyPngForm()[0]).bytes;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"the signature alone", pngSignature()},
        {"text after the signature", "\x89PNG but not a picture"},
        {"a header and no image data", pngSignature() + pngHeader(2, 2) + pngChunk("IEND", "")},
        {"a side of 0", pngSignature() + pngHeader(0, 2) + pngChunk("IDAT", zlibCompressed("")) + pngChunk("IEND", "")},
        {"a side over the bound", pngSignature() + pngHeader(kMaxPictureSide + 1, 1) +
                                      pngChunk("IDAT", zlibCompressed(std::string(kMaxPictureSide * 3 + 4, '\0'))) +
                                      pngChunk("IEND", "")},
        // 8192 x 8193: each side allowed, together over the bound.
        {"more pixels than the bound", pngSignature() + pngHeader(8192, 8193) + pngChunk("IEND", "")},
        {"cut inside the header", whole.substr(0, 20)},
        {"cut inside the image data", whole.substr(0, whole.size() - 20)},
        {"without its end", whole.substr(0, whole.size() - 12)},
    };
    for (const auto& c : cases) {
        DecodedPicture picture;
        picture.width = -5;
        std::string reason;
        EXPECT_FALSE(decodePng(c.bytes.empty() ? nullptr : bytesOf(c.bytes), c.bytes.size(), picture, reason))
            << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(picture.width, -5) << c.name;
        EXPECT_EQ(picture.pixels, nullptr) << c.name;
    }
}

// A line of /proc/self/status, in kB.
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

struct Outcome {
    bool decoded = false, viaLibpng = false;  // decodePng, decodePngWithLibpng
    bool reasons = false;                     // each refusal said why
    long grownKb = -1;                        // the peak resident memory above the start
};

// The file through decodePng and through libpng alone in a child process,
// whose peak memory is measured from the start of the decoding (and whose
// address space is limited, so that an unbounded reader fails at once
// instead of taking gigabytes; the sanitizers reserve too much address space
// for that).
Outcome decodeInChild(const std::string& bytes)
{
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (!kSanitized) {
            const rlim_t room = static_cast<rlim_t>(statusKb("VmSize:")) * 1024 + (1ull << 30);
            const rlimit limit{room, room};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long start = statusKb("VmHWM:");
        Outcome o;
        {
            DecodedPicture picture, alone;
            std::string reason, aloneReason;
            o.decoded = decodePng(bytesOf(bytes), bytes.size(), picture, reason);
            o.viaLibpng = decodePngWithLibpng(bytesOf(bytes), bytes.size(), alone, aloneReason);
            o.reasons = (o.decoded || !reason.empty()) && (o.viaLibpng || !aloneReason.empty());
        }
        o.grownKb = statusKb("VmHWM:") - start;
        const std::string line = std::to_string(o.decoded) + " " + std::to_string(o.viaLibpng) + " " +
                                 std::to_string(o.reasons) + " " + std::to_string(o.grownKb);
        (void)!::write(out[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome o;
    std::istringstream(text) >> o.decoded >> o.viaLibpng >> o.reasons >> o.grownKb;
    return o;
}

// Every file is refused or read (metadata over the bound is passed over),
// each in a few megabytes: libpng unbounded takes up to the 2 GB a chunk
// claims, zeroed (12-90 s), or keeps every inflated text.
TEST(PngDecoder, HostileFilesAreRefusedOrReadInSmallMemory)
{
    const std::string head = pngSignature() + pngHeader(1, 1);
    const std::string image = pngChunk("IDAT", zlibCompressed(std::string("\0\x10\x20\x30", 4)));
    const std::string end = pngChunk("IEND", "");
    struct Hostile {
        std::string name, bytes;
        bool read;
    };
    std::vector<Hostile> files;
    // One chunk claiming 2 GB (the most a chunk may) or 256 MB, cut short:
    // after the image (89 bytes), and straight after the header (57 bytes).
    for (const char* kind : {"iTXt", "pCAL", "sCAL", "sPLT", "tEXt", "zTXt", "iCCP", "unKn"})
        for (uint32_t claim : {0x7FFFFFFFu, 256u << 20}) {
            const std::string data = std::string("Comment\0", 8) + std::string(16, '\0');
            const std::string tag = std::string(kind) + " claiming " + std::to_string(claim >> 20) + " MB";
            files.push_back(
                {tag + " after the image", head + image + pngChunk(kind, data, claim).substr(0, 32), false});
            files.push_back({tag, head + pngChunk(kind, data, claim).substr(0, 24), false});
        }
    EXPECT_EQ(files[0].bytes.size(), 89u);
    EXPECT_EQ(files[1].bytes.size(), 57u);
    // Compressed comments each inflating to 7.5 MB, sixty of them.
    std::string bomb = head;
    const std::string inflating =
        pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibCompressed(std::string(7680u << 10, ' ')));
    for (int i = 0; i < 60; ++i) bomb += inflating;
    files.push_back({"zTXt bomb", bomb + image + end, true});
    // The image data interrupted by a comment; chunk names not of letters.
    const std::string stream = zlibCompressed(std::string("\0\x10\x20\x30", 4));
    files.push_back({"interrupted image data",
                     head + pngChunk("IDAT", stream.substr(0, 5)) + pngChunk("tEXt", std::string("a\0b", 3)) +
                         pngChunk("IDAT", stream.substr(5)) + end,
                     false});
    files.push_back({"chunk a1b2", head + pngChunk("a1b2", "x") + image + end, false});
    files.push_back({"chunk with 0x7f", head + pngChunk("\x7f\x7f\x7f\x7f", "x") + image + end, false});
    // Metadata over the chunk bound, in a picture that is read all the same.
    const std::string big(5u << 20, 'x');
    for (const auto& chunk : {pngChunk("tEXt", std::string("Comment\0", 8) + big),
                              pngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + big),
                              pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibCompressed(big)),
                              pngChunk("iCCP", std::string("icc\0\0", 5) + zlibCompressed(big)),
                              pngChunk("sPLT", std::string("set\0\x08", 5) + big.substr(0, big.size() / 6 * 6)),
                              pngChunk("pCAL", "cal" + big), pngChunk("sCAL", "\x01" + big)})
        files.push_back({"5 MB of " + chunk.substr(4, 4), head + chunk + image + end, true});
    files.push_back({"plain", head + image + end, true});

    for (const Hostile& h : files) {
        const Outcome o = decodeInChild(h.bytes);
        ASSERT_GE(o.grownKb, 0) << h.name << ": the child gave no answer";
        EXPECT_LT(o.grownKb, 48 << 10) << h.name;
        EXPECT_EQ(o.decoded, h.read) << h.name;
        EXPECT_EQ(o.viaLibpng, h.read) << h.name;
        EXPECT_TRUE(o.reasons) << h.name;
    }
}

}  // namespace
}  // namespace inkwave
