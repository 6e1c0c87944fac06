// Every shipped preset through the processor, the way the live preview runs
// it: at 1920x1080 and 3840x2160, on all threads and on one, with the layer
// caches cleared (the view moved), warm (only the top layer changed) and
// first (the run after opening the project: the decoded pictures of image
// layers and masks are read from their files again, too).
// The label gives each layer's own time (median of 5 runs, cache cleared) and
// what the processor adds around the layers ("processor"), in ms.
//   bench_presets [--benchmark_filter=...]   (INKWAVE_PRESETS: another folder)
#include <benchmark/benchmark.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EffectsBenchSupport.h"
#include "PresetRun.h"
#include "engine/FilterWorkerPool.h"
#include "engine/HostView.h"
#include "engine/Layer.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/PictureCache.h"

namespace {

using namespace inkwave;
namespace fs = std::filesystem;

using presetrun::loadPreset;
using presetrun::makeView;
using presetrun::runOnce;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each root layer on its own, in stack order, as the processor steps them.
std::string layerShares(const std::shared_ptr<LayerStack>& stack, double runMs, int w, int h)
{
    constexpr int kRuns = 5;
    std::vector<std::shared_ptr<Layer>> roots;
    for (const std::shared_ptr<Layer>& l : stack->m_layers)
        if (l && l->m_parent.expired() && l->visible() && !l->isMask()) roots.push_back(l);
    std::vector<unsigned char> depth(static_cast<size_t>(w) * h);
    std::vector<float> depthFloat(static_cast<size_t>(w) * h);
    hostView().readDepth(w, h, depth.data());
    hostView().readDepthFloat(w, h, depthFloat.data());
    for (const std::shared_ptr<Layer>& l : stack->m_layers) {
        l->setCustomViewportSize(-1, -1);
        l->setViewportDepth(depth.data(), depthFloat.data(), 1.0f, 1000.0f);
    }
    std::vector<std::vector<double>> times(roots.size());
    for (int run = 0; run < kRuns; ++run) {
        std::shared_ptr<Image> image;
        for (size_t i = 0; i < roots.size(); ++i) {
            int steps = 0;
            const auto t0 = std::chrono::steady_clock::now();
            // Steps that wait for the host count with the layer.
            for (int step = 0; step < 64 && roots[i]->process(image, step, steps) == ProcessNotFinished; ++step) {
            }
            times[i].push_back(msSince(t0));
        }
        stack->clearCache();
    }
    double layers = 0.0;
    std::string label;
    char buf[160];
    for (size_t i = 0; i < roots.size(); ++i) {
        const double t = median(times[i]);
        layers += t;
        std::snprintf(buf, sizeof buf, "%s%s %.1f", label.empty() ? "" : ", ", roots[i]->getName().c_str(), t);
        label += buf;
    }
    std::snprintf(buf, sizeof buf, ", processor %.1f", std::max(0.0, runMs - layers));
    return label + buf;
}

enum class Cache { Cold, Warm, First };

void runPreset(benchmark::State& state, const fs::path& file, int w, int h, int threads, Cache cache)
{
    std::shared_ptr<LayerStack> stack = loadPreset(file);
    if (!stack) {
        state.SkipWithError("the preset cannot be read");
        return;
    }
    setHostView(makeView(w, h));
    Layer::setScreenSizeGL(0, 0);
    effectsbench::useThreads(threads);
    {
        LayerProcessor processor;
        processor.updateGLResolution();
        if (!runOnce(processor, stack))  // the loop below then does not run
            state.SkipWithError(("the run failed: " + processor.failureText()).c_str());
        std::shared_ptr<Layer> top = stack->m_layers.empty() ? nullptr : stack->m_layers.back();
        std::vector<double> runs;
        for (auto _ : state) {
            if (cache == Cache::Warm) {
                stack->clearNextCache(top, true);
            } else {
                processor.viewChanged();  // what the tool does when the camera moves
                if (cache == Cache::First) PictureCache::clear();
            }
            const auto t0 = std::chrono::steady_clock::now();
            if (!runOnce(processor, stack)) state.SkipWithError("the run did not finish");
            runs.push_back(msSince(t0));
        }
        // The processor's share: a whole run of this loop less its layers
        // timed on their own (their own buffers and page faults included).
        if (cache == Cache::Cold && !state.error_occurred()) state.SetLabel(layerShares(stack, median(runs), w, h));
    }
    FilterWorkerPool::setThreadCount(0);
    setHostView(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitAllImageHandlers();  // the textures are PNG files
    // The style layers list the host's styles once, when first asked.
    setHostView(makeView(64, 64));
    LayerInfo::init();  // the layers' names for the label
    const std::vector<fs::path> presets = presetrun::presetFiles();
    if (presets.empty()) {
        std::fprintf(stderr, "bench_presets: no presets in %s\n", presetrun::presetFolder().string().c_str());
        return 1;
    }
    const int all = FilterWorkerPool::threadCount();
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const fs::path& file : presets)
        for (const auto& size : sizes)
            for (int threads : {all, 1})
                for (Cache cache : {Cache::Cold, Cache::Warm, Cache::First}) {
                    static const char* const kCacheNames[] = {"/cold", "/warm", "/first"};
                    const std::string name = file.stem().string() + "/" + std::to_string(size.first) + "x" +
                                             std::to_string(size.second) + "/threads:" + std::to_string(threads) +
                                             kCacheNames[static_cast<int>(cache)];
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        runPreset(state, file, size.first, size.second, threads, cache);
                    })->Unit(benchmark::kMillisecond)->UseRealTime();
                }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
