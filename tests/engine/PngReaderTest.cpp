// PNG pictures from outside are decoded by libpng within bounds: to the
// picture wx's own PNG reader gives, byte for byte, for every form; and a
// hostile file (a chunk claiming gigabytes, compressed text that inflates
// to gigabytes, broken chunk order) is refused or read in small memory
// through every public loader.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "PngFiles.h"
#include "engine/Image.h"
#include "engine/PictureFile.h"
#include "engine/PngReader.h"

using namespace inkwave;
using namespace inkwave_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class PngReaderTest : public inkwave_test::PngFolderTest {};

wxImage wxPicture(const std::string& file)
{
    wxLogNull quiet;
    wxImage picture;
    picture.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
    return picture;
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
    bool read = false, loaded = false, decoded = false;  // readPngPicture, loadPictureFile, Image::decodeFile
    long grownKb = -1;                                   // the peak resident memory above the start
};

// The file through the three loaders in a child process, whose peak memory
// is measured from the start of the loads (and whose address space is
// limited, so that an unbounded reader fails at once instead of taking
// gigabytes; the sanitizers reserve too much address space for that).
Outcome loadInChild(const std::string& file)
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
        wxImage picture, loaded;
        o.read = readPngPicture(file, picture);
        o.loaded = loadPictureFile(file, loaded);
        o.decoded = Image::decodeFile(wxString::FromUTF8(file.c_str())) != nullptr;
        o.grownKb = statusKb("VmHWM:") - start;
        const std::string line = std::to_string(o.read) + " " + std::to_string(o.loaded) + " " +
                                 std::to_string(o.decoded) + " " + std::to_string(o.grownKb);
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
    std::istringstream(text) >> o.read >> o.loaded >> o.decoded >> o.grownKb;
    return o;
}

}  // namespace

TEST_F(PngReaderTest, SameBytesAsWxForEveryForm)
{
    const PngForm forms[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, false, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false, false, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false, false, false},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, false, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, false, false},
        {"grey 2 transparent", PNG_COLOR_TYPE_GRAY, 2, false, true, false, false},
        {"grey 8 transparent", PNG_COLOR_TYPE_GRAY, 8, false, true, false, false},
        {"grey 16 transparent", PNG_COLOR_TYPE_GRAY, 16, false, true, false, false},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, false, false},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false, false, false},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false, false, false},
        {"rgb 8 transparent", PNG_COLOR_TYPE_RGB, 8, false, true, false, false},
        {"rgb 16 transparent", PNG_COLOR_TYPE_RGB, 16, false, true, false, false},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false, false},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, false, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false, false, false},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false, false, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false, false, false},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false, false, false},
        {"palette 2 transparent", PNG_COLOR_TYPE_PALETTE, 2, false, true, false, false},
        {"palette 8 transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true, false, false},
        {"grey 4 interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false, false, false},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false, false, false},
        {"rgba 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, false, false},
        {"palette 8 transparent interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true, false, false},
        {"rgb 8 gamma", PNG_COLOR_TYPE_RGB, 8, false, false, true, false},
        {"rgba 8 gamma", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true, false},
        {"grey 16 gamma", PNG_COLOR_TYPE_GRAY, 16, false, false, true, false},
    };
    for (const PngForm& form : forms)
        for (auto size : {std::pair<int, int>{37, 23}, {1, 1}, {300, 200}}) {
            const std::string what = std::string(form.name) + " " + std::to_string(size.first) + "x" +
                                     std::to_string(size.second);
            const std::string file = path("form.png");
            writePng(file, size.first, size.second, form);
            const wxImage expected = wxPicture(file);
            ASSERT_TRUE(expected.IsOk()) << what;
            wxImage picture;
            std::string reason;
            ASSERT_TRUE(readPngPicture(file, picture, reason)) << what << ": " << reason;
            ASSERT_EQ(picture.GetWidth(), size.first) << what;
            ASSERT_EQ(picture.GetHeight(), size.second) << what;
            const size_t pixels = static_cast<size_t>(size.first) * size.second;
            EXPECT_EQ(std::memcmp(picture.GetData(), expected.GetData(), pixels * 3), 0) << what;
            ASSERT_EQ(picture.HasAlpha(), expected.HasAlpha()) << what;
            if (expected.HasAlpha()) {
                EXPECT_EQ(std::memcmp(picture.GetAlpha(), expected.GetAlpha(), pixels), 0) << what;
            }
            EXPECT_EQ(picture.HasMask(), expected.HasMask()) << what;
            // Through the public loaders, which read PNG files this way.
            wxImage loaded;
            ASSERT_TRUE(loadPictureFile(file, loaded)) << what;
            EXPECT_EQ(std::memcmp(loaded.GetData(), expected.GetData(), pixels * 3), 0) << what;
            EXPECT_EQ(loaded.HasAlpha(), expected.HasAlpha()) << what;
            const std::shared_ptr<Image> decoded = Image::decodeFile(wxString::FromUTF8(file.c_str()));
            ASSERT_NE(decoded, nullptr) << what;
            EXPECT_EQ(decoded->m_iChannels == 4, expected.HasAlpha()) << what;  // a plain grey file stays one byte a pixel
        }
}

TEST_F(PngReaderTest, AFileThatCannotBeReadLeavesThePictureAlone)
{
    wxImage picture(3, 2);
    std::string reason;
    EXPECT_FALSE(readPngPicture(path("missing.png"), picture, reason));
    EXPECT_FALSE(reason.empty());
    writeBytes(path("text.png"), "\x89PNG but not a picture");
    EXPECT_FALSE(readPngPicture(path("text.png"), picture, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(picture.GetWidth(), 3);
}

// Every file is refused or read (metadata over the bound is passed over),
// each in a few megabytes: wx's reader took up to the 2 GB a chunk claimed, zeroed
// (12-90 s), or kept every inflated text.
TEST_F(PngReaderTest, HostileFilesAreRefusedOrReadInSmallMemory)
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
            files.push_back({tag + " after the image", head + image + pngChunk(kind, data, claim).substr(0, 32), false});
            files.push_back({tag, head + pngChunk(kind, data, claim).substr(0, 24), false});
        }
    EXPECT_EQ(files[0].bytes.size(), 89u);
    EXPECT_EQ(files[1].bytes.size(), 57u);
    // Compressed comments each inflating to 7.5 MB, sixty of them.
    std::string bomb = head;
    const std::string inflating = pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibCompressed(std::string(7680u << 10, ' ')));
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
        const std::string file = path("hostile.png");
        writeBytes(file, h.bytes);
        const Outcome o = loadInChild(file);
        ASSERT_GE(o.grownKb, 0) << h.name << ": the child gave no answer";
        EXPECT_LT(o.grownKb, 48 << 10) << h.name;
        EXPECT_EQ(o.read, h.read) << h.name;
        EXPECT_EQ(o.loaded, h.read) << h.name;
        EXPECT_EQ(o.decoded, h.read) << h.name;
    }
}
