// The eleven adjustment layers at their defaults and at their largest
// settings, on full-HD and 4K RGB pictures, on one thread and on all, beside
// the plain read-and-write pass they are measured against.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "EffectsBenchSupport.h"
#include "engine/LayerStack.h"
#include "foundation/ParameterMap.h"
#include "layers/effects/LayerBloom.h"

using namespace inkwave;

namespace {

// One configuration to time: its name becomes the start of the benchmark name, type is the number
// handed to LayerStack::createLayer, and apply writes the configuration's values into the new
// layer's parameter map.
struct Setting {
    const char* name;
    int type;
    std::function<void(ParameterMap&)> apply;
};

// Used by "HSV/largest"; every one of "h", "s" and "v" gets the same 255.
void largestHSV(ParameterMap& p)
{
    nk::set_param("h", p, 255);
    nk::set_param("s", p, 255);
    nk::set_param("v", p, 255);
}

// Builds a new vector on each call, and registerAll calls it once for each size and thread count
// pair. Each Setting is copied into its benchmark's lambda by [=], so the lambdas keep working
// after the vector is gone.
std::vector<Setting> settings()
{
    // Leaves the parameter map as createLayer set it up, for the "/default" rows that change
    // nothing.
    auto none = [](ParameterMap&) {};
    return {
        {"HSV/default", 1, [](ParameterMap& p) { nk::set_param("h", p, 40); nk::set_param("s", p, 30); }},
        {"HSV/largest", 1, largestHSV},
        {"BrightnessContrast/default", 2, [](ParameterMap& p) { nk::set_param("brightness", p, 20.0f); }},
        {"BrightnessContrast/largest", 2,
         [](ParameterMap& p) { nk::set_param("brightness", p, 255.0f); nk::set_param("contrast", p, 5.0f); }},
        {"GammaExposure/default", 3, [](ParameterMap& p) { nk::set_param("gamma", p, 1.2f); }},
        {"GammaExposure/largest", 3,
         [](ParameterMap& p) { nk::set_param("gamma", p, 2.0f); nk::set_param("exposure", p, 5.0f); }},
        {"ColorTemperatureTint/default", 21, [](ParameterMap& p) { nk::set_param("temperature", p, 10.0f); }},
        {"ColorTemperatureTint/largest", 21,
         [](ParameterMap& p) { nk::set_param("temperature", p, 100.0f); nk::set_param("tint", p, 100.0f); }},
        {"Vignette/default", 8, none},
        {"Vignette/largest", 8, [](ParameterMap& p) { nk::set_param("r", p, 5.0f); nk::set_param("p", p, 2.0f); }},
        {"Fog/default", 10, none},
        {"Fog/largest", 10, [](ParameterMap& p) { nk::set_param("type", p, std::string("cubic")); nk::set_param("opacity", p, 1.0f); }},
        {"Blur/default", 5, none},
        {"Blur/largest", 5, [](ParameterMap& p) { nk::set_param("size", p, 60.0f); nk::set_param("weight", p, 10.0f); }},
        {"Bloom/default", 7, none},
        {"Bloom/largest", 7, [](ParameterMap& p) { nk::set_param("size", p, 60.0f); nk::set_param("brightness", p, 10.0f); }},
        {"RadialBlur/default", 6, none},
        {"RadialBlur/largest", 6,
         [](ParameterMap& p) { nk::set_param("size", p, 10.0f); nk::set_param("steps", p, 20); nk::set_param("start_radius", p, 0.0f); }},
        {"DOF/default", 4, none},
        {"DOF/largest", 4, [](ParameterMap& p) { nk::set_param("power", p, 10.0f); }},
        {"DOF/box", 4, [](ParameterMap& p) { nk::set_param("algorithm", p, std::string("box")); nk::set_param("power", p, 10.0f); }},
        {"Paint/default", 9, none},
        {"Paint/largest", 9, [](ParameterMap& p) { nk::set_param("radius", p, 10.0f); nk::set_param("intensity", p, 250); }},
    };
}

void registerAll()
{
    // If allThreads() returns 1, both turns of the thread loop use 1, and the same names are
    // registered twice.
    const int all = effectsbench::allThreads();
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes)
        for (int threads : {1, all}) {
            const int w = size.first, h = size.second;
            // For example, 3840 x 2160 on one thread gives "/3840x2160/threads:1", which is added
            // to every name in this pass.
            const std::string suffix = "/" + std::to_string(w) + "x" + std::to_string(h) + "/threads:" + std::to_string(threads);
            // The plain pass comes first for each size and thread count, as the baseline for that
            // group. The temporary name string lasts until the end of the statement, which is long
            // enough for RegisterBenchmark to take it.
            benchmark::RegisterBenchmark(("PlainPass" + suffix).c_str(),
                                         [=](benchmark::State& s) { effectsbench::runPlainPass(s, w, h, threads); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // There are 23 settings (DOF has three), over 2 sizes and 2 thread counts, giving 92
            // layer benchmarks plus 4 plain passes.
            for (const Setting& setting : settings()) {
                auto* b = benchmark::RegisterBenchmark(
                    (std::string(setting.name) + suffix).c_str(), [=](benchmark::State& s) {
                        // The stack and layer are made inside the benchmark body, so each run
                        // starts from a new layer. The stack stays alive until runLayer returns.
                        LayerStack stack;
                        std::shared_ptr<Layer> layer = stack.createLayer(setting.type, 1);
                        // The values go in after createLayer and before runLayer, so the timed
                        // passes use them.
                        setting.apply(layer->m_parameters);
                        effectsbench::runLayer(s, *layer, w, h, threads);
                    });
                // Wall-clock time, so one-thread and all-thread runs are compared by elapsed time
                // and not by CPU time.
                b->Unit(benchmark::kMillisecond)->UseRealTime();
            }
        }
}

// The bloom's ways of summing the disc, each forced, on strips of full width
// and 256 rows on one thread: where one overtakes the other (the crossover
// that setSize's cost rule encodes).
void registerBloomMethods()
{
    using Method = FilterFunctorBloom::Method;
    const std::pair<const char*, Method> methods[] = {
        {"Rows", Method::Rows}, {"Separable", Method::Separable}, {"Spectra", Method::Spectra}};
    for (int w : {1920, 3840})
        for (int r : {3, 5, 8, 12, 19, 28, 38, 60, 115, 230})
            for (const auto& method : methods) {
                // This drops radii 115 and 230 for Rows at both widths: 2 x 10 x 3 = 60
                // combinations, less 4, gives 56 benchmarks.
                if (method.second == Method::Rows && r > 60) continue;  // minutes
                // For example: "BloomMethod/Separable/r:19/1920x256/threads:1".
                const std::string name = std::string("BloomMethod/") + method.first + "/r:" + std::to_string(r) + "/" +
                                         std::to_string(w) + "x256/threads:1";
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
                    // The picture and the output are made once, before the timed loop. out copies
                    // source, so its buffer matches the strip's size and channel count.
                    auto source = effectsbench::makePicture(w, 256);
                    inkwave::Image out(*source);
                    for (auto _ : s) {
                        // A new functor for each iteration, reading and writing three channels per
                        // pixel, with the radius under test. The method is set on it before the
                        // Filter is built around it.
                        FilterFunctorBloom bloom(source->m_pData, 3, out.m_pData, 3, r, 1.0f, 1.0f);
                        bloom.m_forced = method.second;
                        Filter<FilterFunctorBloom> filter(w, 256, bloom);
                        // One thread, to match "threads:1" in the name.
                        filter.doWork(1);
                        // Reading one output byte keeps the compiler from discarding the pass's
                        // writes as unused.
                        benchmark::DoNotOptimize(out.m_pData[0]);
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
}

}  // namespace

int main(int argc, char** argv)
{
    // Registration must come before Initialize and RunSpecifiedBenchmarks, which pick from the
    // registered names by the command-line filter.
    registerAll();
    registerBloomMethods();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
