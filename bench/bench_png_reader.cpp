// Reading PNG pictures from outside: wx's PNG handler against the bounded
// decoder the picture reader uses (the plain reader, else libpng), on
// ordinary files (RGB, RGB with alpha, grey) of 512 x 512 and 2048 x 2048, a
// smooth picture with some noise, as wx writes them. Each load reads the
// file, as a real one does.
//   bench_png_reader [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "engine/pictures/PictureFormats.h"

namespace fs = std::filesystem;

namespace {

enum Form { kRgb, kRgba, kGrey };
const char* const kFormNames[] = {"rgb", "rgba", "grey"};

// wx started for the run, and a folder for the pictures, removed at its end.
struct Run {
    Run() : folder(fs::temp_directory_path() / ("inkwave-bench-png-reader-" + std::to_string(::getpid())))
    {
        wxInitAllImageHandlers();
        fs::create_directories(folder);
    }
    ~Run()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    wxInitializer wx;
    fs::path folder;
};

const fs::path& folder()
{
    static const Run run;
    return run.folder;
}

// The file of a form and side, written on first use.
std::string picture(Form form, int side)
{
    const fs::path file = folder() / (std::string(kFormNames[form]) + std::to_string(side) + ".png");
    if (fs::exists(file)) return file.string();
    wxImage image(side, side, false);
    unsigned char* rgb = image.GetData();
    unsigned seed = 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x, rgb += 3) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>(seed >> 28);
            rgb[0] = static_cast<unsigned char>((x * 255 / side + noise) & 0xFF);
            rgb[1] = static_cast<unsigned char>((y * 255 / side + noise) & 0xFF);
            rgb[2] = static_cast<unsigned char>(((x + y) * 127 / side) & 0xFF);
        }
    if (form == kRgba) {
        image.SetAlpha();
        for (int i = 0; i < side * side; ++i) image.GetAlpha()[i] = static_cast<unsigned char>(i % side * 255 / side);
    }
    if (form == kGrey) image.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
    image.SaveFile(file.string(), wxBITMAP_TYPE_PNG);
    return file.string();
}

void BM_WxHandler(benchmark::State& state)
{
    const std::string file = picture(static_cast<Form>(state.range(0)), static_cast<int>(state.range(1)));
    wxLogNull quiet;
    for (auto _ : state) {
        wxImage image;
        if (!image.LoadFile(file, wxBITMAP_TYPE_PNG)) state.SkipWithError("wx refused the picture");
        benchmark::DoNotOptimize(image.GetData());
    }
    state.SetLabel(kFormNames[state.range(0)]);
}

void BM_PngDecoder(benchmark::State& state)
{
    const std::string file = picture(static_cast<Form>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        inkwave::DecodedPicture decoded;
        std::string reason;
        if (!inkwave::decodePng(bytes.data(), bytes.size(), decoded, reason))
            state.SkipWithError(("the decoder refused the picture: " + reason).c_str());
        benchmark::DoNotOptimize(decoded.pixels.get());
    }
    state.SetLabel(kFormNames[state.range(0)]);
}

void forms(benchmark::internal::Benchmark* b)
{
    for (int form : {kRgb, kRgba, kGrey})
        for (int side : {512, 2048}) b->Args({form, side});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WxHandler)->Apply(forms);
BENCHMARK(BM_PngDecoder)->Apply(forms);

}  // namespace

BENCHMARK_MAIN();
