// A render's picture is cut and scaled once, in the picture reader, to the
// bytes that decoding the whole file and scaling it once here give (the file
// constructor of Image without a reduction before it): for every format, cut
// or stretched, at sizes of several aspects. Only the render's pixels cross
// to the host, and a load faults in no more than one picture's memory.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "FakeHostView.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/PictureCache.h"
#include "engine/PictureFile.h"
#include "engine/PictureReader.h"
#include "engine/PictureRescale.h"
#include "engine/SparePictureMemoryFiles.h"
#include "engine/pictures/PictureDecoder.h"
#include "support/BlankPng.h"
#include "support/Sanitized.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

// Fine detail that a second scaling softens: one-pixel checks, thin lines
// on a grid, and rows of small glyph-like strokes, in colour.
wxImage detailedPicture(int width, int height, int kind)
{
    wxImage picture(width, height, false);
    unsigned char* p = picture.GetData();
    unsigned noise = 977u + static_cast<unsigned>(kind);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            noise = noise * 1103515245u + 12345u;
            int v;
            if (kind == 0) {  // a checker with thin lines
                v = ((x ^ y) & 1) ? 230 : 25;
                if (x % 7 == 0 || y % 11 == 0) v = 0;
            } else {  // text: strokes in cells of 9 x 16, lines of a grid
                const int cx = x % 9, cy = y % 16;
                const unsigned glyph = (static_cast<unsigned>(x / 9) * 2654435761u) ^ (static_cast<unsigned>(y / 16) * 40503u);
                const bool stroke = cy > 2 && cy < 13 && cx > 0 && cx < 8 &&
                                    ((glyph >> (cx % 5)) & 1 ? cx == 2 || cx == 6 : cy == 3 || cy == 8 || cy == 12);
                v = stroke ? 20 : 245;
                if (x % 97 == 0 || y % 64 == 0) v = 120;
            }
            p[0] = static_cast<unsigned char>(v);
            p[1] = static_cast<unsigned char>((v + static_cast<int>(noise >> 28)) & 0xFF);
            p[2] = static_cast<unsigned char>(kind == 0 ? 255 - v : v / 2 + 40);
        }
    return picture;
}

// The picture's alpha: thin transparent lines and a ramp.
void addAlpha(wxImage& picture)
{
    picture.SetAlpha();
    unsigned char* a = picture.GetAlpha();
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            *a++ = static_cast<unsigned char>(x % 5 == 0 ? 0 : 40 + (y * 200 / picture.GetHeight()));
}

std::vector<unsigned char> fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture as decoded here, rows bottom first (as Image holds them).
struct Whole {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
};

Whole decodedWhole(const std::string& file)
{
    const std::vector<unsigned char> bytes = fileBytes(file);
    DecodedPicture picture;
    std::string reason;
    Whole whole;
    if (bytes.empty() || !decodePicture(bytes.data(), bytes.size(), picture, reason)) return whole;
    whole.width = picture.width;
    whole.height = picture.height;
    whole.channels = picture.channels;
    whole.pixels.resize(picture.bytes());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(whole.pixels.data() + picture.rowBytes() * y, picture.row(picture.height - 1 - y),
                    picture.rowBytes());
    return whole;
}

// Scaling once as the file constructor did before any reduction: the rows
// bottom first, cut to the target's aspect from the bottom-left corner with
// crop (copied out), then one rescale to exactly width x height.
std::vector<unsigned char> scaledOnce(const Whole& whole, bool crop, int width, int height)
{
    int w = whole.width, h = whole.height;
    const int c = whole.channels;
    std::vector<unsigned char> cut = whole.pixels;
    if (crop && (w != width || h != height)) {
        const float s = std::max(static_cast<float>(height) / h, static_cast<float>(width) / w);
        const int cw = std::min(w, std::max(1, static_cast<int>(width / s)));
        const int ch = std::min(h, std::max(1, static_cast<int>(height / s)));
        cut.resize(static_cast<size_t>(cw) * ch * c);
        for (int y = 0; y < ch; ++y)
            std::memcpy(cut.data() + static_cast<size_t>(y) * cw * c, whole.pixels.data() + static_cast<size_t>(y) * w * c,
                        static_cast<size_t>(cw) * c);
        w = cw;
        h = ch;
    }
    if (w == width && h == height) return cut;
    std::vector<unsigned char> out(static_cast<size_t>(width) * height * c);
    const bool alpha = c == 4, grey = c == 1;
    rescalePixels(PicturePlanes{cut.data(), c, alpha ? cut.data() + 3 : nullptr, c, grey}, w, h,
                  PictureOutPlanes{out.data(), c, alpha ? out.data() + 3 : nullptr, c, grey}, width, height);
    return out;
}

// A grey picture's bytes as RGB, as the file constructor gives them.
std::vector<unsigned char> asRgb(const std::vector<unsigned char>& grey)
{
    std::vector<unsigned char> rgb(grey.size() * 3);
    for (size_t i = 0; i < grey.size(); ++i) rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = grey[i];
    return rgb;
}

// Empty when equal, else how many bytes differ and by how much at most.
std::string difference(const Image& picture, int channels, const std::vector<unsigned char>& expected)
{
    if (!picture.m_pData) return "no picture";
    if (picture.m_iChannels != channels) return std::to_string(picture.m_iChannels) + " channels";
    const size_t n = static_cast<size_t>(picture.m_iWidth) * picture.m_iHeight * channels;
    if (n != expected.size()) return "size " + std::to_string(picture.m_iWidth) + "x" + std::to_string(picture.m_iHeight);
    size_t differ = 0;
    int most = 0;
    for (size_t i = 0; i < n; ++i)
        if (picture.m_pData[i] != expected[i]) {
            ++differ;
            most = std::max(most, std::abs(picture.m_pData[i] - expected[i]));
        }
    return differ ? std::to_string(differ) + " of " + std::to_string(n) + " bytes differ, up to " + std::to_string(most)
                  : std::string();
}

struct RowSizes : PictureRows {
    bool start(int width, int height, int channels) override
    {
        size = wxSize(width, height);
        m_row.resize(static_cast<size_t>(width) * channels);
        return true;
    }
    unsigned char* row(int) override { return m_row.data(); }
    wxSize size;
    std::vector<unsigned char> m_row;
};

// Pages the sanitizer's allocator faults in beside a block's own: the
// shadow it writes when it hands the block out and when it takes it back.
constexpr long kShadowPagesPerFour = test_support::kSanitized ? 1 : 0;

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

class PictureScaledOnceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = fs::temp_directory_path() / ("inkwave-scaled-once-" + std::to_string(::getpid()));
        fs::remove_all(s_root);
        fs::create_directories(s_root);
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }
    void SetUp() override
    {
        m_view = std::make_shared<test::FakeHostView>(4, 4);
        setHostView(m_view);
        PictureCache::clear();
    }
    void TearDown() override
    {
        PictureCache::clear();
        // No reader and no memory file of these large pictures is left for
        // the tests after.
        stopPictureReaders();
        dropSparePictureMemoryFiles();
        setHostView(nullptr);
    }
    static std::string path(const std::string& name) { return (s_root / name).string(); }

    static fs::path s_root;
    std::shared_ptr<test::FakeHostView> m_view;
};
fs::path PictureScaledOnceTest::s_root;

}  // namespace

namespace {

// The table's pictures: the shipped textures, and pictures of fine detail
// made here in each format (kind 0: a checker with thin lines, 1: text-like
// strokes).
struct TablePicture {
    const char* name;
    int width, height, kind;
    wxBitmapType type;
    bool alpha;
};

std::ostream& operator<<(std::ostream& out, const TablePicture& picture) { return out << picture.name; }

class PictureScaledOnceTableTest : public PictureScaledOnceTest,
                                   public testing::WithParamInterface<TablePicture> {};

}  // namespace

// The picture at every size, cut and stretched, through the picture cache (as
// a picture layer or an image mask loads it), against the whole file decoded
// here and scaled once; and through the file constructor at a wide and a
// square size.
TEST_P(PictureScaledOnceTableTest, IsScaledOnceToTheBytesOfTheWholePicture)
{
    const TablePicture& m = GetParam();
    std::string file;
    if (m.width == 0) {
        file = std::string(INKWAVE_BINARY_DIR) + "/extension/Images/" + m.name;
        ASSERT_TRUE(fs::exists(file)) << m.name;
    } else {
        wxImage picture = detailedPicture(m.width, m.height, m.kind);
        if (m.alpha) addAlpha(picture);
        if (m.type == wxBITMAP_TYPE_JPEG) picture.SetOption(wxIMAGE_OPTION_QUALITY, 95);
        file = path(m.name);
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(file), m.type)) << m.name;
    }
    const int sizes[][2] = {{640, 360},   {777, 333},   {800, 450},   {960, 540},
                            {1000, 600},  {1000, 1000}, {1920, 1080}, {1920, 1440}};
    const Whole whole = decodedWhole(file);
    ASSERT_GT(whole.width, 0) << file;
    for (const auto& size : sizes)
        for (const bool crop : {false, true}) {
            const int width = size[0], height = size[1];
            SCOPED_TRACE(std::string(m.name) + " into " + std::to_string(width) + "x" + std::to_string(height) +
                         (crop ? " cut" : " stretched"));
            const std::vector<unsigned char> expected = scaledOnce(whole, crop, width, height);
            const std::shared_ptr<const Image> loaded = PictureCache::load(file, width, height, crop);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(difference(*loaded, whole.channels, expected), "");
            if (!(width == 960 || (width == 1000 && height == 1000))) continue;
            const Image constructed(wxString::FromUTF8(file), width, height, nullptr, crop);
            EXPECT_EQ(difference(constructed, whole.channels == 1 ? 3 : whole.channels,
                                 whole.channels == 1 ? asRgb(expected) : expected),
                      "");
        }
    EXPECT_TRUE(m_view->m_log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureScaledOnceTableTest,
    testing::Values(TablePicture{"Hatching.png", 0, 0, 0, wxBITMAP_TYPE_PNG, false},
                    TablePicture{"Cross hatching.png", 0, 0, 0, wxBITMAP_TYPE_PNG, false},
                    TablePicture{"Paper.png", 0, 0, 0, wxBITMAP_TYPE_PNG, false},
                    TablePicture{"checker.jpg", 2000, 2000, 0, wxBITMAP_TYPE_JPEG, false},
                    TablePicture{"text.png", 2400, 1800, 1, wxBITMAP_TYPE_PNG, false},
                    TablePicture{"lines.tif", 1800, 1200, 0, wxBITMAP_TYPE_TIFF, true},
                    TablePicture{"text.bmp", 1500, 1100, 1, wxBITMAP_TYPE_BMP, false}),
    [](const testing::TestParamInfo<TablePicture>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A picture larger than the render crosses to the host at the render's
// size, cut or not; one no larger comes whole, and the host scales it alike.
// A preset's tile still comes reduced to cover its size.
TEST_F(PictureScaledOnceTest, OnlyTheRendersPixelsCrossToTheHost)
{
    const std::string large = path("large.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(large, 8192, 8192));
    const std::string small = path("small.png");
    ASSERT_TRUE(inkwave_test::writeBlankPng(small, 600, 400));
    const struct {
        const std::string* file;
        int width, height;
        PictureFit fit;
        wxSize expected;
    } cases[] = {
        {&large, 640, 480, PictureFit::Exact, wxSize(640, 480)},
        {&large, 640, 480, PictureFit::ExactCropped, wxSize(640, 480)},
        {&large, 1920, 200, PictureFit::ExactCropped, wxSize(1920, 200)},
        {&large, 640, 480, PictureFit::Cover, wxSize(640, 640)},
        {&small, 640, 480, PictureFit::Exact, wxSize(600, 400)},  // more pixels asked: whole
        {&small, 300, 400, PictureFit::ExactCropped, wxSize(300, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " way " +
                     std::to_string(static_cast<int>(c.fit)));
        RowSizes rows;
        ASSERT_TRUE(readPictureFile(*c.file, rows, c.width, c.height, c.fit));
        EXPECT_EQ(rows.size, c.expected);
    }
}

// A picture layer's load takes the rows straight from the reader's shared
// memory into the picture the cache keeps: it faults in one picture's size
// of memory, not a second one for a copy.
TEST_F(PictureScaledOnceTest, ALoadFaultsInOnePictureSize)
{
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        wxImage picture = detailedPicture(3840, 2160, i & 1);
        files.push_back(path("fault" + std::to_string(i) + ".png"));
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(files.back()), wxBITMAP_TYPE_PNG));
    }
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // The first load starts a reader and maps its shared memory.
        ASSERT_NE(PictureCache::load(files[0], size.width, size.height, false), nullptr);
        const long pages = static_cast<long>(size.width) * size.height * 3 / 4096;
        for (size_t i = 1; i < files.size(); ++i) {
            // The pages of freed memory given back first: memory a load
            // reused would hide a copy. (A fixed threshold for mapping large
            // blocks would do it too, but would stay for the rest of the
            // process: the allocator's moving threshold cannot be had back.)
            malloc_trim(0);
            const long before = minorFaults();
            const std::shared_ptr<const Image> picture = PictureCache::load(files[i], size.width, size.height, false);
            const long faults = minorFaults() - before;
            ASSERT_NE(picture, nullptr);
            // A few pages beside the picture's own: the reply, the lists.
            EXPECT_LE(faults, pages + pages * kShadowPagesPerFour / 4 + pages / 16)
                << faults << " faults for a picture of " << pages << " pages";
        }
    }
}
