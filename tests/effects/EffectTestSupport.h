#pragma once
// Pictures, depth buffers and layer runs shared by the adjustment layer tests.

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/FilterWorkerPool.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "foundation/ParameterMap.h"
#include "tests/effects/EffectOracles.h"

namespace effecttest {

// Smooth shapes plus noise: flat areas, edges and every byte value.
inline oracle::Picture makePicture(int width, int height, int channels, unsigned seed)
{
    oracle::Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.resize(static_cast<size_t>(width) * height * channels);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int v;
                if (c == 3)
                    v = (x * 7 + y * 3) & 255;  // alpha: a pattern every layer must keep
                else if (((x / 9) + (y / 7)) % 3 == 0)
                    v = 40 + 70 * c;  // flat patches
                else
                    v = ((x * (c + 3) + y * (5 - c)) * 255) / (width + height) + noise(rng);
                p.at(x, y, c) = static_cast<unsigned char>(std::min(255, std::max(0, v)));
            }
    return p;
}

inline std::shared_ptr<inkwave::Image> toImage(const oracle::Picture& p)
{
    auto image = std::make_shared<inkwave::Image>(p.width, p.height, p.channels);
    std::memcpy(image->m_pData, p.pixels.data(), p.pixels.size());
    return image;
}

inline oracle::Picture fromImage(const inkwave::Image& image)
{
    oracle::Picture p;
    p.width = image.m_iWidth;
    p.height = image.m_iHeight;
    p.channels = image.m_iChannels;
    p.pixels.assign(image.m_pData, image.m_pData + static_cast<size_t>(p.width) * p.height * p.channels);
    return p;
}

// Runs the layer over a copy of the picture with the given number of bands
// and returns the result code in `result`.
inline oracle::Picture run(inkwave::Layer& layer, const oracle::Picture& p, int threads, int* result = nullptr)
{
    inkwave::FilterWorkerPool::setThreadCount(threads);
    std::shared_ptr<inkwave::Image> image = toImage(p);
    const int r = layer.process(image, 0);
    inkwave::FilterWorkerPool::setThreadCount(0);
    if (result) *result = r;
    return fromImage(*image);
}

// Largest difference of any byte, and whether an alpha byte changed.
inline int maxDifference(const oracle::Picture& a, const oracle::Picture& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    if (a.pixels.size() != b.pixels.size()) worst = 1000;
    return worst;
}

inline bool alphaKept(const oracle::Picture& before, const oracle::Picture& after)
{
    if (before.channels != 4) return true;
    for (size_t i = 3; i < before.pixels.size(); i += 4)
        if (before.pixels[i] != after.pixels[i]) return false;
    return true;
}

// A depth buffer with a near ground plane, a far object and background (1.0).
inline std::vector<float> makeDepth(int width, int height)
{
    std::vector<float> d(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = 0.2f + 0.79f * y / std::max(1, height - 1);
            if ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) < width * height / 30)
                v = 0.985f;
            if (y > height * 3 / 4 && x > width / 2) v = 1.0f;
            d[static_cast<size_t>(y) * width + x] = v;
        }
    return d;
}

}  // namespace effecttest
