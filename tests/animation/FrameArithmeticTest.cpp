// The renderer's arithmetic without a host: frame counts and times in single
// precision, the frame-rate clamp, the bit-rate choice and the file names.
#include <gtest/gtest.h>

#include <string>

#include "animation/animation_renderer.h"

using inkwave::animation_renderer_t;

namespace {

TEST(AnimationFrames, CountAndTimesFollowTheFrameStepInSinglePrecision)
{
    struct Case {
        float start, end;
        int fps;
        int last;  // frames are 0..last
    } cases[] = {
        {2.0f, 3.0f, 25, 25},  // 26 frames, the last at 3.0 s
        {4.0f, 4.0f, 25, 0},   // same time: one frame
        {0.0f, 1.0f, 30, 29},  // 1/30 in float: 29.999998 steps
        {0.0f, 1.0f, 60, 59},
        {0.0f, 6.0f, 25, 150},
        {3.0f, 2.0f, 25, 0},   // a span the host answered backwards
        {-1.0f, -1.0f, 25, 0}, // scenes the host did not find
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " @" << c.fps);
        // At 30 fps the last index is 29, not 30. Yet frameTime for index 29 must still equal 1.0
        // rather than 29/30 ≈ 0.967, so the last frame is expected to sit exactly on the end time.
        const int last = animation_renderer_t::lastFrameIndex(c.start, c.end, c.fps);
        EXPECT_EQ(last, c.last);
        // Empty or backwards spans give one frame, index 0, placed at the end time: the 3..2 case
        // yields 2.0.
        EXPECT_EQ(animation_renderer_t::frameTime(c.start, c.end, c.fps, last), c.end);
        if (last > 0) {
            // Frame 1 is one step after the start (2.04 s for 2..3 at 25 fps), and the frame
            // before the last stays strictly before the end.
            EXPECT_FLOAT_EQ(animation_renderer_t::frameTime(c.start, c.end, c.fps, 1), c.start + 1.0f / c.fps);
            EXPECT_LT(animation_renderer_t::frameTime(c.start, c.end, c.fps, last - 1), c.end);
        }
    }
    // A middle frame: 2 + 10/25 = 2.4.
    EXPECT_FLOAT_EQ(animation_renderer_t::frameTime(2.0f, 3.0f, 25, 10), 2.4f);
}

TEST(AnimationFrames, AVideoFrameKeepsItsShapeWithinTheEncodersLimit)
{
    // The longer side is capped at 4096 and the other is scaled by the same factor: 4000 ×
    // 4096/6000 ≈ 2730.7, which the first case expects as 2732. Sizes already within the limit and
    // even, such as 802x600, come back unchanged, and 16000x2 keeps a height of 2.
    const struct {
        int width, height, videoWidth, videoHeight;
    } cases[] = {
        {6000, 4000, 4096, 2732},  // one factor for both sides, then even
        {4000, 6000, 2732, 4096},  {16000, 9000, 4096, 2304}, {4096, 4096, 4096, 4096},
        {4098, 4096, 4096, 4094},  {640, 480, 640, 480},      {802, 600, 802, 600},
        {16000, 2, 4096, 2},       {8191, 8191, 4096, 4096},
    };
    for (const auto& c : cases) {
        int w = c.width, h = c.height;
        animation_renderer_t::videoFrameSize(w, h);
        EXPECT_EQ(w, c.videoWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.videoHeight) << c.width << "x" << c.height;
    }
}

TEST(AnimationFrames, FrameRatesFromAProjectAreClampedToTheOfferedRange)
{
    // Only int values are honoured. Zero and below, a float 30, a string "30" and a missing key
    // all give 25, while 1000 is lowered to 60.
    const struct {
        std::any stored;
        bool present;
        int rate;
    } cases[] = {
        {25, true, 25}, {30, true, 30}, {60, true, 60},  {0, true, 25},      {-7, true, 25},
        {1000, true, 60}, {30.0f, true, 25}, {std::string("30"), true, 25}, {0, false, 25},
    };
    for (const auto& c : cases) {
        ParameterMap params;
        if (c.present) params["animation_frame_rate"] = c.stored;
        EXPECT_EQ(animation_renderer_t::frameRate(params), c.rate) << c.stored.type().name();
    }
}

TEST(AnimationFrames, BitrateFollowsTheTableAndThePngName)
{
    // Index 5 maps to 0, and the out-of-table indexes 9 and -1 map to 400000, while a float index
    // gets 350000. A name ending in lowercase ".png", including ".png" alone, gives 0, but
    // "frames.PNG" and "png" without a dot get the table value.
    const struct {
        const char* file;
        std::any bitrate;
        int bps;
    } cases[] = {
        {"movie.mov", 0, 350000},      {"movie.mov", 1, 5000000},     {"movie.mov", 2, 10000000},
        {"movie.mov", 3, 40000000},    {"movie.mov", 4, 80000000},    {"movie.mov", 5, 0},
        {"movie.mov", 9, 400000},      {"movie.mov", -1, 400000},     {"movie.mov", 2.0f, 350000},
        {"frames.png", 2, 0},          {"frames.PNG", 2, 10000000},   {".png", 3, 0},
        {"png", 3, 40000000},
    };
    for (const auto& c : cases) {
        ParameterMap params;
        params["animation_file_name"] = std::string(c.file);
        params["animation_bitrate"] = c.bitrate;
        EXPECT_EQ(animation_renderer_t::bitrateFor(params), c.bps) << c.file;
    }
    // With no parameters at all, the rate is the same as index 0.
    EXPECT_EQ(animation_renderer_t::bitrateFor(ParameterMap()), 350000);
}

TEST(AnimationFrames, SequenceFilesAreNumberedBesideTheOutput)
{
    // The frame index is zero-padded to six digits, in a folder named after the full output name
    // plus "_images".
    EXPECT_EQ(animation_renderer_t::sequenceFile("/out/a.png", 0), "/out/a.png_images/image000000.png");
    EXPECT_EQ(animation_renderer_t::sequenceFile("movie.mov", 1234), "movie.mov_images/image001234.png");
}

TEST(AnimationFrames, ARendererWithoutToolkitOrHostStaysIdleAndStopsCleanly)
{
    animation_renderer_t renderer(nullptr);
    // With a null argument, progress calls never take the renderer out of idle. stop moves it to
    // StateStopping, and one doWork pass brings it back to StateIdle.
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
    EXPECT_EQ(renderer.progressFrame(), nullptr);
    EXPECT_TRUE(renderer.renderingProgress(100));
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle) << "progress only counts while rendering";
    renderer.stop();
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateStopping);
    renderer.doWork();
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
}

}  // namespace
