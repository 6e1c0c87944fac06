// Writing the output picture of a batch render as PNG: the writer's settings
// (zlib level, row filter, strategy) against the time and the file size, on
// a preset's picture at 800x600 and 1920x1080. The label gives the size in
// bytes and the ratio to the writer's defaults.
//   bench_png [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/image.h>
#include <wx/log.h>

#include "PresetRun.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/PngWriter.h"

namespace {

using namespace inkwave;
namespace fs = std::filesystem;

// The batch output of a shipped preset over the fixed view.
wxImage presetPicture(const std::string& preset, int w, int h)
{
    // The host view is set to this size only while the preset renders, and is reset to null before
    // returning.
    setHostView(presetrun::makeView(w, h));
    Layer::setScreenSizeGL(0, 0);
    wxImage out;
    std::shared_ptr<LayerStack> stack = presetrun::loadPreset(fs::path(INKWAVE_PRESETS_DIR) / (preset + ".ikw"));
    LayerProcessor processor;
    processor.updateGLResolution();
    // out stays empty (IsOk false) if the preset does not load or run, or gives no image. writePng
    // then skips the run.
    if (stack && presetrun::runOnce(processor, stack))
        if (std::shared_ptr<Image> result = processor.getImage()) result->createImage(out, w, h);
    setHostView(nullptr);
    return out;
}

struct Setting {
    const char* name;
    // -2 in every field marks the "writer" row, which uses setFastPngOptions in place of the
    // separate values.
    int level, filter, strategy;  // -1: the writer's default
};

// "default" comes first, so its size is recorded before the other rows for the same preset and
// size, as long as they run in this order. If it is filtered out, the other rows compare with
// themselves and show 1.00x.
const Setting kSettings[] = {
    {"default", -1, -1, -1},
    {"level6/paeth", 6, PNG_FILTER_PAETH, -1},
    {"level3/all", 3, PNG_ALL_FILTERS, -1},
    {"level3/sub", 3, PNG_FILTER_SUB, -1},
    {"level3/up", 3, PNG_FILTER_UP, -1},
    {"level3/paeth", 3, PNG_FILTER_PAETH, -1},
    {"level2/up", 2, PNG_FILTER_UP, -1},
    {"level2/sub", 2, PNG_FILTER_SUB, -1},
    {"level1/sub", 1, PNG_FILTER_SUB, -1},
    {"level1/up", 1, PNG_FILTER_UP, -1},
    {"level1/paeth", 1, PNG_FILTER_PAETH, -1},
    {"rle/up", 6, PNG_FILTER_UP, Z_RLE},
    {"rle/paeth", 6, PNG_FILTER_PAETH, Z_RLE},
    {"writer", -2, -2, -2},  // setFastPngOptions
};

// Keyed by preset name plus width, for example "Watercolor800".
std::map<std::string, uintmax_t> g_defaultSizes;

void writePng(benchmark::State& state, const std::string& preset, int w, int h, const Setting& setting)
{
    // The render happens before the timed loop, so only the PNG writing is timed.
    wxImage picture = presetPicture(preset, w, h);
    if (!picture.IsOk()) {
        state.SkipWithError("no picture");
        return;
    }
    if (setting.level == -2) {
        setFastPngOptions(picture);
    } else {
        if (setting.level >= 0) picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, setting.level);
        if (setting.filter >= 0) picture.SetOption(wxIMAGE_OPTION_PNG_FILTER, setting.filter);
        if (setting.strategy >= 0) picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_STRATEGY, setting.strategy);
    }
    // One file name per process. Every iteration overwrites it, and the last one written is
    // measured.
    const fs::path file = fs::temp_directory_path() / ("inkwave-bench-png-" + std::to_string(::getpid()) + ".png");
    const wxString name = wxString::FromUTF8(file.u8string().c_str());
    // Silences wx logging while saving.
    wxLogNull quiet;
    for (auto _ : state)
        if (!picture.SaveFile(name, wxBITMAP_TYPE_PNG)) state.SkipWithError("not written");
    std::error_code ec;
    const uintmax_t bytes = fs::file_size(file, ec);
    fs::remove(file, ec);
    const std::string key = preset + std::to_string(w);
    if (setting.level == -1) g_defaultSizes[key] = bytes;
    char label[96];
    // For example, a default of 500000 bytes and 400000 bytes here gives "400000 bytes, 0.80x the
    // default". A zero reference gives 0.00x and avoids dividing by zero.
    const uintmax_t reference = g_defaultSizes.count(key) ? g_defaultSizes[key] : bytes;
    std::snprintf(label, sizeof label, "%ju bytes, %.2fx the default", bytes,
                  reference ? static_cast<double>(bytes) / static_cast<double>(reference) : 0.0);
    state.SetLabel(label);
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitAllImageHandlers();
    setHostView(presetrun::makeView(64, 64));  // the style layers list the host's styles once, when first asked
    // 3 presets x 2 sizes x 14 settings gives 84 benchmarks, registered in this order.
    for (const char* preset : {"Watercolor", "Pencil 1", "Warm Evening"})
        for (const auto& size : {std::make_pair(800, 600), std::make_pair(1920, 1080)})
            for (const Setting& s : kSettings) {
                const std::string name = std::string(preset) + "/" + std::to_string(size.first) + "x" +
                                         std::to_string(size.second) + "/" + s.name;
                // The lambda copies the preset pointer, which points to a string literal, along
                // with the size and the Setting, so nothing it uses goes out of scope.
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    writePng(state, preset, size.first, size.second, s);
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Clears the view set before registration, after every run has finished.
    setHostView(nullptr);
    return 0;
}
