#pragma once
// Pictures, depth and the plain reference pass shared by the adjustment layer
// benchmarks.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Filter.h"
#include "engine/FilterWorkerPool.h"
#include "engine/Image.h"
#include "engine/Layer.h"

namespace effectsbench {

// A picture with flat areas, gradients, edges and noise, like a rendered view.
inline std::shared_ptr<inkwave::Image> makePicture(int w, int h)
{
    auto image = std::make_shared<inkwave::Image>(w, h, 3);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15) - 8;
            unsigned char* p = image->m_pData + (static_cast<size_t>(y) * w + x) * 3;
            const bool flat = ((x / 97) + (y / 61)) % 3 == 0;
            for (int c = 0; c < 3; ++c) {
                int v = flat ? 60 + 60 * c : ((x * (c + 2) + y * (4 - c)) * 255) / (w + h) + noise;
                p[c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    return image;
}

// A ground plane rising to the horizon, an object, and sky (1.0).
inline std::vector<float> makeDepth(int w, int h)
{
    std::vector<float> d(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0.90f + 0.0995f * y / h;
            const int dx = x - w / 2, dy = y - h / 2;
            if (dx * dx + dy * dy < w * h / 40) v = 0.96f;
            if (y > h * 4 / 5) v = 1.0f;
            d[static_cast<size_t>(y) * w + x] = v;
        }
    return d;
}

inline int allThreads() { return inkwave::FilterWorkerPool::usableCpuCount(); }

// Passes on `threads` bands; all of the process's CPUs as the product runs
// them (the default count, fewer bands for a pass too small to gain).
inline void useThreads(int threads)
{
    inkwave::FilterWorkerPool::setThreadCount(threads >= allThreads() ? 0 : threads);
}

// One read and one write of every byte through the Filter's bands: the plain
// pass the per-pixel layers are measured against.
struct PlainPass : inkwave::FilterFunctor {
    PlainPass(unsigned char* pixels) : FilterFunctor(pixels, 3, nullptr, 0) {}
    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width - 1;
    }
    void operator()(int, int y, int)
    {
        unsigned char* p = m_pSrc + static_cast<size_t>(y) * m_iWidth * 3;
        const int n = m_iWidth * 3;
        for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(255 - p[i]);
    }
};

// The plain pass starts from the same untimed fresh copy as the layers, so
// that the two compare like for like.
inline void runPlainPass(benchmark::State& state, int w, int h, int threads)
{
    auto source = makePicture(w, h);
    auto image = std::make_shared<inkwave::Image>(*source);
    useThreads(threads);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->m_pData, source->m_pData, static_cast<size_t>(w) * h * 3);
        state.ResumeTiming();
        inkwave::Filter<PlainPass> filter(w, h, PlainPass(image->m_pData));
        filter.doWork();
        benchmark::DoNotOptimize(image->m_pData[0]);
    }
    inkwave::FilterWorkerPool::setThreadCount(0);
}

// Runs a layer over a fresh copy of the picture each iteration; the copy is
// not timed.
inline void runLayer(benchmark::State& state, inkwave::Layer& layer, int w, int h, int threads)
{
    auto source = makePicture(w, h);
    std::vector<float> depth = makeDepth(w, h);
    layer.setViewportDepth(nullptr, depth.data(), 1.0f, 1000.0f);
    layer.setCustomViewportSize(w, h);
    useThreads(threads);
    auto image = std::make_shared<inkwave::Image>(*source);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->m_pData, source->m_pData, static_cast<size_t>(w) * h * 3);
        state.ResumeTiming();
        if (layer.process(image, 0) != 1) state.SkipWithError(layer.m_error.c_str());
        benchmark::DoNotOptimize(image->m_pData[0]);
    }
    inkwave::FilterWorkerPool::setThreadCount(0);
}

}  // namespace effectsbench
