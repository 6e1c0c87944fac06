#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <wx/image.h>

#include "FakeHostView.h"
#include "ThrowingBands.h"
#include "support/FileSizeLimit.h"
#include "support/PeakResident.h"
#include "engine/Image.h"
#include "engine/ImageBufferPool.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/PictureCache.h"
#include "engine/PictureReader.h"

namespace inkwave {
namespace {

using test::FakeHostView;

// Captures the view when there is no working image yet, then adds to red.
class AddLayer : public Layer {
public:
    AddLayer(int id, int add) : Layer(id), m_add(add) { m_iType = 1; }
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        m_steps.push_back(step);
        if (!image || !image->isOk()) initImageFromViewport(image, false, false, false);
        if (!image || !image->isOk()) {
            m_error = "no view";
            return ProcessError;
        }
        for (int i = 0; i < image->m_iWidth * image->m_iHeight; ++i)
            image->m_pData[i * image->m_iChannels] += static_cast<unsigned char>(m_add);
        return ProcessDone;
    }
    int m_add;
    std::vector<int> m_steps;
};

// Asks for a scene time on step 0 and takes the view on step 1.
class SceneLikeLayer : public Layer {
public:
    SceneLikeLayer(int id, float time) : Layer(id), m_time(time) { m_iType = 12; }
    int getRequiredSteps() const override { return 2; }
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        m_steps.push_back(step);
        if (!image || !image->isOk()) initImageFromViewport(image, false, false, false);
        if (step == 0) {
            m_fFrameTime = m_time;
            return ProcessNotFinished;
        }
        return ProcessDone;
    }
    float m_time;
    std::vector<int> m_steps;
};

// Asks for the host style at index 1 with shadows on.
class StyleLikeLayer : public Layer {
public:
    explicit StyleLikeLayer(int id, bool keep = false) : Layer(id), m_keep(keep)
    {
        m_iType = 14;
        m_parameters["shadows"] = true;
        m_parameters["guides"] = true;
    }
    int getRequiredSteps() const override { return 2; }
    bool keepAfter() const override { return m_keep; }
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        if (!image || !image->isOk()) initImageFromViewport(image, false, false, false);
        if (step == 0) {
            m_iStyle = 1;
            return ProcessNotFinished;
        }
        m_iStyle = -1;
        return ProcessDone;
    }
    bool m_keep;
};

class ErrorLayer : public Layer {
public:
    explicit ErrorLayer(int id) : Layer(id)
    {
        m_iType = 5;
        m_parameters["name"] = std::string("Broken");
    }
    ProcessResult process(std::shared_ptr<Image>&, int) override
    {
        m_error = "out of paint";
        return ProcessError;
    }
};

// Runs a pass whose bands throw on the worker threads.
class FailingBandsLayer : public Layer {
public:
    FailingBandsLayer(int id, std::function<void()> raise) : Layer(id)
    {
        m_iType = 5;
        m_parameters["name"] = std::string("Glow");
        m_fault.raise = std::move(raise);
    }
    ProcessResult process(std::shared_ptr<Image>& image, int) override
    {
        if (!image || !image->isOk()) initImageFromViewport(image, false, false, false);
        test::runPassThatThrowsOnWorkers(m_fault);
        return ProcessDone;
    }
    test::BandFault m_fault;
};

// Replaces the picture by one of its own size, bottom row marked red.
class SizedLayer : public Layer {
public:
    SizedLayer(int id, int w, int h) : Layer(id), m_w(w), m_h(h) { m_iType = 15; }
    ProcessResult process(std::shared_ptr<Image>& image, int) override
    {
        image = std::make_shared<Image>(m_w, m_h, 3);
        for (int i = 0; i < m_w * m_h * 3; ++i) image->m_pData[i] = 0;
        for (int x = 0; x < m_w; ++x) image->m_pData[x * 3] = 255;
        return ProcessDone;
    }
    int m_w, m_h;
};

// Makes an RGBA picture of the run's size, as a capture with depth alpha does.
class FullSizeLayer : public Layer {
public:
    explicit FullSizeLayer(int id) : Layer(id) { m_iType = 15; }
    ProcessResult process(std::shared_ptr<Image>& image, int) override
    {
        int w = m_iCustomWidth, h = m_iCustomHeight;
        if (w < 1 || h < 1) getScreenSizeGL(w, h);
        image = std::make_shared<Image>(w, h, 4);
        std::fill(image->m_pData, image->m_pData + static_cast<size_t>(w) * h * 4, 50);
        return ProcessDone;
    }
};

class LayerProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_view = std::make_shared<FakeHostView>(40, 30);
        setHostView(m_view);
        m_stack = std::make_shared<LayerStack>();
        m_processor.m_statusCallback = [this](int percent, const std::string& text) {
            m_status.emplace_back(percent, text);
        };
    }
    void TearDown() override
    {
        ImageBufferPool::setBounds(ImageBufferPool::kDefaultMaxBuffers, ImageBufferPool::kDefaultMaxBytes);
        ImageBufferPool::release();
        setHostView(nullptr);
        Layer::setScreenSizeGL(0, 0);
        for (const std::string& f : m_files) std::remove(f.c_str());
    }

    template <class L>
    std::shared_ptr<L> add(std::shared_ptr<L> layer)
    {
        m_stack->m_layers.push_back(layer);
        m_stack->m_layersByID[layer->m_iID] = layer;
        return layer;
    }

    // What the host tool does on every redraw before the step.
    int draw()
    {
        m_processor.updateGLResolution();
        return m_processor.doWork();
    }

    void startInteractive()
    {
        m_processor.updateGLResolution();
        m_processor.start(m_stack, ParameterMap());
    }

    std::string outputFile(const char* name)
    {
        // Test programs of other checkouts may run at the same time: the
        // process id keeps their files apart.
        const std::string f =
            (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
        std::remove(f.c_str());
        m_files.push_back(f);
        return f;
    }

    void startBatch(const std::string& file, int width)
    {
        ParameterMap run;
        run["output_image_file_name"] = file;
        run["resolution_x"] = width;
        run["resolution_y"] = width;
        m_processor.updateGLResolution();
        m_processor.start(m_stack, run);
    }

    std::shared_ptr<FakeHostView> m_view;
    std::shared_ptr<LayerStack> m_stack;
    LayerProcessor m_processor;
    std::vector<std::pair<int, std::string>> m_status;
    std::vector<std::string> m_files;
};

TEST_F(LayerProcessorTest, OneStepStackFinishesInOneCall)
{
    auto a = add(std::make_shared<AddLayer>(0, 5));
    auto b = add(std::make_shared<AddLayer>(1, 7));
    startInteractive();
    EXPECT_EQ(m_processor.getState(), Started);
    EXPECT_EQ(draw(), Finished);
    std::shared_ptr<Image> image = m_processor.getImage();
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->m_iWidth, 40);
    EXPECT_EQ(image->m_iHeight, 30);
    EXPECT_EQ(image->m_pData[0], 112);
    EXPECT_FLOAT_EQ(m_processor.getProgress(), 1.0f);
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), std::make_pair(100, std::string("Done")));
    EXPECT_FALSE(m_processor.runFailed());
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(a->m_steps.size(), 1u);

    // An unchanged stack runs again from the cache; a changed layer runs anew.
    m_stack->clearNextCache(b, true);
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(a->m_steps.size(), 1u);
    EXPECT_EQ(b->m_steps.size(), 2u);
    EXPECT_EQ(m_processor.getImage()->m_pData[0], 112);
}

TEST_F(LayerProcessorTest, CachedLayersGiveTheSamePictureAsARun)
{
    auto a = add(std::make_shared<AddLayer>(0, 1));
    auto hidden = add(std::make_shared<AddLayer>(1, 50));
    hidden->m_parameters["visible"] = false;
    auto b = add(std::make_shared<AddLayer>(2, 2));
    auto c = add(std::make_shared<AddLayer>(3, 4));
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(m_processor.getImage()->m_pData[0], 107);
    for (int changed = 0; changed < 3; ++changed) {
        m_stack->clearNextCache(m_stack->m_layers[changed == 0 ? 0 : changed + 1], true);
        startInteractive();
        EXPECT_EQ(draw(), Finished);
        EXPECT_EQ(m_processor.getImage()->m_pData[0], 107) << "changed layer " << changed;
        EXPECT_EQ(m_processor.m_iStepsDone, 4);
    }
    EXPECT_EQ(a->m_steps.size(), 2u);
    EXPECT_EQ(b->m_steps.size(), 3u);
    EXPECT_EQ(c->m_steps.size(), 4u);
    EXPECT_TRUE(hidden->m_steps.empty());
}

TEST_F(LayerProcessorTest, InvisibleLayersCountProgressButLeaveNoPicture)
{
    auto a = add(std::make_shared<AddLayer>(0, 5));
    a->m_parameters["visible"] = false;
    startInteractive();
    EXPECT_EQ(draw(), Restoring);
    EXPECT_TRUE(a->m_steps.empty());
    EXPECT_FLOAT_EQ(m_processor.getProgress(), 1.0f);
    EXPECT_EQ(draw(), Finished);
    EXPECT_FALSE(m_processor.getImage());
}

TEST_F(LayerProcessorTest, EmptyStackRestoresThenFinishesWithoutPicture)
{
    startInteractive();
    EXPECT_EQ(draw(), Restoring);
    EXPECT_EQ(draw(), Finished);
    EXPECT_FALSE(m_processor.getImage());
}

TEST_F(LayerProcessorTest, SceneLayerWaitsForTheHostAndRestoresTheStartScene)
{
    m_view->m_pageTimes = {0.0f, 2.0f, 4.0f};
    m_view->m_selectedPage = 0;
    auto filter = add(std::make_shared<AddLayer>(0, 1));
    auto scene = add(std::make_shared<SceneLikeLayer>(1, 4.0f));
    auto after = add(std::make_shared<AddLayer>(2, 1));
    startInteractive();
    EXPECT_TRUE(m_processor.multiPass());

    EXPECT_EQ(draw(), WaitingForHost);
    EXPECT_TRUE(m_processor.m_bTimeChangePending);
    EXPECT_TRUE(m_processor.stoppable());
    // Meanwhile there is a picture to show: the view as it was at the start.
    ASSERT_TRUE(m_processor.getImage() && m_processor.getImage()->isOk());
    EXPECT_EQ(m_processor.getImage()->m_pData[0], 100);
    EXPECT_TRUE(m_view->m_writes.empty()) << "an interactive run reads the viewport itself";
    EXPECT_FLOAT_EQ(m_processor.getFrameTime(), 4.0f);
    // The host has not shown the time yet: no work.
    EXPECT_EQ(draw(), WaitingForHost);
    EXPECT_EQ(scene->m_steps, std::vector<int>({0}));

    m_view->showTime(m_processor.getFrameTime());
    m_processor.m_bTimeChangePending = false;
    EXPECT_EQ(draw(), Restoring);
    EXPECT_EQ(scene->m_steps, std::vector<int>({0, 1}));
    EXPECT_EQ(after->m_steps.size(), 1u);
    EXPECT_FLOAT_EQ(m_processor.getProgress(), 1.0f);
    // Restoring asks for the start scene's time and waits for it.
    EXPECT_FLOAT_EQ(m_processor.getFrameTime(), 0.0f);
    EXPECT_EQ(draw(), Restoring);
    m_view->showTime(0.0f);
    EXPECT_EQ(draw(), Finished);
    EXPECT_TRUE(m_processor.getImage());
    EXPECT_FALSE(m_processor.runFailed());
}

// An edit marks the processor dirty while its run waits for the host: the
// run that goes on from there still puts the user's scene back, and a new
// start meanwhile keeps the scene recorded before the host was changed.
TEST_F(LayerProcessorTest, DirtyWhileWaitingStillRestoresTheUsersScene)
{
    m_view->m_pageTimes = {0.0f, 4.0f};
    for (const bool restart : {false, true}) {
        m_view->m_selectedPage = 0;
        m_stack->clearCache();
        auto scene = add(std::make_shared<SceneLikeLayer>(static_cast<int>(m_stack->m_layers.size()), 4.0f));
        startInteractive();
        EXPECT_EQ(draw(), WaitingForHost);
        m_view->showTime(m_processor.getFrameTime());
        m_processor.m_bTimeChangePending = false;
        EXPECT_EQ(m_view->m_selectedPage, 1);
        m_processor.makeDirty();
        if (restart) {
            startInteractive();
            EXPECT_EQ(m_processor.m_iStartPage, 0) << "the start record is the user's scene";
            EXPECT_EQ(draw(), WaitingForHost);
            m_processor.m_bTimeChangePending = false;
        }
        EXPECT_EQ(draw(), Restoring) << "restart " << restart;
        EXPECT_FLOAT_EQ(m_processor.getFrameTime(), 0.0f);
        EXPECT_EQ(draw(), Restoring);
        m_view->showTime(0.0f);
        EXPECT_EQ(draw(), Finished);
        EXPECT_EQ(m_view->m_selectedPage, 0);
        m_stack->m_layers.clear();
        m_stack->m_layersByID.clear();
    }
}

// A second run of the same layer after its cache was dropped must ask the
// host again, although the layer asks for the very time it asked before.
TEST_F(LayerProcessorTest, FirstStepOfALayerIsAlwaysAFreshRequest)
{
    m_view->m_pageTimes = {0.0f, 4.0f};
    m_view->m_selectedPage = 0;
    auto scene = add(std::make_shared<SceneLikeLayer>(0, 4.0f));
    for (int run = 0; run < 2; ++run) {
        m_stack->clearCache();
        startInteractive();
        EXPECT_EQ(draw(), WaitingForHost) << "run " << run;
        EXPECT_TRUE(m_processor.m_bTimeChangePending) << "run " << run;
        const size_t calls = scene->m_steps.size();
        EXPECT_EQ(draw(), WaitingForHost);
        EXPECT_EQ(scene->m_steps.size(), calls) << "step 1 ran before the host showed the scene";
        m_view->showTime(m_processor.getFrameTime());
        m_processor.m_bTimeChangePending = false;
        EXPECT_EQ(draw(), Restoring);
        m_view->showTime(m_processor.getFrameTime());
        EXPECT_EQ(draw(), Finished);
    }
}

TEST_F(LayerProcessorTest, LayerErrorStopsTheRunAndWritesNoOutput)
{
    const std::string file = outputFile("inkwave-processor-error.png");
    add(std::make_shared<AddLayer>(0, 1));
    add(std::make_shared<ErrorLayer>(1));
    auto never = add(std::make_shared<AddLayer>(2, 1));
    startBatch(file, 100);
    EXPECT_EQ(draw(), Restoring);
    EXPECT_TRUE(m_processor.runFailed());
    EXPECT_EQ(m_processor.m_errorText, "Error on Broken: out of paint");
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.back(), std::make_pair(0, std::string("Error on Broken: out of paint")));
    EXPECT_TRUE(never->m_steps.empty());
    EXPECT_EQ(m_processor.m_iCurrentLayer, -1);
    EXPECT_EQ(draw(), Finished);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(m_processor.runFailed());
    // No progress text after the error.
    EXPECT_EQ(m_status.back().first, 0);
}

TEST_F(LayerProcessorTest, ABandThrowingOnAWorkerFailsTheRunWithTheLayersMessage)
{
    const struct {
        std::function<void()> raise;
        const char* message;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "Error on Glow: The picture is too large for the available memory"},
        {[] { throw std::runtime_error("scratch plane"); }, "Error on Glow: Unexpected failure: scratch plane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_stack = std::make_shared<LayerStack>();
        add(std::make_shared<AddLayer>(0, 1));
        auto failing = add(std::make_shared<FailingBandsLayer>(1, c.raise));
        startInteractive();
        EXPECT_EQ(draw(), Restoring);
        EXPECT_TRUE(failing->m_fault.raised.load()) << "no band ran on a worker";
        EXPECT_TRUE(m_processor.runFailed());
        EXPECT_EQ(m_processor.m_errorText, c.message);
        ASSERT_FALSE(m_status.empty());
        EXPECT_EQ(m_status.back(), std::make_pair(0, std::string(c.message)));
        EXPECT_EQ(draw(), Finished);
        EXPECT_TRUE(m_processor.runFailed());

        // Without the failing layer the next run makes its picture.
        m_stack->m_layers.pop_back();
        m_stack->m_layersByID.erase(1);
        startInteractive();
        EXPECT_EQ(draw(), Finished);
        ASSERT_TRUE(m_processor.getImage() && m_processor.getImage()->isOk());
        EXPECT_FALSE(m_processor.runFailed());
    }
}

TEST_F(LayerProcessorTest, BatchRunWritesAnEvenSizedUprightPicture)
{
    const std::string file = outputFile("inkwave-processor-batch.png");
    add(std::make_shared<SizedLayer>(0, 641, 481));
    startBatch(file, 200);
    EXPECT_TRUE(m_processor.usingAPI());
    EXPECT_TRUE(m_processor.customResolution());
    EXPECT_EQ(draw(), Finished);
    EXPECT_TRUE(m_status.empty()) << "a batch run reports no progress texts";
    EXPECT_FALSE(m_processor.usingAPI());
    wxImage out;
    ASSERT_TRUE(out.LoadFile(file));
    EXPECT_EQ(out.GetWidth(), 640);
    EXPECT_EQ(out.GetHeight(), 480);
    // The bottom row of the picture (buffer row 0) is at the bottom of the file.
    EXPECT_EQ(out.GetRed(5, 479), 255);
    EXPECT_EQ(out.GetRed(5, 0), 0);
}

// A batch picture of the largest sizes takes GBs: the run keeps no picture
// per layer, and writing makes one 24-bit copy, not a copy and a mirror.
TEST_F(LayerProcessorTest, BatchRunKeepsNoLayerResultsAndWritesWithOneCopy)
{
    const std::string file = outputFile("inkwave-processor-large.bmp");
    add(std::make_shared<FullSizeLayer>(0));
    for (int id = 1; id <= 3; ++id) add(std::make_shared<AddLayer>(id, 1));
    const long picture = 2000L * 1500 * 4 / 1024;  // kB

    const long before = test_support::peakResidentKb(true);
    ASSERT_GT(before, 0);
    startBatch(file, 2000);
    ASSERT_EQ(draw(), Finished);
    const long grown = test_support::peakResidentKb(false) - before;
    for (const auto& layer : m_stack->m_layers) EXPECT_FALSE(layer->m_cache) << "layer " << layer->m_iID;
    // The working picture and a 24-bit copy of it (before: a cache per layer,
    // a copy and its mirror, 6.5 pictures).
    EXPECT_LT(grown, picture * 5 / 2) << "peak grew by " << grown << " kB, a picture is " << picture << " kB";
    wxImage out;
    ASSERT_TRUE(out.LoadFile(file));
    EXPECT_EQ(out.GetWidth(), 2000);
    EXPECT_EQ(out.GetHeight(), 1500);
    EXPECT_EQ(out.GetRed(0, 0), 53);

    // An interactive run keeps its layers' results again.
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    for (const auto& layer : m_stack->m_layers) EXPECT_TRUE(layer->m_cache) << "layer " << layer->m_iID;
}

TEST_F(LayerProcessorTest, BatchRunCapturesAtTheAskedSize)
{
    const std::string file = outputFile("inkwave-processor-size.png");
    m_view->resize(80, 50);
    add(std::make_shared<AddLayer>(0, 1));
    startBatch(file, 100);
    EXPECT_EQ(draw(), Finished);
    ASSERT_EQ(m_view->m_writes.size(), 1u);
    EXPECT_EQ(m_view->m_writes[0], std::make_pair(100, 62));
    wxImage out;
    ASSERT_TRUE(out.LoadFile(file));
    EXPECT_EQ(out.GetWidth(), 100);
    EXPECT_EQ(out.GetHeight(), 62);
}

// Takes the view and covers it with noise, which no picture format shrinks.
class NoiseLayer : public AddLayer {
public:
    explicit NoiseLayer(int id) : AddLayer(id, 0) {}
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        const ProcessResult result = AddLayer::process(image, step);
        std::mt19937 random(1);
        if (result == ProcessDone)
            for (int i = 0; i < image->m_iWidth * image->m_iHeight * image->m_iChannels; ++i)
                image->m_pData[i] = static_cast<unsigned char>(random());
        return result;
    }
};

// A batch picture that cannot be written (a full disk) fails the run, in
// every format the batch writes; before, wx's handlers reported success. The
// picture that was there stays as it was.
TEST_F(LayerProcessorTest, BatchRunOnAFullDiskFails)
{
    for (const char* extension : {".png", ".bmp", ".jpg", ".tif"}) {
        const std::string file = outputFile((std::string("inkwave-processor-full") + extension).c_str());
        std::ofstream(file, std::ios::binary) << "the last run's picture";
        m_stack->m_layers.clear();
        m_stack->m_layersByID.clear();
        add(std::make_shared<NoiseLayer>(0));
        startBatch(file, 100);
        {
            // Room for the view's plain picture, not for the noise.
            test_support::FileSizeLimit full(4096);
            EXPECT_EQ(draw(), Finished) << extension;
        }
        EXPECT_TRUE(m_processor.runFailed()) << extension;
        EXPECT_EQ(m_processor.failureText().rfind("Unable to write the picture file", 0), 0u)
            << extension << ": " << m_processor.failureText();
        // The log keeps why.
        EXPECT_FALSE(m_view->m_log.empty()) << extension;
        if (!m_view->m_log.empty()) {
            EXPECT_EQ(m_view->m_log.back(), "Picture not written: cannot write " + file + ": File too large");
        }
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the last run's picture") << extension;
    }
}

// A write-protected picture is kept, as a plain write would keep it.
TEST_F(LayerProcessorTest, BatchRunOverAWriteProtectedPictureFails)
{
    const std::string file = outputFile("inkwave-processor-protected.png");
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << "kept";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    add(std::make_shared<AddLayer>(0, 1));
    startBatch(file, 100);
    EXPECT_EQ(draw(), Finished);
    EXPECT_TRUE(m_processor.runFailed());
    EXPECT_EQ(m_processor.failureText(), "Unable to write the picture file " + file);
    ASSERT_FALSE(m_view->m_log.empty());
    EXPECT_EQ(m_view->m_log.back(), "Picture not written: cannot write " + file + ": Permission denied");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    std::filesystem::remove(file);
}

TEST_F(LayerProcessorTest, StopBeforeTheEndWritesNothing)
{
    const std::string file = outputFile("inkwave-processor-stop.png");
    add(std::make_shared<AddLayer>(0, 1));
    startBatch(file, 100);
    m_processor.stop();
    EXPECT_EQ(m_processor.getState(), Finished);
    EXPECT_TRUE(m_processor.runFailed());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LayerProcessorTest, StopWhileWaitingRestoresAndStaysRestoringUntilTheHostIsBack)
{
    m_view->m_pageTimes = {0.0f, 4.0f};
    m_view->m_selectedPage = 0;
    add(std::make_shared<SceneLikeLayer>(0, 4.0f));
    startInteractive();
    EXPECT_EQ(draw(), WaitingForHost);
    m_view->showTime(4.0f);
    m_processor.stop();
    EXPECT_EQ(m_processor.getState(), Restoring);
    m_processor.stop();
    EXPECT_EQ(m_processor.getState(), Restoring);
    EXPECT_EQ(draw(), Restoring);
    m_view->showTime(m_processor.getFrameTime());
    EXPECT_EQ(draw(), Finished);
    EXPECT_TRUE(m_processor.runFailed());
}

// A factory of tools and tests may put any class under the ambient-occlusion
// code: the processor asks the layer about a render of the host, it does not
// take the layer for the add-on's class.
TEST_F(LayerProcessorTest, AnotherClassUnderTheAmbientOcclusionCodeHasNoRenderOfTheHost)
{
    m_view->m_pageTimes = {0.0f, 4.0f};
    m_view->m_selectedPage = 0;
    auto layer = add(std::make_shared<SceneLikeLayer>(0, 4.0f));
    layer->m_iType = 20;
    startInteractive();
    EXPECT_EQ(draw(), WaitingForHost);
    EXPECT_FALSE(m_processor.AORunning());
    m_processor.stop();
    EXPECT_EQ(m_processor.getState(), Restoring);
    EXPECT_EQ(layer->m_fFrameTime, 4.0f);
}

TEST_F(LayerProcessorTest, ResizedViewEndsTheRunUntilTheNextStart)
{
    auto a = add(std::make_shared<AddLayer>(0, 1));
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    startInteractive();
    m_view->resize(50, 30);
    EXPECT_EQ(draw(), Idle);
    EXPECT_TRUE(m_processor.runFailed());
    EXPECT_EQ(draw(), Idle);
    EXPECT_EQ(a->m_steps.size(), 1u);
    startInteractive();  // clears every cache
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(a->m_steps.size(), 2u);
    EXPECT_EQ(m_processor.getImage()->m_iWidth, 50);
}

TEST_F(LayerProcessorTest, ProgressTextsAndFractions)
{
    m_processor.m_iTotalSteps = 7;
    m_processor.m_iStepsDone = 3;
    m_processor.updateProgressStatus();
    m_processor.m_iStepsDone = 7;
    m_processor.updateProgressStatus();
    ASSERT_EQ(m_status.size(), 2u);
    EXPECT_EQ(m_status[0], std::make_pair(42, std::string("Processing: 42%")));
    EXPECT_EQ(m_status[1], std::make_pair(100, std::string("Done")));
    m_processor.m_iTotalSteps = 0;
    EXPECT_FLOAT_EQ(m_processor.getProgress(), 1.0f);
}

TEST_F(LayerProcessorTest, MissingDepthEndsTheRunWithAMessage)
{
    add(std::make_shared<AddLayer>(0, 1));
    m_view->resize(0, 0);
    startInteractive();
    EXPECT_EQ(draw(), Restoring);
    ASSERT_GE(m_status.size(), 2u);
    EXPECT_EQ(m_status[m_status.size() - 2], std::make_pair(0, std::string("Unable to create viewport depth")));
    EXPECT_EQ(m_status.back(), std::make_pair(0, std::string("Unable to create viewport depth float")));
    EXPECT_TRUE(m_processor.runFailed());
}

// Depth is read only for a stack with a layer that looks at it; the others
// get none lent, and still fail the same way when none could be read.
class DepthReadingLayer : public AddLayer {
public:
    explicit DepthReadingLayer(int id, bool bytes = true) : AddLayer(id, 1), m_bytes(bytes) {}
    bool usesDepth() const override { return true; }
    bool usesDepthBytes() const override { return m_bytes; }
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        m_sawDepth = getViewportDepth() != nullptr && getViewportDepthFloat() != nullptr;
        m_sawFloats = getViewportDepthFloat() != nullptr;
        return AddLayer::process(image, step);
    }
    bool m_bytes;
    bool m_sawDepth = false;
    bool m_sawFloats = false;
};

TEST_F(LayerProcessorTest, DepthIsReadOnlyForStacksThatUseIt)
{
    add(std::make_shared<AddLayer>(0, 1));
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(m_view->m_depthReads, 0);
    EXPECT_EQ(m_stack->m_layers[0]->getViewportDepthFloat(), nullptr);

    auto depth = std::make_shared<DepthReadingLayer>(1);
    add(depth);
    depth->m_parameters["visible"] = false;
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(m_view->m_depthReads, 0);  // hidden, it does not run

    depth->m_parameters["visible"] = true;
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(m_view->m_depthReads, 2);
    EXPECT_TRUE(depth->m_sawDepth);

    // A layer that reads only the floats (every shipped one) gets no bytes read.
    m_stack->clearCache();
    depth->m_bytes = false;
    startInteractive();
    EXPECT_EQ(draw(), Finished);
    EXPECT_EQ(m_view->m_depthReads, 3);
    EXPECT_TRUE(depth->m_sawFloats);
    EXPECT_FALSE(depth->m_sawDepth);
}

// Depth is read when the first layer that takes it is about to run: a run
// that asks the host for a style first reads none before the host answers,
// and one that resumes after the answer reads it again only when a layer
// still to run takes it (the style may change what the view shows, so those
// layers get the new depth).
TEST_F(LayerProcessorTest, DepthIsReadWhenALayerToRunTakesIt)
{
    auto before = std::make_shared<DepthReadingLayer>(0, false);
    add(before);
    add(std::make_shared<StyleLikeLayer>(1));
    auto after = std::make_shared<AddLayer>(2, 1);
    add(after);
    auto resume = [&](int readsBeforeTheHost) {
        m_view->m_depthReads = 0;
        startInteractive();
        EXPECT_EQ(draw(), WaitingForHost);
        EXPECT_EQ(m_view->m_depthReads, readsBeforeTheHost);
        m_processor.styleChanged();
        while (true) {
            const int state = draw();
            if (state != WaitingForHost) {
                EXPECT_TRUE(state == Finished || state == Restoring) << state;
                if (state == Restoring) {
                    EXPECT_EQ(draw(), Finished);
                }
                break;
            }
            m_processor.styleChanged();
        }
        EXPECT_FALSE(m_processor.runFailed()) << m_processor.failureText();
    };
    resume(1);
    EXPECT_EQ(m_view->m_depthReads, 1);  // nothing after the style takes depth
    EXPECT_TRUE(before->m_sawFloats);

    // A depth layer after the style: read again for it, and it gets floats.
    m_stack->clearCache();
    auto later = std::make_shared<DepthReadingLayer>(3, false);
    add(later);
    resume(1);
    EXPECT_EQ(m_view->m_depthReads, 2);
    EXPECT_TRUE(later->m_sawFloats);

    // Only after the style: nothing is read before the host answers.
    m_stack->clearCache();
    before->m_parameters["visible"] = false;
    later->m_sawFloats = false;
    resume(0);
    EXPECT_EQ(m_view->m_depthReads, 1);
    EXPECT_TRUE(later->m_sawFloats);
}

// Works on a pooled copy of the picture, as the neighbourhood effects do,
// and hands the copy on.
class CopyingLayer : public AddLayer {
public:
    explicit CopyingLayer(int id) : AddLayer(id, 1) {}
    ProcessResult process(std::shared_ptr<Image>& image, int step) override
    {
        const ProcessResult r = AddLayer::process(image, step);
        if (r != ProcessDone) return r;
        std::shared_ptr<Image> copy = ImageBufferPool::copy(*image);
        copy->m_pData[1] += 3;
        image = copy;
        return ProcessDone;
    }
};

TEST_F(LayerProcessorTest, SteadyColdRunsMakeNoNewPictureBuffers)
{
    ImageBufferPool::release();
    add(std::make_shared<DepthReadingLayer>(0));  // captures, borrows both depth planes
    add(std::make_shared<CopyingLayer>(1));
    add(std::make_shared<AddLayer>(2, 1));
    std::vector<unsigned char> first;
    for (int run = 0; run < 7; ++run) {
        m_stack->clearCache();
        startInteractive();
        ASSERT_EQ(draw(), Finished);
        const std::shared_ptr<Image> image = m_processor.getImage();
        ASSERT_TRUE(image && image->isOk());
        const std::vector<unsigned char> bytes(image->m_pData, image->m_pData + 40 * 30 * 3);
        if (run == 0) {
            first = bytes;
            EXPECT_EQ(first[0], 103);
            EXPECT_EQ(first[1], 103);
        } else {
            EXPECT_EQ(bytes, first) << "run " << run;
        }
    }
    // Two runs fill the pool (the shown result holds one picture); after
    // them nothing new is made.
    const ImageBufferPool::Counters filled = ImageBufferPool::counters();
    for (int run = 0; run < 5; ++run) {
        m_stack->clearCache();
        startInteractive();
        ASSERT_EQ(draw(), Finished);
    }
    const ImageBufferPool::Counters after = ImageBufferPool::counters();
    EXPECT_EQ(after.allocations, filled.allocations);
    EXPECT_EQ(after.reuses - filled.reuses, 5u * 4);  // capture, two depth planes, copy
    EXPECT_LE(after.keptBuffers, ImageBufferPool::kDefaultMaxBuffers);
}

TEST_F(LayerProcessorTest, AHeldResultIsNeverOverwrittenByTheNextRun)
{
    add(std::make_shared<AddLayer>(0, 5));
    add(std::make_shared<CopyingLayer>(1));
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    const std::shared_ptr<Image> held = m_processor.getImage();  // as the host draws it
    const std::vector<unsigned char> shown(held->m_pData, held->m_pData + 40 * 30 * 3);
    for (int run = 0; run < 4; ++run) {
        std::fill(m_view->m_colour.begin(), m_view->m_colour.end(), static_cast<unsigned char>(7 + run));
        m_stack->clearCache();
        startInteractive();
        ASSERT_EQ(draw(), Finished);
        const std::shared_ptr<Image> next = m_processor.getImage();
        EXPECT_NE(next.get(), held.get());
        EXPECT_NE(next->m_pData, held->m_pData);
        EXPECT_EQ(next->m_pData[0], 7 + run + 6);
        EXPECT_EQ(std::vector<unsigned char>(held->m_pData, held->m_pData + 40 * 30 * 3), shown) << "run " << run;
    }
    // A layer's cached result is a picture of its own either way.
    for (const auto& layer : m_stack->m_layers) EXPECT_NE(layer->m_cache.get(), m_processor.getImage().get());
}

// A batch picture larger than the pool's byte bound is not kept, and the
// pictures kept for the live view are let go when the size changes.
TEST_F(LayerProcessorTest, BatchRunAtAnotherSizeLeavesNothingAboveTheBoundKept)
{
    const size_t bound = size_t(8) << 20;
    ImageBufferPool::setBounds(ImageBufferPool::kDefaultMaxBuffers, bound);
    add(std::make_shared<FullSizeLayer>(0));
    add(std::make_shared<DepthReadingLayer>(1));
    add(std::make_shared<CopyingLayer>(2));
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    EXPECT_GT(ImageBufferPool::counters().keptBuffers, 0u);
    EXPECT_EQ(ImageBufferPool::counters().width, 40);

    startBatch(outputFile("inkwave-processor-pool.bmp"), 2000);
    ASSERT_EQ(draw(), Finished);
    const ImageBufferPool::Counters c = ImageBufferPool::counters();
    EXPECT_EQ(c.width, 2000);
    EXPECT_EQ(c.height, 1500);
    EXPECT_LE(c.keptBytes, bound);  // the 3 MB byte depth may stay, the 12 MB planes not
    m_processor.clearImages();
    ImageBufferPool::release();
    EXPECT_EQ(ImageBufferPool::counters().keptBytes, 0u);
}

TEST_F(LayerProcessorTest, StyleLayerOptionsAreRestoredAfterTheRun)
{
    m_view->m_options = {{"DisplayShadows", false},
                         {"DisplaySketchAxes", true},
                         {"HideConstructionGeometry", true},
                         {"DisplaySectionCuts", false}};
    add(std::make_shared<AddLayer>(0, 1));
    add(std::make_shared<StyleLikeLayer>(1));
    startInteractive();
    EXPECT_EQ(draw(), WaitingForHost);
    EXPECT_TRUE(m_processor.m_bStyleChangePending);
    EXPECT_EQ(m_processor.getStyle(), 1);
    EXPECT_TRUE(m_processor.hasDisplayOption("axes"));
    EXPECT_TRUE(m_processor.getDisplayOption("shadows"));
    EXPECT_TRUE(m_processor.getDisplayOption("guides"));
    EXPECT_FALSE(m_processor.getDisplayOption("axes"));

    // The host applies the style and the options.
    m_view->m_selectedStyle = "Sketchy";
    m_view->m_options["DisplayShadows"] = true;
    m_view->m_options["HideConstructionGeometry"] = false;
    m_processor.styleChanged();
    EXPECT_EQ(draw(), Restoring);

    EXPECT_EQ(m_processor.getStyle(), 0);
    EXPECT_FALSE(m_processor.getDisplayOption("shadows"));
    EXPECT_TRUE(m_processor.getDisplayOption("axes"));
    EXPECT_FALSE(m_processor.getDisplayOption("guides")) << "guides were hidden at the start";
    EXPECT_FALSE(m_processor.hasDisplayOption("display_section_planes"));
    EXPECT_EQ(draw(), Restoring);
    m_view->m_selectedStyle = "Default";
    EXPECT_EQ(draw(), Finished);
}

TEST_F(LayerProcessorTest, KeepAfterMakesTheAppliedStyleTheOneKept)
{
    add(std::make_shared<StyleLikeLayer>(0, true));
    startInteractive();
    EXPECT_EQ(draw(), WaitingForHost);
    m_view->m_selectedStyle = "Sketchy";
    m_view->m_options["DisplayShadows"] = true;
    m_processor.styleChanged();
    EXPECT_EQ(m_processor.m_startStyle, "Sketchy");
    EXPECT_EQ(draw(), Restoring);
    EXPECT_TRUE(m_processor.getDisplayOption("shadows"));
    EXPECT_EQ(draw(), Finished);
}

// Restoring ends once the host cannot show the start state any more.
TEST_F(LayerProcessorTest, RestoringDoesNotWaitForAStyleThatIsGone)
{
    add(std::make_shared<StyleLikeLayer>(0));
    startInteractive();
    EXPECT_EQ(draw(), WaitingForHost);
    m_view->m_selectedStyle = "Sketchy";
    m_processor.styleChanged();
    EXPECT_EQ(draw(), Restoring);
    m_view->m_styles = {"Sketchy"};  // the user deleted the start style
    EXPECT_EQ(m_processor.getStyle(), -1);
    EXPECT_EQ(draw(), Finished);
}

TEST_F(LayerProcessorTest, RestoringDoesNotWaitForASceneThatIsGoneOrWasNeverSelected)
{
    struct Case {
        int startPage;
        bool deleteStart;
    } cases[] = {{0, true}, {-1, false}};
    for (const Case& c : cases) {
        m_stack->m_layers.clear();
        m_stack->m_layersByID.clear();
        m_view->m_pageTimes = {0.0f, 4.0f};
        m_view->m_selectedPage = c.startPage;
        add(std::make_shared<SceneLikeLayer>(0, 4.0f));
        startInteractive();
        EXPECT_EQ(draw(), WaitingForHost);
        m_view->showTime(4.0f);
        m_processor.m_bTimeChangePending = false;
        EXPECT_EQ(draw(), Restoring);
        if (c.deleteStart) {  // the user deleted every scene meanwhile
            m_view->m_pageTimes.clear();
            m_view->m_selectedPage = -1;
            EXPECT_LT(m_processor.getFrameTime(), 0.0f);
        } else {
            EXPECT_EQ(m_view->m_selectedPage, 1);
        }
        EXPECT_EQ(draw(), Finished) << "start page " << c.startPage;
    }
}

struct ResolutionCase {
    int viewportWidth, viewportHeight;
    int resolutionX, resolutionY;
    int width, height;
};

class ProcessorResolutionTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(ProcessorResolutionTest, OutputKeepsTheViewportAspect)
{
    const ResolutionCase& c = GetParam();
    LayerProcessor p;
    p.m_stack = std::make_shared<LayerStack>();
    p.m_iViewportWidth = c.viewportWidth;
    p.m_iViewportHeight = c.viewportHeight;
    // Batch run parameters and the stack's own custom resolution agree.
    p.m_runParameters["resolution_x"] = c.resolutionX;
    p.m_runParameters["resolution_y"] = c.resolutionY;
    int w = 0, h = 0;
    p.getResolution(w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);

    p.m_runParameters.clear();
    p.m_stack->m_parameters["resolution_use_viewport"] = false;
    p.m_stack->m_parameters["resolution_x"] = c.resolutionX;
    p.m_stack->m_parameters["resolution_y"] = c.resolutionY;
    p.getResolution(w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_TRUE(p.customResolution());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProcessorResolutionTest,
    testing::Values(ResolutionCase{800, 500, 1000, 600, 1000, 625}, ResolutionCase{1920, 1080, 1000, 600, 1000, 562},
                    ResolutionCase{800, 500, 63, 600, 800, 500}, ResolutionCase{800, 500, 1000, 16001, 800, 500},
                    ResolutionCase{800, 500, 16000, 64, 16000, 10000},
                    // The height is bounded like the width.
                    ResolutionCase{1, 2000, 16000, 64, 1, 2000}, ResolutionCase{4000, 1, 1000, 64, 4000, 1}));

TEST(ProcessorResolution, InteractiveRunFollowsTheViewportByDefault)
{
    LayerProcessor p;
    p.m_iViewportWidth = 800;
    p.m_iViewportHeight = 500;
    int w = 0, h = 0;
    p.getResolution(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 500));
    p.m_stack = std::make_shared<LayerStack>();
    p.m_stack->m_parameters["resolution_x"] = 1000;
    p.m_stack->m_parameters["resolution_y"] = 1000;
    p.getResolution(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 500));
    EXPECT_FALSE(p.customResolution());
}

TEST(ProcessorPlanes, StandardPerspective)
{
    // gluPerspective-like matrix with near 1 and far 100.
    const float n = 1.0f, f = 100.0f;
    nk::math::matrix4x4<float> m;
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0f;
    m[14] = -2.0f * f * n / (f - n);
    m[15] = 0.0f;
    LayerProcessor p;
    p.setProjectionMatrix(m);
    float nearPlane = 0, farPlane = 0;
    p.getOpenGLPlanes(nearPlane, farPlane);
    EXPECT_NEAR(nearPlane, n, 1e-4);
    EXPECT_NEAR(farPlane, f, 1e-2);
}

// While the view moves a run keeps no layer results (each would be a copy of
// the picture that the next view throws away); an edit brings them back, and
// the pictures are the same either way.
TEST_F(LayerProcessorTest, RunsAfterAViewChangeKeepNoResultsUntilAnEdit)
{
    auto a = add(std::make_shared<AddLayer>(0, 5));
    auto b = add(std::make_shared<AddLayer>(1, 7));
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    EXPECT_TRUE(a->m_cache && b->m_cache);
    m_processor.viewChanged();
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    EXPECT_FALSE(a->m_cache || b->m_cache);
    EXPECT_EQ(m_processor.getImage()->m_pData[0], 112);
    m_stack->clearNextCache(b, true);  // an edit of b: a runs again too, and both keep
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    EXPECT_TRUE(a->m_cache && b->m_cache);
    EXPECT_EQ(a->m_steps.size(), 3u);
    m_stack->clearNextCache(b, true);  // the next edit starts from a's result
    startInteractive();
    ASSERT_EQ(draw(), Finished);
    EXPECT_EQ(a->m_steps.size(), 3u);
    EXPECT_EQ(b->m_steps.size(), 4u);
    EXPECT_EQ(m_processor.getImage()->m_pData[0], 112);
}

// A run starts reading the pictures of its visible picture layers ahead, at
// the run's size, cut to its aspect where the layer keeps the picture's
// proportions; the layer then takes the picture read, without asking a
// reader again, and it stays kept for the next run.
TEST_F(LayerProcessorTest, RunsReadTheirPicturesAhead)
{
    const std::string shown = outputFile("ahead-shown.png"), hidden = outputFile("ahead-hidden.png");
    for (const std::string& f : {shown, hidden}) {
        // Larger than the view's 40 x 30, and wider.
        wxImage picture(160, 40);
        picture.SetRGB(wxRect(0, 0, 160, 40), 200, 100, 50);
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(f.c_str()), wxBITMAP_TYPE_PNG));
    }
    for (const bool crop : {false, true}) {
        SCOPED_TRACE(crop ? "cut to the run's aspect" : "stretched");
        PictureCache::clear();
        m_stack->m_layers.clear();
        m_stack->m_layersByID.clear();
        std::shared_ptr<Layer> picture = add(m_stack->createLayer(11, 1));
        picture->m_parameters["file_name"] = shown;
        picture->m_parameters["preserve_proportion"] = crop;
        ASSERT_EQ(picture->pictureCropped(), crop);
        std::shared_ptr<Layer> off = add(m_stack->createLayer(11, 2));
        off->m_parameters["file_name"] = hidden;
        off->m_parameters["visible"] = false;
        const size_t asked = pictureReaderRequests();
        startInteractive();
        EXPECT_EQ(PictureCache::pendingCount(), 1u);
        EXPECT_EQ(draw(), Finished);
        EXPECT_EQ(pictureReaderRequests(), asked + 1) << "the picture is read once, ahead";
        EXPECT_EQ(PictureCache::pendingCount(), 0u);
        ASSERT_TRUE(m_processor.getImage());
        EXPECT_EQ(PictureCache::size(), 1u);  // kept at the view's size
        m_stack->clearCache();
        startInteractive();  // kept: nothing read again
        EXPECT_EQ(PictureCache::pendingCount(), 0u);
        EXPECT_EQ(draw(), Finished);
        EXPECT_EQ(pictureReaderRequests(), asked + 1);
    }
    PictureCache::clear();
}

}  // namespace
}  // namespace inkwave
