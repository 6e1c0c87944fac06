// Each blend mode, plain and alpha form, and the alpha merge over a 1920x1080
// working image, as LayerImage::combineImage runs them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Image.h"
#include "layers/images/LayerImageColor.h"

using namespace inkwave;

namespace {

const int kWidth = 1920;
const int kHeight = 1080;

std::shared_ptr<Image> picture(int channels, unsigned seed)
{
    auto image = std::make_shared<Image>(kWidth, kHeight, channels);
    const size_t n = static_cast<size_t>(kWidth) * kHeight * channels;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        image->m_pData[i] = static_cast<unsigned char>(seed >> 16);
    }
    return image;
}

const char* const kModes[] = {"normal", "overlay", "multiply", "add", "subtract",
                              "difference", "hard_light", "screen", "color_burn"};

// state.range(0): mode index; state.range(1): layer channels (3 plain, 4 alpha);
// state.range(2): working channels (4 with a layer of 4 adds the alpha merge).
void BM_Blend(benchmark::State& state)
{
    const std::string mode = kModes[state.range(0)];
    LayerImageColor layer(1);
    std::shared_ptr<Image> working = picture(static_cast<int>(state.range(2)), 1);
    std::shared_ptr<Image> top = picture(static_cast<int>(state.range(1)), 2);
    for (auto _ : state) {
        if (layer.combineImage(working, top, mode, 0.6f) != 1)
            state.SkipWithError("blend failed");
        benchmark::ClobberMemory();
    }
    state.SetLabel(mode + (state.range(1) == 4 ? " alpha" : " plain") + (state.range(2) == 4 ? " +merge" : ""));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_Blend)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 4}, {3}})
    ->Args({0, 4, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
