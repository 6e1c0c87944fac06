// The style layer of each shipped preset that has one, its second step
// alone (the capture of the view in the other style, its children, the
// blend), at 1920x1080 and 3840x2160, on all threads and on one: "chained"
// as the layer runs it, "one by one" with each child a pass of its own.
//   bench_style [--benchmark_filter=...] [--benchmark_enable_random_interleaving=true]
#include <benchmark/benchmark.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EffectsBenchSupport.h"
#include "PresetRun.h"
#include "engine/FilterWorkerPool.h"
#include "engine/HostView.h"
#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "layers/images/LayerImage.h"

namespace {

using namespace inkwave;
namespace fs = std::filesystem;

constexpr int kStyleType = 14;

std::shared_ptr<Layer> styleLayer(const std::shared_ptr<LayerStack>& stack)
{
    for (const std::shared_ptr<Layer>& l : stack->m_layers)
        if (l && l->m_iType == kStyleType) return l;
    return nullptr;
}

void runStyle(benchmark::State& state, const fs::path& file, int w, int h, int threads, bool chained)
{
    std::shared_ptr<LayerStack> stack = presetrun::loadPreset(file);
    auto style = std::dynamic_pointer_cast<LayerImage>(stack ? styleLayer(stack) : nullptr);
    if (!style) {
        state.SkipWithError("no style layer");
        return;
    }
    setHostView(presetrun::makeView(w, h));
    Layer::setScreenSizeGL(0, 0);
    effectsbench::useThreads(threads);
    for (const std::shared_ptr<Layer>& l : stack->m_layers) l->setCustomViewportSize(-1, -1);
    const std::shared_ptr<Image> picture = effectsbench::makePicture(w, h);
    auto image = std::make_shared<Image>(*picture);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->m_pData, picture->m_pData, static_cast<size_t>(w) * h * 3);
        state.ResumeTiming();
        // The layer's second step, with either way of running the children.
        std::shared_ptr<Image> capture;
        style->initImageFromViewport(capture);
        if ((chained ? style->combineTransient(image, capture) : style->combineImage(image, capture)) != 1) {
            state.SkipWithError(("the layer failed: " + style->m_error).c_str());
            break;
        }
    }
    FilterWorkerPool::setThreadCount(0);
    setHostView(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitAllImageHandlers();
    // The style layers list the host's styles once, when first asked.
    setHostView(presetrun::makeView(64, 64));
    const std::vector<fs::path> presets = presetrun::presetFiles();
    const int all = FilterWorkerPool::threadCount();
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const fs::path& file : presets) {
        std::shared_ptr<LayerStack> stack = presetrun::loadPreset(file);
        if (!stack || !styleLayer(stack)) continue;
        for (const auto& size : sizes)
            for (int threads : {all, 1})
                for (bool chained : {true, false}) {
                    const std::string name = file.stem().string() + "/" + std::to_string(size.first) + "x" +
                                             std::to_string(size.second) + "/threads:" + std::to_string(threads) +
                                             (chained ? "/chained" : "/one by one");
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        runStyle(state, file, size.first, size.second, threads, chained);
                    })->Unit(benchmark::kMillisecond)->UseRealTime();
                }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
