// Animation export costs per 1280x720 frame apart from the host and the
// layers: the renderer's picture preparation (flip, even size, preview) and
// the video writer (RGB to 4:2:0 and MPEG-4 into a QuickTime file).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>

#include "animation/animation_renderer_encoder.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A moving gradient with some detail, so that the encoder has work to do.
std::vector<unsigned char> frame(int index)
{
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = static_cast<unsigned char>((x + 4 * index) & 255);
            p[1] = static_cast<unsigned char>((y * 255) / kHeight);
            p[2] = static_cast<unsigned char>(((x ^ y) + index) & 255);
        }
    return rgb;
}

std::string outputFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_EncodeFrame720p(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(frame(i));
    const std::string file = outputFile("inkwave-bench-animation.mov");
    animation_renderer_encoder_t writer;
    if (!writer.start(file, kWidth, kHeight, 25, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the writer did not open");
        return;
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(writer.encodeImage(frames[i++ % frames.size()].data(), kWidth, kHeight));
    writer.stop();
    std::remove(file.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeFrame720p)->Arg(10000000)->Arg(80000000)->Unit(benchmark::kMillisecond);

// What the renderer does with a finished picture before the writer sees it:
// rows flipped to top first and a 455x256 preview.
void BM_PreparePicture720p(benchmark::State& state)
{
    std::vector<unsigned char> rgb = frame(0);
    for (auto _ : state) {
        wxImage picture(kWidth, kHeight, rgb.data(), true);
        wxImage upright = picture.Mirror(false);
        wxImage preview = upright.Scale(455, 256, wxIMAGE_QUALITY_NORMAL);
        benchmark::DoNotOptimize(preview.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreparePicture720p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
