// The video writer, checked per container with ffprobe and by decoding
// frames back with ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/image.h>

#include "animation/animation_renderer_encoder.h"
#include "support/FileSizeLimit.h"
#include "support/Watchdog.h"
#include "tests/animation/VideoCheck.h"

namespace fs = std::filesystem;
using inkwave_test::decodeFrames;
using inkwave_test::probeVideo;
using inkwave_test::psnr;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 25;
constexpr int kFrames = 10;
constexpr int kBitrate = 5000000;

// A smooth picture that is different at the top and at the bottom, with a
// square that moves with the frame number: order and orientation show. Other
// sizes get the same picture scaled.
std::vector<unsigned char> movingPattern(int frame, int width = kWidth, int height = kHeight)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            const int u = x * kWidth / width, v = y * kHeight / height;
            const bool square = u >= 8 + 6 * frame && u < 32 + 6 * frame && v >= 40 && v < 64;
            p[0] = square ? 250 : static_cast<unsigned char>(u * 255 / (kWidth - 1));
            p[1] = square ? 250 : static_cast<unsigned char>(v * 255 / (kHeight - 1));
            p[2] = square ? 250 : 96;
        }
    return rgb;
}

class VideoWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(INKWAVE_BINARY_DIR) / "test_output" / "video_writer" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    static void writeFrames(animation_renderer_encoder_t& writer, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::vector<unsigned char> rgb = movingPattern(i);
            ASSERT_TRUE(writer.encodeImage(rgb.data(), kWidth, kHeight)) << "frame " << i;
        }
    }

    fs::path m_dir;
};

struct ContainerCase {
    const char* extension;
    const char* container;   // the writer's choice
    const char* formatName;  // what ffprobe calls it
    const char* codecName;
    // Raw video streams carry no length, and for program streams ffprobe only
    // estimates one from the timestamps it samples.
    bool storesDuration;
};

// Every extension the writer's containers claim, one unknown, one in capitals.
const ContainerCase kContainers[] = {
    {"mov", "mov", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", true},
    {"MOV", "mov", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", true},
    {"avi", "avi", "avi", "mpeg4", true},
    {"flv", "flv", "flv", "flv1", true},
    {"mpg", "mpeg", "mpeg", "mpeg1video", false},
    {"mpeg", "mpeg", "mpeg", "mpeg1video", false},
    {"xyz", "mpeg", "mpeg", "mpeg1video", false},
    {"m1v", "mpeg1video", "mpegvideo", "mpeg1video", false},
    {"m2v", "mpeg2video", "mpegvideo", "mpeg2video", false},
    {"vob", "svcd", "mpeg", "mpeg2video", false},
    {"dvd", "dvd", "mpeg", "mpeg2video", false},
};

// PSNR threshold: at 5 Mbps for 160x120 the codecs lose little on this smooth
// pattern; the RGB/YUV round trip and 4:2:0 chroma cost
// a few levels at the square's edges. A frame out of order, upside down or
// shifted by a row of macroblocks falls below 20 dB.
constexpr double kMinPsnr = 30.0;

class VideoContainerTest : public VideoWriterTest, public testing::WithParamInterface<ContainerCase> {};

TEST_P(VideoContainerTest, HoldsTheFramesWithItsCodecSizeAndLength)
{
    const ContainerCase& c = GetParam();
    const std::string out = file(std::string("clip.") + c.extension);
    std::string container, encoder;
    ASSERT_TRUE(animation_renderer_encoder_t::formatFor(out, container, encoder));
    EXPECT_EQ(container, c.container);

    animation_renderer_encoder_t writer;
    ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
    writeFrames(writer, kFrames);
    ASSERT_TRUE(writer.stop());

    auto probe = probeVideo(out);
    EXPECT_EQ(probe["format_name"], c.formatName);
    EXPECT_EQ(probe["codec_name"], c.codecName);
    EXPECT_EQ(probe["width"], std::to_string(kWidth));
    EXPECT_EQ(probe["height"], std::to_string(kHeight));
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(kFrames));
    if (c.storesDuration) {
        const double expected = double(kFrames) / kFps;
        EXPECT_NEAR(std::atof(probe["format_duration"].c_str()), expected, 0.5 / kFps) << "duration";
    }

    // Every frame decodes back to what went in, and not to its neighbour.
    const auto decoded = decodeFrames(out, kWidth, kHeight);
    ASSERT_EQ(decoded.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        const double own = psnr(decoded[i], movingPattern(i));
        EXPECT_GT(own, kMinPsnr) << "frame " << i;
        if (i > 0) {
            EXPECT_LT(psnr(decoded[i], movingPattern(i - 1)), own) << "frame " << i;
        }
    }
}

std::string caseName(const testing::TestParamInfo<ContainerCase>& info)
{
    std::string name = info.param.extension;
    return name == "MOV" ? "MOV_capitals" : name;
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoContainerTest, testing::ValuesIn(kContainers), caseName);

TEST_F(VideoWriterTest, TheFirstRowWrittenIsThePicturesTopRow)
{
    const std::string out = file("top.mov");
    animation_renderer_encoder_t writer;
    ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
    writeFrames(writer, 2);
    writer.stop();
    const auto frames = decodeFrames(out, kWidth, kHeight);
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<unsigned char>& decoded = frames[0];
    // Green rises from top (0) to bottom (255) in the input.
    const size_t bottom = size_t(kHeight - 1) * kWidth * 3;
    EXPECT_LT(decoded[kWidth / 2 * 3 + 1], 30);
    EXPECT_GT(decoded[bottom + kWidth / 2 * 3 + 1], 225);
}

TEST_F(VideoWriterTest, OneWriterWritesOutputsInARowEachFromTimeZero)
{
    animation_renderer_encoder_t writer;
    for (const char* name : {"first.mov", "second.mov"}) {
        ASSERT_TRUE(writer.start(file(name), kWidth, kHeight, kFps, kBitrate)) << name;
        writeFrames(writer, 3);
        EXPECT_TRUE(writer.stop());
        auto probe = probeVideo(file(name));
        EXPECT_EQ(probe["nb_read_frames"], "3") << name;
        EXPECT_NEAR(std::atof(probe["start_time"].c_str()), 0.0, 1e-6) << name;
        EXPECT_NEAR(std::atof(probe["format_duration"].c_str()), 3.0 / kFps, 0.5 / kFps) << name;
    }
}

TEST_F(VideoWriterTest, RefusalsLeaveTheOpenOutputAlone)
{
    animation_renderer_encoder_t writer;
    EXPECT_TRUE(writer.stop()) << "nothing open";
    const std::vector<unsigned char> frame = movingPattern(0);
    EXPECT_FALSE(writer.encodeImage(frame.data(), kWidth, kHeight)) << "nothing open";

    ASSERT_TRUE(writer.start(file("open.mov"), kWidth, kHeight, kFps, kBitrate));
    EXPECT_FALSE(writer.start(file("other.mov"), kWidth, kHeight, kFps, kBitrate));
    EXPECT_FALSE(fs::exists(file("other.mov")));

    const std::vector<unsigned char> odd = movingPattern(0, 161, 120);
    EXPECT_FALSE(writer.encodeImage(odd.data(), 161, 120));
    EXPECT_FALSE(writer.encodeImage(nullptr, kWidth, kHeight));
    writeFrames(writer, 2);
    EXPECT_TRUE(writer.stop());
    EXPECT_TRUE(writer.stop()) << "second stop";
    EXPECT_EQ(probeVideo(file("open.mov"))["nb_read_frames"], "2");
}

TEST_F(VideoWriterTest, BadArgumentsAndUnwritableFoldersOpenNothing)
{
    animation_renderer_encoder_t writer;
    EXPECT_FALSE(writer.start(file("odd.mov"), 161, 120, kFps, kBitrate));
    EXPECT_FALSE(writer.start(file("zero.mov"), 0, 120, kFps, kBitrate));
    EXPECT_FALSE(writer.start(file("nofps.mov"), kWidth, kHeight, 0, kBitrate));
    EXPECT_FALSE(writer.start(file("missing/folder/x.mov"), kWidth, kHeight, kFps, kBitrate));
    // MPEG-1 knows only the standard rates.
    EXPECT_FALSE(writer.start(file("rate.mpg"), kWidth, kHeight, 7, kBitrate));
    EXPECT_FALSE(writer.isOpen());
    for (const char* name : {"odd.mov", "zero.mov", "nofps.mov", "rate.mpg"}) EXPECT_FALSE(fs::exists(file(name)));
    // Still usable afterwards.
    ASSERT_TRUE(writer.start(file("after.mov"), kWidth, kHeight, kFps, kBitrate));
    writeFrames(writer, 1);
    writer.stop();
    EXPECT_EQ(probeVideo(file("after.mov"))["nb_read_frames"], "1");
}

TEST_F(VideoWriterTest, AFrameOfAnotherSizeIsScaledToTheOutputSize)
{
    const std::string out = file("resized.avi");
    animation_renderer_encoder_t writer;
    ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
    writeFrames(writer, 1);
    const std::vector<unsigned char> big = movingPattern(1, kWidth * 2, kHeight * 2);
    EXPECT_TRUE(writer.encodeImage(big.data(), kWidth * 2, kHeight * 2));
    writer.stop();
    auto probe = probeVideo(out);
    EXPECT_EQ(probe["nb_read_frames"], "2");
    EXPECT_EQ(probe["width"], std::to_string(kWidth));
    EXPECT_GT(psnr(decodeFrames(out, kWidth, kHeight).at(1), movingPattern(1)), 25.0);
}

TEST_F(VideoWriterTest, ADestroyedWriterLeavesAPlayableFile)
{
    const std::string out = file("dropped.mov");
    {
        animation_renderer_encoder_t writer;
        ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
        writeFrames(writer, 4);
    }
    EXPECT_EQ(probeVideo(out)["nb_read_frames"], "4");
}

TEST_F(VideoWriterTest, APictureFileOfTheOutputSizeIsEncoded)
{
    const std::string out = file("pictures.mov");
    const std::string picture = file("frame.png");
    std::vector<unsigned char> rgb = movingPattern(0);
    wxImage(kWidth, kHeight, rgb.data(), true).SaveFile(picture, wxBITMAP_TYPE_PNG);
    std::vector<unsigned char> small = movingPattern(0, 80, 60);
    wxImage(80, 60, small.data(), true).SaveFile(file("small.png"), wxBITMAP_TYPE_PNG);

    animation_renderer_encoder_t writer;
    EXPECT_FALSE(writer.encodeImage(picture)) << "nothing open";
    ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
    EXPECT_TRUE(writer.encodeImage(picture));
    EXPECT_FALSE(writer.encodeImage(file("small.png")));
    EXPECT_FALSE(writer.encodeImage(file("absent.png")));
    writer.stop();
    EXPECT_EQ(probeVideo(out)["nb_read_frames"], "1");
    EXPECT_GT(psnr(decodeFrames(out, kWidth, kHeight).at(0), rgb), kMinPsnr);
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// What no save writes is refused at once, with the reason, and left as it
// was; the writer opens nothing and leaves nothing beside it.
TEST_F(VideoWriterTest, TargetsNoSaveWritesAreRefusedAtOnceAndKept)
{
    ASSERT_EQ(::mkfifo(file("pipe.mov").c_str(), 0600), 0);
    fs::create_symlink("pipe.mov", file("to-pipe.mov"));
    fs::create_symlink("/dev/zero", file("to-zero.mov"));
    fs::create_directory(file("folder.mov"));
    std::ofstream(file("protected.mov"), std::ios::binary) << "old video";
    ASSERT_EQ(::chmod(file("protected.mov").c_str(), 0444), 0);
    fs::create_symlink("protected.mov", file("to-protected.mov"));
    const std::vector<std::string> before = namesIn(m_dir);
    const struct {
        std::string target;
        const char* why;
    } cases[] = {
        {file("pipe.mov"), "not a file that can be replaced"},
        {file("to-pipe.mov"), "not a file that can be replaced"},
        {file("to-zero.mov"), "not a file that can be replaced"},
        {file("folder.mov"), "not a file that can be replaced"},
        {file("protected.mov"), "Permission denied"},
        {file("to-protected.mov"), "Permission denied"},
        {"/dev/full", "not a file that can be replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        animation_renderer_encoder_t writer;
        {
            test_support::Watchdog watchdog("opening a video at " + c.target);
            EXPECT_FALSE(writer.start(c.target, kWidth, kHeight, kFps, kBitrate));
        }
        EXPECT_FALSE(writer.isOpen());
        EXPECT_NE(writer.lastError().find(c.why), std::string::npos) << writer.lastError();
        EXPECT_TRUE(writer.stop());
    }
    EXPECT_EQ(namesIn(m_dir), before) << "nothing made, nothing removed";
    EXPECT_TRUE(fs::is_fifo(file("pipe.mov")));
    EXPECT_TRUE(fs::is_directory(file("folder.mov")));
    EXPECT_EQ(contentOf(file("protected.mov")), "old video");
}

// The video takes the old file's place only when it is whole: a full disk
// or a kill midway leaves the old file, a finished export replaces it.
TEST_F(VideoWriterTest, TheOldFileStaysUntilTheVideoIsWhole)
{
    const std::string out = file("clip.mov");
    const std::string old = "an old video";
    std::ofstream(out, std::ios::binary) << old;
    {
        animation_renderer_encoder_t writer;
        bool stopped = true;
        {
            test_support::FileSizeLimit full(1024);  // less than the whole clip
            ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate)) << writer.lastError();
            for (int i = 0; i < kFrames && writer.isOpen(); ++i) {
                const std::vector<unsigned char> rgb = movingPattern(i);
                if (!writer.encodeImage(rgb.data(), kWidth, kHeight)) break;
            }
            stopped = writer.stop();
        }
        EXPECT_FALSE(stopped);
        EXPECT_NE(writer.lastError().find("File too large"), std::string::npos) << writer.lastError();
    }
    EXPECT_TRUE(contentOf(out) == old) << "the old file, byte for byte";
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"clip.mov"});

    const int signal = test_support::killedWriting(1024, [&] {
        animation_renderer_encoder_t writer;
        if (!writer.start(out, kWidth, kHeight, kFps, kBitrate)) return;
        for (int i = 0; i < kFrames; ++i) {
            const std::vector<unsigned char> rgb = movingPattern(i);
            writer.encodeImage(rgb.data(), kWidth, kHeight);
        }
        writer.stop();
    });
    EXPECT_EQ(signal, SIGXFSZ);
    EXPECT_TRUE(contentOf(out) == old) << "the old file, byte for byte";

    animation_renderer_encoder_t writer;
    ASSERT_TRUE(writer.start(out, kWidth, kHeight, kFps, kBitrate));
    writeFrames(writer, 3);
    EXPECT_TRUE(contentOf(out) == old) << "still the old file while the video is written";
    ASSERT_TRUE(writer.stop()) << writer.lastError();
    EXPECT_EQ(probeVideo(out)["nb_read_frames"], "3");
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"clip.mov"}) << "the killed save's temporary swept";
}

}  // namespace
