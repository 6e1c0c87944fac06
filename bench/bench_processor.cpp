// One processor step over a stack of filter layers on a fixed 1920x1080
// capture: every layer run (cold cache) against only the last layer changed
// (the others come from their cached results).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "FixedView.h"
#include "engine/HostView.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

namespace {

using namespace inkwave;

constexpr int kWidth = 1920, kHeight = 1080;

// A fixed capture: a colour gradient and a depth ramp.
std::shared_ptr<benchview::FixedView> makeView()
{
    // Three bytes per pixel, row by row; the casts keep only the low byte, so at x = 300 the red
    // byte is 300 - 256 = 44 and the gradient repeats across the width.
    std::vector<unsigned char> colour(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<float> depth(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            colour[i * 3] = static_cast<unsigned char>(x);
            colour[i * 3 + 1] = static_cast<unsigned char>(y);
            colour[i * 3 + 2] = static_cast<unsigned char>(x + y);
            // Every seventh column is at depth 1.0, the rest ramp down the rows: at y = 540 the
            // depth is 540 / 1080 = 0.5.
            depth[i] = (x % 7 == 0) ? 1.0f : static_cast<float>(y) / kHeight;
        }
    return std::make_shared<benchview::FixedView>(kWidth, kHeight, std::move(colour), std::move(depth));
}

struct Setup {
    Setup()
    {
        // The view is set before any layer is appended, and the destructor sets it back to null.
        setHostView(makeView());
        Layer::setScreenSizeGL(0, 0);
        stack = std::make_shared<LayerStack>();
        // HSV, brightness/contrast, gamma/exposure, vignette, colour temperature.
        for (int type : {1, 2, 3, 8, 21}) {
            std::shared_ptr<Layer> l = stack->appendLayer(type);
            // The parameters are taken as a copy, changed, and handed back through the stack by
            // the layer's id.
            ParameterMap p = l->getParameters();
            if (type == 1) p["s"] = -40;
            if (type == 2) p["contrast"] = 1.3f;
            if (type == 3) p["gamma"] = 0.8f;
            if (type == 21) p["temperature"] = 20.0f;
            stack->setLayerParameters(l->m_iID, p);
        }
        processor.updateGLResolution();
    }
    ~Setup() { setHostView(nullptr); }

    std::shared_ptr<LayerStack> stack;
    LayerProcessor processor;
};

// The run has to finish within one doWork call; anything else marks the benchmark as failed.
void runOnce(benchmark::State& state, Setup& s)
{
    s.processor.start(s.stack, ParameterMap());
    if (s.processor.doWork() != Finished) state.SkipWithError("the run did not finish");
}

void BM_DoWorkColdCache(benchmark::State& state)
{
    Setup s;
    for (auto _ : state) {
        // With every cache cleared, all five layers run in each iteration.
        s.stack->clearCache();
        runOnce(state, s);
    }
    // As a rate, the counter is the pixels of all iterations divided by the time: 1920 x 1080 is
    // about 2.07 Mpixel per run.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_DoWorkLastLayerChanged(benchmark::State& state)
{
    Setup s;
    // This run is untimed, so the timed loop starts with every layer's cached result in place.
    runOnce(state, s);  // fills every cache
    std::shared_ptr<Layer> last = s.stack->m_layers.back();
    for (auto _ : state) {
        s.stack->clearNextCache(last, true);
        runOnce(state, s);
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DoWorkColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoWorkLastLayerChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
