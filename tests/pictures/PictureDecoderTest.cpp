// The choice of decoder by a file's first bytes: files of the formats read
// reach their decoder, and a refusal names a format only where the file's
// header is that format's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "engine/pictures/PictureDecoder.h"

namespace inkwave {
namespace {

using namespace picture_checks;

// Copies each character of the text into a byte vector, so the files below can be written as
// string literals.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A RIFF file of the form given, with a little body.
std::vector<unsigned char> riff(const std::string& form)
{
    // The explicit lengths 8 and 16 keep the embedded zero bytes, which a plain C-string
    // constructor would stop at; the size field 0x14 is 20, the 4-byte form plus the 16-byte
    // chunk.
    return bytesOf(std::string("RIFF\x14\0\0\0", 8) + form + std::string("VP8 \x08\0\0\0\0\0\0\0\0\0\0\0", 16));
}

// A 128-byte PCX header: version, encoding and bits a pixel, 8 x 8 pixels.
std::vector<unsigned char> pcx(unsigned version, unsigned encoding, unsigned bits)
{
    // 64 zero bytes follow the 128-byte header, so only the fields set below differ from zero.
    std::vector<unsigned char> file(128 + 64, 0);
    file[0] = 0x0A;
    file[1] = static_cast<unsigned char>(version);
    file[2] = static_cast<unsigned char>(encoding);
    file[3] = static_cast<unsigned char>(bits);
    // Right and bottom are 7 because the window runs from 0 to 7, which gives 8 pixels each way.
    file[8] = file[10] = 7;  // the window's right and bottom
    file[65] = 1;             // planes
    file[66] = 8;             // bytes a line
    return file;
}

std::vector<unsigned char> iff(const std::string& type)
{
    // The length 0x0C counts the 4-byte type and the 8-byte BMHD chunk head that follow it.
    return bytesOf(std::string("FORM\0\0\0\x0C", 8) + type + std::string("BMHD\0\0\0\0", 8));
}

// The picture whole, as a decoder of one format is called.
bool decodeWhole(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    // A named function with decodePicture's own arguments, so it can be handed to expectRefused.
    return decodePicture(data, size, out, reason);
}

// A format's mark alone must not earn a named refusal: near-miss headers and text that happens to
// start with a mark get the generic reason.
TEST(PictureDecoder, RefusalsNameTheFormatOnlyWhereItsHeaderSaysSo)
{
    std::vector<unsigned char> cutPcx = pcx(5, 1, 8);
    // 100 bytes is short of the 128-byte header, so the valid PCX fields above no longer count.
    cutPcx.resize(100);
    // BM, file size 70, offset 54 and header size 40, then nothing: a bitmap's header that stops,
    // so the refusal is for being cut short.
    const std::vector<unsigned char> cutBmp = bytesOf(std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18));
    const struct {
        std::string name;
        std::vector<unsigned char> file;
        std::string reason;
    } cases[] = {
        {"WebP", riff("WEBP"), "WebP pictures are not read"},
        {"animated cursor", riff("ACON"), "animated cursors are not read"},
        {"RIFF sound", riff("WAVE"), "not a picture format that is read"},
        {"RIFF cut in its header", bytesOf("RIFF\x04"), "not a picture format that is read"},
        {"PCX version 5, RLE, 8 bits", pcx(5, 1, 8), "PCX pictures are not read"},
        {"PCX version 0, plain, 1 bit", pcx(0, 0, 1), "PCX pictures are not read"},
        {"text starting with a line feed", bytesOf("\nThe first line was empty, and the rest of this is text."),
         "not a picture format that is read"},
        {"PCX mark, version 1", pcx(1, 1, 8), "not a picture format that is read"},
        {"PCX mark, version 6", pcx(6, 1, 8), "not a picture format that is read"},
        {"PCX mark, encoding 2", pcx(5, 2, 8), "not a picture format that is read"},
        {"PCX mark, 3 bits a pixel", pcx(5, 1, 3), "not a picture format that is read"},
        {"PCX header cut short", cutPcx, "not a picture format that is read"},
        {"IFF picture", iff("ILBM"), "IFF pictures are not read"},
        {"IFF sound", iff("AIFF"), "not a picture format that is read"},
        {"text starting with BM", bytesOf("BMX is not a bitmap, only text that starts as one does."),
         "not a picture format that is read"},
        {"bitmap cut after its header size", cutBmp, "cut short"},
        {"text starting with P6", bytesOf("P6-class vehicles: not a picture"), "not a picture format that is read"},
        {"PAM", bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabc"), "PAM not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE labels any failure here with the case's name.
        expectRefused(decodeWhole, c.file, c.reason);
    }
}

// Each file holds one red pixel and must decode through decodePicture to a 1 x 1 picture.
TEST(PictureDecoder, FilesOfTheFormatsReadReachTheirDecoder)
{
    const std::vector<Rgba> red = {{255, 0, 0, 255}};
    const struct {
        std::string name;
        std::vector<unsigned char> file;
    } cases[] = {
        {"PPM, a comment right after its mark", bytesOf("P6# one red pixel\n1 1 255\n\xFF\x01\x01")},
        {"PPM", bytesOf("P3\n1 1\n255\n255 0 0\n")},
        {"BMP", bytesOf(std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
                        std::string(24, '\0') + std::string("\0\0\xFF\0", 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        std::string reason;
        // ASSERT ends the test at the first refusal and prints the decoder's reason.
        ASSERT_TRUE(decodePicture(c.file.data(), c.file.size(), picture, reason)) << reason;
        EXPECT_EQ(picture.width, 1);
        EXPECT_EQ(picture.height, 1);
        // The PPM's pixel is FF 01 01 and the BMP's is stored blue, green, red (0, 0, FF), so red
        // is 255 in both; the check accepts 254 or more.
        EXPECT_GE(pixelsOf(picture)[0].r, 254u);
    }
}

}  // namespace
}  // namespace inkwave
