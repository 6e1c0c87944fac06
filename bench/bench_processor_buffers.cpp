// What the buffer pool saves a live preview: every shipped preset through the
// processor with the layer caches cleared (the view moved), at 1920x1080 and
// 3840x2160, with the pool on and with it bounded to nothing (every picture
// buffer fresh, as before the pool). Counters per run: minor page faults of
// the process and picture buffers the pool had to make.
//   bench_processor_buffers [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "PresetRun.h"
#include "engine/HostView.h"
#include "engine/ImageBufferPool.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

namespace {

using namespace inkwave;
namespace fs = std::filesystem;

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void runPreset(benchmark::State& state, const fs::path& file, int w, int h, bool pooled)
{
    std::shared_ptr<LayerStack> stack = presetrun::loadPreset(file);
    if (!stack) {
        state.SkipWithError("the preset cannot be read");
        return;
    }
    setHostView(presetrun::makeView(w, h));
    Layer::setScreenSizeGL(0, 0);
    ImageBufferPool::release();
    if (!pooled) ImageBufferPool::setBounds(0, 0);
    {
        LayerProcessor processor;
        processor.updateGLResolution();
        // Two runs fill the layers' caches and the pool.
        for (int i = 0; i < 2; ++i)
            if (!presetrun::runOnce(processor, stack)) state.SkipWithError("the run failed");
        const long faults0 = minorFaults();
        const size_t made0 = ImageBufferPool::counters().allocations;
        for (auto _ : state) {
            stack->clearCache();
            if (!presetrun::runOnce(processor, stack)) state.SkipWithError("the run did not finish");
        }
        const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["faults/run"] = static_cast<double>(minorFaults() - faults0) / runs;
        state.counters["new buffers/run"] =
            static_cast<double>(ImageBufferPool::counters().allocations - made0) / runs;
    }
    ImageBufferPool::setBounds(ImageBufferPool::kDefaultMaxBuffers, ImageBufferPool::kDefaultMaxBytes);
    ImageBufferPool::release();
    setHostView(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitAllImageHandlers();  // the textures are PNG files
    setHostView(presetrun::makeView(64, 64));
    const std::vector<fs::path> presets = presetrun::presetFiles();
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const fs::path& file : presets)
        for (const auto& size : sizes)
            for (bool pooled : {true, false}) {
                const std::string name = file.stem().string() + "/" + std::to_string(size.first) + "x" +
                                         std::to_string(size.second) + (pooled ? "/pool" : "/no-pool");
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    runPreset(state, file, size.first, size.second, pooled);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
