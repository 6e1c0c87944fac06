// The bloom layer over its whole range of sizes (3 to 60 thousandths of the
// larger side), at 1920x1080 and 3840x2160, on one thread and on all, beside
// a disc convolution through OpenCV's two-dimensional DFT with the same
// weights: the kernel's spectrum made once per size and radius (outside the
// timing), each colour padded, transformed, multiplied and transformed back,
// the colours side by side on the threads, then the glow written. The peer
// divides by the disc's full weight everywhere (no edge weights), so it does
// a little less than the layer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "EffectsBenchSupport.h"
#include "engine/LayerStack.h"
#include "foundation/ParameterMap.h"
#include "layers/effects/LayerBloom.h"

#ifdef INKWAVE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

using namespace inkwave;

namespace {

// Sizes are thousandths of the larger picture side; radiusOf turns each one into a radius in
// pixels.
const float kSizes[] = {3, 5, 10, 15, 20, 30, 40, 50, 60};

// Rounds to the nearest pixel: size 3 at 1920x1080 gives 5.76 + 0.5, floored to 6, and size 60 at
// 3840x2160 gives 230.
int radiusOf(float size, int w, int h)
{
    return static_cast<int>(std::floor(size / 1000.0f * static_cast<float>(std::max(w, h)) + 0.5f));
}

// Sets size and brightness on a fresh layer and records the radius as a counter. runLayer then
// times the layer over an untimed fresh copy of the picture in each iteration.
void layerBench(benchmark::State& state, float size, int w, int h, int threads)
{
    LayerStack stack;
    std::shared_ptr<Layer> layer = stack.createLayer(7, 1);
    nk::set_param("size", layer->m_parameters, size);
    nk::set_param("brightness", layer->m_parameters, 2.0f);
    state.counters["radius"] = radiusOf(size, w, h);
    effectsbench::runLayer(state, *layer, w, h, threads);
}

#ifdef INKWAVE_BENCH_OPENCV
// weightSum is the sum of all disc weights, so the glow can be divided by the disc's full weight.
struct PeerKernel {
    cv::Mat spectrum;  // CCS-packed, of the padded size
    double weightSum = 0.0;
};

// Each (w, h, r) kernel is built once and kept in a static map. peerBench asks for it before its
// timed loop, so building it is never timed. std::map nodes do not move, so returned references
// stay valid after later inserts.
const PeerKernel& peerKernel(int w, int h, int r)
{
    static std::map<std::tuple<int, int, int>, PeerKernel> kept;
    auto found = kept.find({w, h, r});
    if (found != kept.end()) return found->second;
    // Each plane must be at least w + r - 1 wide (and h + r - 1 high). Then offsets reaching r - 1
    // past an edge wrap only into zero padding, never into the far side of the picture. For
    // example, w = 1920 and r = 6 need 1925 columns, rounded up to a size the DFT handles fast.
    const int pw = cv::getOptimalDFTSize(w + r - 1), ph = cv::getOptimalDFTSize(h + r - 1);
    cv::Mat k = cv::Mat::zeros(ph, pw, CV_32F);
    PeerKernel peer;
    for (int dy = -(r - 1); dy <= r - 1; ++dy)
        for (int dx = -(r - 1); dx <= r - 1; ++dx) {
            const int d2 = dx * dx + dy * dy;
            // Keeps offsets strictly inside radius r, without the centre. For r = 2 that leaves
            // the eight neighbours, at d2 values 1 and 2.
            if (d2 >= r * r || d2 == 0) continue;
            const float weight = FilterFunctorBloom::falloff(d2, r);
            // Negative offsets wrap to the far end of the plane, so the kernel's origin sits at
            // (0, 0). Multiplying spectra then convolves without shifting the picture.
            k.at<float>((dy + ph) % ph, (dx + pw) % pw) = weight;
            peer.weightSum += weight;
        }
    // A real forward DFT with no flags yields the CCS-packed spectrum that mulSpectrums expects.
    cv::dft(k, peer.spectrum);
    return kept.emplace(std::make_tuple(w, h, r), std::move(peer)).first->second;
}

void peerBench(benchmark::State& state, float size, int w, int h, int threads)
{
    const int r = radiusOf(size, w, h);
    state.counters["radius"] = r;
    cv::setNumThreads(threads);
    auto source = effectsbench::makePicture(w, h);
    auto image = std::make_shared<Image>(*source);
    const PeerKernel& kernel = peerKernel(w, h, r);
    const cv::Size padded = kernel.spectrum.size();
    std::vector<cv::Mat> planes(3), spectra(3), sums(3);
    // The planes are zeroed once. Each iteration rewrites only their top-left w x h, so the
    // padding stays zero.
    for (auto& p : planes) p = cv::Mat::zeros(padded, CV_32F);
    const float brightness = 2.0f;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->m_pData, source->m_pData, static_cast<size_t>(w) * h * 3);
        state.ResumeTiming();
        // Three stripes let each colour run on its own thread; one stripe runs the colours in
        // turn.
        cv::parallel_for_(cv::Range(0, 3), [&](const cv::Range& range) {
            for (int c = range.start; c < range.end; ++c) {
                cv::Mat& p = planes[static_cast<size_t>(c)];
                for (int y = 0; y < h; ++y) {
                    const unsigned char* row = image->m_pData + static_cast<size_t>(y) * w * 3 + c;
                    float* out = p.ptr<float>(y);
                    for (int x = 0; x < w; ++x) out[x] = row[static_cast<size_t>(x) * 3];
                }
                // nonzeroRows = h lets the forward DFT skip the zero rows. In the inverse, it
                // computes only the first h output rows, the only ones read below.
                cv::dft(p, spectra[static_cast<size_t>(c)], 0, h);
                cv::mulSpectrums(spectra[static_cast<size_t>(c)], kernel.spectrum, spectra[static_cast<size_t>(c)], 0);
                cv::dft(spectra[static_cast<size_t>(c)], sums[static_cast<size_t>(c)],
                        cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT, h);
            }
        }, threads > 1 ? 3 : 1);
        const float inverse = static_cast<float>(1.0 / kernel.weightSum);
        cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y) {
                unsigned char* row = image->m_pData + static_cast<size_t>(y) * w * 3;
                for (int c = 0; c < 3; ++c) {
                    const float* s = sums[static_cast<size_t>(c)].ptr<float>(y);
                    for (int x = 0; x < w; ++x) {
                        // m is the disc's average in 0..1, and the glow adds m² · 255 ·
                        // brightness. With m = 0.5 and a byte of 100: 100 + 127.5 = 227.5, stored
                        // as 227.
                        const float m = s[x] * inverse / 255.0f;
                        const float v = row[x * 3 + c] + m * m * 255.0f * brightness;
                        // Only the upper bound needs clamping, because m² is never negative.
                        row[x * 3 + c] = static_cast<unsigned char>(v < 255.0f ? v : 255.0f);
                    }
                }
            }
        });
        benchmark::DoNotOptimize(image->m_pData[0]);
    }
    // A negative count returns OpenCV to its default thread count.
    cv::setNumThreads(-1);
}
#endif

void registerAll()
{
    const int all = effectsbench::allThreads();
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes)
        for (int threads : {1, all})
            for (float s : kSizes) {
                const int w = size.first, h = size.second;
                const std::string suffix = "/size:" + std::to_string(static_cast<int>(s)) + "/" + std::to_string(w) +
                                           "x" + std::to_string(h) + "/threads:" + std::to_string(threads);
                // The lambdas capture by value because they run after registerAll has returned.
                // Names read like "Bloom/size:3/1920x1080/threads:1".
                benchmark::RegisterBenchmark(("Bloom" + suffix).c_str(),
                                             [=](benchmark::State& st) { layerBench(st, s, w, h, threads); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
#ifdef INKWAVE_BENCH_OPENCV
                benchmark::RegisterBenchmark(("OpenCV/DiscDFT" + suffix).c_str(),
                                             [=](benchmark::State& st) { peerBench(st, s, w, h, threads); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
#endif
            }
}

// The row methods and the plane, each forced, on whole pictures on one
// thread: where the plane overtakes them (the crossover that
// FilterFunctorBloom::planeIsCheaper encodes).
void registerMethods()
{
    using Method = FilterFunctorBloom::Method;
    const std::pair<const char*, Method> methods[] = {
        {"Rows", Method::Rows}, {"Spectra", Method::Spectra}, {"Plane", Method::Plane}};
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes)
        for (int r : {4, 6, 8, 10, 12, 16, 19, 24, 38})
            for (const auto& method : methods) {
                const int w = size.first, h = size.second;
                const std::string name = std::string("BloomMethod/") + method.first + "/r:" + std::to_string(r) + "/" +
                                         std::to_string(w) + "x" + std::to_string(h) + "/threads:1";
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                    auto source = effectsbench::makePicture(w, h);
                    Image out(*source);
                    // The pool and both run calls are held to one thread, so each method is
                    // measured alone.
                    FilterWorkerPool::setThreadCount(1);
                    for (auto _ : st) {
                        // The bloom reads source and writes out, so source stays unchanged and
                        // needs no copy per iteration. Building the functor and the Filter is
                        // inside the timing.
                        FilterFunctorBloom bloom(source->m_pData, 3, out.m_pData, 3, r, 2.0f, 1.0f);
                        bloom.m_forced = method.second;
                        Filter<FilterFunctorBloom> filter(w, h, bloom);
                        // Plane is run through the functor's runPlane directly; the other methods
                        // go through doWork with m_forced set.
                        if (method.second == Method::Plane)
                            filter.m_functor.runPlane(1);
                        else
                            filter.doWork(1);
                        benchmark::DoNotOptimize(out.m_pData[0]);
                    }
                    FilterWorkerPool::setThreadCount(0);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
}

}  // namespace

// The benchmarks are built in loops at run time, so they are registered by hand before the flags
// are parsed and the filtered set runs.
int main(int argc, char** argv)
{
    registerAll();
    registerMethods();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
