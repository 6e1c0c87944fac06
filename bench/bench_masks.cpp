// Each mask layer over a 1920x1080 RGBA picture with the default operation,
// and the radial mask with each of the six operations.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "engine/Image.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

using namespace inkwave;

namespace {

// The picture's size. runLayer also uses it to count pixels as items.
const int kWidth = 1920;
const int kHeight = 1080;

// Gives each run a new four-channel picture whose bytes cycle through i * 7 truncated to a byte,
// so it is not a flat color.
std::shared_ptr<Image> picture()
{
    auto image = std::make_shared<Image>(kWidth, kHeight, 4);
    const size_t n = static_cast<size_t>(kWidth) * kHeight * 4;
    for (size_t i = 0; i < n; ++i) image->m_pData[i] = static_cast<unsigned char>(i * 7);
    return image;
}

template <class L>
void runLayer(benchmark::State& state, L& layer)
{
    // One picture per benchmark. Every iteration hands the same image to process, not a fresh
    // copy.
    std::shared_ptr<Image> image = picture();
    for (auto _ : state) {
        // Any return other than 1 marks the run as failed, with the layer's own error text.
        if (layer.process(image, 0) != 1)
            state.SkipWithError(layer.m_error.c_str());
        benchmark::ClobberMemory();
    }
    // One item per pixel per iteration, so the report shows a pixel rate.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_RadialMask(benchmark::State& state)
{
    // Arguments 0 to 5: the argument modulo 3 picks the operation, and 3 and above also inverts
    // the mask. For example, argument 4 gives "add" inverted.
    static const char* const ops[] = {"intersect", "add", "subtract"};
    LayerMaskRadial layer(1);
    layer.m_parameters["operation"] = std::string(ops[state.range(0) % 3]);
    layer.m_parameters["invert_mask"] = state.range(0) >= 3;
    state.SetLabel(std::string(ops[state.range(0) % 3]) + (state.range(0) >= 3 ? " inverted" : ""));
    runLayer(state, layer);
}

void BM_LinearMask(benchmark::State& state)
{
    LayerMaskLinear layer(1);
    layer.m_parameters["angle"] = 30.0f;
    runLayer(state, layer);
}

// Decoding and scaling the picture file is part of every run of the mask.
void BM_ImageMask(benchmark::State& state)
{
    // A file in the temp folder, written before the layer exists and removed after the run. Errors
    // go to ec and are ignored.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "inkwave-bench-mask.png";
    {
        // At 640 x 360, the mask picture is smaller than the 1920 x 1080 picture it is applied to.
        wxImage mask(640, 360, false);
        unsigned char* d = mask.GetData();
        for (int i = 0; i < 640 * 360 * 3; ++i) d[i] = static_cast<unsigned char>(i / 7);
        mask.SaveFile(wxString::FromUTF8(file.string().c_str()), wxBITMAP_TYPE_PNG);
    }
    LayerMaskImage layer(1);
    layer.m_parameters["file_name"] = file.string();
    runLayer(state, layer);
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

void BM_DepthMask(benchmark::State& state)
{
    std::vector<float> depth(static_cast<size_t>(kWidth) * kHeight);
    // Every 11th sample is 1.0. The rest run from 0.5 up to about 0.8996 in 997 steps.
    for (size_t i = 0; i < depth.size(); ++i) depth[i] = (i % 11 == 0) ? 1.0f : 0.5f + 0.4f * (i % 997) / 997.0f;
    LayerMaskDepth layer(1);
    layer.setCustomViewportSize(kWidth, kHeight);
    layer.setViewportDepth(nullptr, depth.data(), 0.1f, 100.0f);
    // Argument 0 runs without normalize and 1 runs with it, as the label shows.
    layer.m_parameters["normalize"] = state.range(0) != 0;
    state.SetLabel(state.range(0) ? "normalized" : "distances");
    runLayer(state, layer);
}

}  // namespace

// DenseRange gives the six arguments 0 to 5 that BM_RadialMask splits into operation and
// inversion.
BENCHMARK(BM_RadialMask)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DepthMask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Needed before any run, because BM_ImageMask saves a PNG through wxImage, which needs the PNG
    // handler.
    wxInitAllImageHandlers();
    benchmark::Initialize(&argc, argv);
    // Any argument the library did not take ends the program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
