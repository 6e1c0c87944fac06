// Pixel passes of the Filter template: a trivial per-pixel functor and a
// reducing one over full-HD, 40-row and 4K RGB pictures, on one, two and all
// hardware threads, through the persistent workers and through threads
// started per pass. A plain memcpy of the same bytes gives the memory speed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/Filter.h"
#include "engine/FilterWorkerPool.h"

using namespace inkwave;

namespace {

// Reads one RGB pixel and writes its negative to another buffer.
struct InvertFunctor : FilterFunctor {
    InvertFunctor(unsigned char* src, unsigned char* dst) : FilterFunctor(src, 3, dst, 3) {}
    void operator()(int, int, int i) {
        const unsigned char* s = m_pSrc + i * 3;
        unsigned char* d = m_pDst + i * 3;
        d[0] = 255 - s[0];
        d[1] = 255 - s[1];
        d[2] = 255 - s[2];
    }
};

// Per-channel sums, merged over the bands.
struct ChannelSumFunctor : FilterFunctor {
    explicit ChannelSumFunctor(unsigned char* src) : FilterFunctor(src, 3, nullptr, 0) {}
    void operator()(int, int, int i) {
        const unsigned char* s = m_pSrc + i * 3;
        r += s[0];
        g += s[1];
        b += s[2];
    }
    void combine(const FilterFunctor& other, int) override {
        const auto& o = static_cast<const ChannelSumFunctor&>(other);
        r += o.r;
        g += o.g;
        b += o.b;
    }
    unsigned long long r = 0, g = 0, b = 0;
};

struct Picture {
    Picture(int w, int h) : width(w), height(h), src(static_cast<size_t>(w) * h * 3), dst(src.size()) {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 31);
    }
    int width, height;
    std::vector<unsigned char> src, dst;
};

int threadsOf(const benchmark::State& state) {
    const int t = static_cast<int>(state.range(2));
    return t > 0 ? t : inkwave::FilterWorkerPool::usableCpuCount();
}

void setRate(benchmark::State& state, int width, int height) {
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 3);
}

template <bool Pool>
void BM_Invert(benchmark::State& state) {
    Picture p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int threads = threadsOf(state);
    FilterWorkerPool::setUsePool(Pool);
    for (auto _ : state) {
        Filter<InvertFunctor> filter(p.width, p.height, InvertFunctor(p.src.data(), p.dst.data()));
        filter.doWork(threads);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    FilterWorkerPool::setUsePool(true);
    state.counters["threads"] = threads;
    setRate(state, p.width, p.height);
}

void BM_ChannelSum(benchmark::State& state) {
    Picture p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int threads = threadsOf(state);
    for (auto _ : state) {
        Filter<ChannelSumFunctor> filter(p.width, p.height, ChannelSumFunctor(p.src.data()));
        filter.doWork(threads);
        benchmark::DoNotOptimize(filter.m_functor.r);
    }
    state.counters["threads"] = threads;
    setRate(state, p.width, p.height);
}

// The same bytes read and written by one memcpy: what memory allows.
void BM_Memcpy(benchmark::State& state) {
    Picture p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::memcpy(p.dst.data(), p.src.data(), p.src.size());
        benchmark::ClobberMemory();
    }
    setRate(state, p.width, p.height);
}

// Arguments: width, height, threads (0 = all hardware threads).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int threads : {1, 2, 0}) {
        b->Args({1920, 1080, threads});
        b->Args({1920, 40, threads});
        b->Args({3840, 2160, threads});
    }
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Invert<true>)->Apply(Sizes)->Name("Invert/pool");
BENCHMARK(BM_Invert<false>)->Apply(Sizes)->Name("Invert/own_threads");
BENCHMARK(BM_ChannelSum)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Args({1920, 1080, 1})->Args({3840, 2160, 1})->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
