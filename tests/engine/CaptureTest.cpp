/*
 * Exercises Layer's viewport capture against a FakeHostView: masks computed from float depth
 * buffers, depth reads resampled to an asked size, and Images built either from the OpenGL read or
 * from a picture the host writes. Each test installs an 8 x 6 fake through setHostView, and
 * TearDown clears it and sets Layer's GL screen size back to 0, 0 for the next test. The mask
 * helper wraps the static getMaskViewportDepth and copies its result into a vector. In these tests
 * a depth of 1.0 counts as background and anything lower as drawn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeHostView.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/LayerCapture.h"

namespace inkwave {
namespace {

using test::FakeHostView;

class CaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 8 x 6 gives the 48 pixels that the 48-element depth vectors below match.
        m_view = std::make_shared<FakeHostView>(8, 6);
        setHostView(m_view);
    }
    void TearDown() override
    {
        setHostView(nullptr);
        Layer::setScreenSizeGL(0, 0);
    }

    // Takes ownership of the returned array and copies w * h bytes. On null it records a failure
    // and returns an empty vector, so callers never read through a null pointer.
    std::vector<unsigned char> mask(std::vector<float> depth, int w, int h, bool invert, bool smooth)
    {
        std::unique_ptr<unsigned char[]> m(Layer::getMaskViewportDepth(invert, smooth, depth.data(), w, h));
        EXPECT_TRUE(m);
        if (!m) return {};
        return std::vector<unsigned char>(m.get(), m.get() + w * h);
    }

    std::shared_ptr<FakeHostView> m_view;
};

TEST_F(CaptureTest, UniformDepthGivesUniformMasks)
{
    struct Case {
        float depth;
        bool invert, smooth;
        unsigned char expected;
    } cases[] = {
        {1.0f, false, false, 0},   {1.0f, true, false, 255}, {1.0f, false, true, 0},   {1.0f, true, true, 255},
        {0.5f, false, false, 255}, {0.5f, true, false, 0},   {0.5f, false, true, 255}, {0.5f, true, true, 0},
    };
    // 50 rows run the pass in bands on several threads.
    for (const Case& c : cases) {
        const std::vector<unsigned char> m = mask(std::vector<float>(7 * 50, c.depth), 7, 50, c.invert, c.smooth);
        for (unsigned char v : m) ASSERT_EQ(v, c.expected) << c.depth << " " << c.invert << c.smooth;
    }
}

// The expected cells show a mask pixel lights when any of itself, its right, lower or lower-right
// neighbour is drawn. The one drawn sample at (2, 2) therefore lights (1, 1), (2, 1), (1, 2) and
// (2, 2).
TEST_F(CaptureTest, DrawnPixelGrowsTowardsTheLowerLeft)
{
    const int w = 5, h = 4;
    std::vector<float> depth(w * h, 1.0f);
    depth[2 * w + 2] = 0.3f;  // (2, 2)
    const std::vector<unsigned char> m = mask(depth, w, h, false, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool on = (x == 1 || x == 2) && (y == 1 || y == 2);
            EXPECT_EQ(m[y * w + x], on ? 255 : 0) << x << "," << y;
        }
    // Inverted, a pixel lights when any of its four samples is background; (2, 2) has background
    // neighbours, so it lights too.
    const std::vector<unsigned char> inverted = mask(depth, w, h, true, false);
    EXPECT_EQ(inverted[2 * w + 2], 255);  // its neighbours are background
    EXPECT_EQ(inverted[0], 255);
}

// Smooth masks scale 255 by the share of drawn samples among the four, truncated: 2 of 4 gives
// 127, 3 of 4 gives 191, 1 of 4 gives 63.
TEST_F(CaptureTest, SmoothMaskCountsSamplesButNotOnTheLastColumnAndRow)
{
    const int w = 4, h = 3;
    // Geometry in the left half, background on the right.
    std::vector<float> depth(w * h, 1.0f);
    for (int y = 0; y < h; ++y) depth[y * w + 0] = depth[y * w + 1] = 0.2f;
    const std::vector<unsigned char> m = mask(depth, w, h, false, true);
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(m[1], 127);  // two of four samples drawn
    EXPECT_EQ(m[2], 0);
    // Clearing (0, 0) leaves three of its four samples drawn: 191, and inverted one background
    // sample of four: 63.
    depth[0] = 1.0f;
    const std::vector<unsigned char> one = mask(depth, w, h, false, true);
    EXPECT_EQ(one[0], 191);
    const std::vector<unsigned char> inv = mask(depth, w, h, true, true);
    EXPECT_EQ(inv[0], 63);
    // Last column and row: own sample alone.
    EXPECT_EQ(m[w - 1], 0);
    // The last row has no row below, so (1, 2) is its own drawn sample (255) and (2, 2) its own
    // background sample (0).
    EXPECT_EQ(m[(h - 1) * w + 1], 255);
    EXPECT_EQ(m[(h - 1) * w + 2], 0);
}

// A 1 x 3 and a 3 x 1 mask have no second column or row, so every pixel takes its own sample.
TEST_F(CaptureTest, OnePixelMasksUseTheirOwnSample)
{
    for (float d : {0.5f, 1.0f}) {
        std::vector<float> depth(3, d);
        EXPECT_EQ(mask(depth, 1, 3, false, false), std::vector<unsigned char>(3, d < 1.0f ? 255 : 0));
        EXPECT_EQ(mask(depth, 3, 1, true, true), std::vector<unsigned char>(3, d < 1.0f ? 0 : 255));
    }
}

// The depth of each source column is its index, so the output tells which
// column every pixel was taken from.
std::vector<int> resampledColumns(FakeHostView& view, int viewportWidth, int width)
{
    // resize also sets Layer's GL screen size back to 0, 0.
    view.resize(viewportWidth, 1);
    // Dividing by 100 and, below, multiplying back and adding 0.5 before truncation recovers the
    // source column index.
    for (int x = 0; x < viewportWidth; ++x) view.m_depth[x] = x / 100.0f;
    std::unique_ptr<float[]> d(Layer::createViewportDepthFloat(width, 1));
    std::vector<int> columns;
    if (!d) return columns;
    for (int x = 0; x < width; ++x) columns.push_back(static_cast<int>(d[x] * 100.0f + 0.5f));
    return columns;
}

TEST_F(CaptureTest, DepthResamplesByNearestNeighbour)
{
    // The expected columns match floor(x * (viewport - 1) / (width - 1)), so both ends map to both
    // ends: from 8 to 4, output column 1 takes floor(7 / 3) = 2.
    EXPECT_EQ(resampledColumns(*m_view, 4, 8), std::vector<int>({0, 0, 0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(resampledColumns(*m_view, 8, 4), std::vector<int>({0, 2, 4, 7}));
    // One-pixel output or viewport: no division by zero, first column taken.
    EXPECT_EQ(resampledColumns(*m_view, 8, 1), std::vector<int>({0}));
    EXPECT_EQ(resampledColumns(*m_view, 1, 3), std::vector<int>({0, 0, 0}));
}

TEST_F(CaptureTest, DepthAtTheViewportSizeIsTheReadItself)
{
    for (size_t i = 0; i < m_view->m_depth.size(); ++i) m_view->m_depth[i] = static_cast<float>(i) / 64.0f;
    std::unique_ptr<float[]> d(Layer::createViewportDepthFloat(8, 6));
    ASSERT_TRUE(d);
    for (int i = 0; i < 48; ++i) EXPECT_FLOAT_EQ(d[i], m_view->m_depth[i]);
    // At twice the viewport size the last byte comes from the last viewport sample, truncated as
    // the fake's byte read truncates depth * 255.
    std::unique_ptr<unsigned char[]> b(Layer::createViewportDepth(16, 12));
    ASSERT_TRUE(b);
    EXPECT_EQ(b[16 * 12 - 1], static_cast<unsigned char>(m_view->m_depth[47] * 255.0f));
}

// A 0 x 0 viewport makes both depth creators return null, each logging the read state at least
// once, and leaves g_bLog set.
TEST_F(CaptureTest, NoViewportGivesNoDepthAndLogsTheReadState)
{
    m_view->resize(0, 0);
    const int logs = m_view->m_logs;
    EXPECT_EQ(Layer::createViewportDepth(4, 4), nullptr);
    EXPECT_EQ(Layer::createViewportDepthFloat(4, 4), nullptr);
    EXPECT_GE(m_view->m_logs, logs + 2);
    EXPECT_TRUE(g_bLog);
}

// With -1 sizes the colour comes from the fake's readColour, three channels, and writeImage is
// never called.
TEST_F(CaptureTest, ViewportCaptureReadsOpenGLWithoutTheHost)
{
    std::shared_ptr<Image> image;
    Layer::initImageFromViewport(image, false, false, false, -1, -1, nullptr);
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->m_iChannels, 3);
    EXPECT_EQ(image->m_iWidth, 8);
    EXPECT_TRUE(m_view->m_writes.empty());

    std::vector<float> depth(48, 1.0f);
    depth[0] = 0.5f;
    // With alpha requested the depth mask fills the fourth channel: pixel 0 is drawn (255), and
    // the last pixel, whose own sample is background, gets 0.
    Layer::initImageFromViewport(image, true, false, false, -1, 7, depth.data());
    ASSERT_TRUE(image->isOk());
    EXPECT_EQ(image->m_iChannels, 4);
    EXPECT_EQ(image->m_pData[3], 255);
    EXPECT_EQ(image->m_pData[4 * 47 + 3], 0);
}

// Any explicit size goes through writeImage, even the viewport's own; red 10 and blue 30 come from
// the written picture, not from the grey colour buffer.
TEST_F(CaptureTest, ExplicitSizeAsksTheHostToWriteThePicture)
{
    std::shared_ptr<Image> image;
    Layer::initImageFromViewport(image, false, false, false, 8, 6, nullptr);
    ASSERT_EQ(m_view->m_writes.size(), 1u) << "the host renders even at the viewport's own size";
    EXPECT_EQ(m_view->m_writes[0], std::make_pair(8, 6));
    ASSERT_TRUE(image->isOk());
    EXPECT_EQ(image->m_pData[0], 10);
    EXPECT_EQ(image->m_pData[2], 30);
}

// A host that writes a picture of another size than asked: the capture is
// brought to the asked size before the depth mask meets it.
TEST_F(CaptureTest, HostPictureOfTheWrongSizeIsResampled)
{
    // The fake writes 13 x 5 while 20 x 10 is asked, so the result must be rescaled to 20 x 10 for
    // the 200-sample depth mask.
    m_view->m_writtenWidth = 13;
    m_view->m_writtenHeight = 5;
    std::vector<float> depth(20 * 10, 0.5f);
    std::shared_ptr<Image> image;
    Layer::initImageFromViewport(image, true, false, false, 20, 10, depth.data());
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->m_iWidth, 20);
    EXPECT_EQ(image->m_iHeight, 10);
    EXPECT_EQ(image->m_iChannels, 4);
    EXPECT_EQ(image->m_pData[4 * 199 + 3], 255);
}

// The member forms take the depth and viewport size stored on the layer instead of arguments.
TEST_F(CaptureTest, MemberFormsUseTheRunFields)
{
    class Plain : public Layer {
    public:
        Plain() : Layer(0) {}
        ProcessResult process(std::shared_ptr<Image>&, int) override { return ProcessDone; }
    } layer;
    // Before setViewportDepth stores a buffer, the member mask returns null.
    EXPECT_EQ(layer.getMaskViewportDepth(false, false), nullptr);
    std::vector<float> depth(48, 1.0f);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 2.0f);
    std::unique_ptr<unsigned char[]> m(layer.getMaskViewportDepth(true, false));
    ASSERT_TRUE(m);
    EXPECT_EQ(m[47], 255);
    // After a custom 4 x 3 size, the member capture produces a 4-wide image that matches the
    // 12-sample depth.
    layer.setCustomViewportSize(4, 3);
    std::vector<float> small(12, 0.5f);
    layer.setViewportDepth(nullptr, small.data(), 1.0f, 2.0f);
    std::shared_ptr<Image> image;
    layer.initImageFromViewport(image, true, false, false);
    ASSERT_TRUE(image->isOk());
    EXPECT_EQ(image->m_iWidth, 4);
    EXPECT_EQ(image->m_iChannels, 4);
}

}  // namespace
}  // namespace inkwave
