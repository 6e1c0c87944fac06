// A picture file's texture scaled to the view, as image layers and masks do
// on their first run: a 2048x2048 texture (with and without alpha) to full HD
// (both sides shrink: box average) and to 4K (one side grows: cubic
// B-spline), and a 1024x768 one (the shipped textures' size) to both (cubic),
// by wx's own Rescale and by rescalePicture on 1 and 8 threads; and a grey
// 1024x768 one, as the shipped textures are, to both through rescalePicture.

#include <benchmark/benchmark.h>

#include <vector>

#include <wx/image.h>

#include "engine/PictureRescale.h"

using namespace inkwave;

namespace {

const int kTextures[][2] = {{2048, 2048}, {1024, 768}};
const int kTargets[][2] = {{1920, 1080}, {3840, 2160}};

wxImage texture(const int* size, bool alpha, bool grey = false)
{
    wxImage picture(size[0], size[1], false);
    unsigned char* rgb = picture.GetData();
    const size_t n = static_cast<size_t>(size[0]) * size[1];
    for (size_t i = 0; i < n * 3; ++i)
        rgb[i] = static_cast<unsigned char>(((grey ? i / 3 : i) * 2654435761u) >> 13);
    if (alpha) {
        picture.SetAlpha();
        for (size_t i = 0; i < n; ++i) picture.GetAlpha()[i] = static_cast<unsigned char>((i * 40503u) >> 7);
    }
    return picture;
}

// Arguments: texture (0 2048x2048, 1 1024x768), target (0 full HD, 1 4K),
// alpha, threads (0: wx's own call).
void BM_Rescale(benchmark::State& state)
{
    const int* target = kTargets[state.range(1)];
    const wxImage source = texture(kTextures[state.range(0)], state.range(2) != 0);
    const int threads = static_cast<int>(state.range(3));
    for (auto _ : state) {
        wxImage picture = source;  // shares the pixels; both calls leave the source alone
        if (threads == 0)
            picture.Rescale(target[0], target[1], wxIMAGE_QUALITY_HIGH);
        else
            rescalePicture(picture, target[0], target[1], threads);
        benchmark::DoNotOptimize(picture.GetData());
    }
    state.SetLabel(std::string(threads == 0 ? "wx" : "rescalePicture") + (state.range(2) ? ", alpha" : ""));
}

// Arguments: target (0 full HD, 1 4K), threads. The texture one byte a
// pixel, as a grey PNG is decoded, into an RGB picture kept between runs.
void BM_RescaleGreyTexture(benchmark::State& state)
{
    const int* target = kTargets[state.range(0)];
    const wxImage source = texture(kTextures[1], false, true);
    const size_t n = static_cast<size_t>(kTextures[1][0]) * kTextures[1][1];
    std::vector<unsigned char> grey(n);
    for (size_t i = 0; i < n; ++i) grey[i] = source.GetData()[i * 3];
    std::vector<unsigned char> out(static_cast<size_t>(target[0]) * target[1] * 3);
    PicturePlanes in{grey.data(), 1, nullptr, 1};
    in.grey = true;
    for (auto _ : state) {
        rescalePixels(in, kTextures[1][0], kTextures[1][1], PictureOutPlanes{out.data(), 3, nullptr, 1}, target[0],
                      target[1], static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_RescaleGreyTexture)
    ->ArgNames({"to4K", "threads"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_Rescale)
    ->ArgNames({"small", "to4K", "alpha", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
