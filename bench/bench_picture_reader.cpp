// Pictures from outside as the host reads them: a picture layer's 1080p PNG
// and JPEG (Image::decodeFile, which a layer's cache calls), and the preset
// browser's first opening (a thumbnail of every shipped preset's picture).
// The same program builds against a tree where the host decodes pictures
// itself, so that the cost of reading them apart can be compared. Counter
// peak_MB: the host's peak resident memory grown in a 320x240 render's load
// of an 8192 x 8192 picture (Image::decodeFile, then scaled).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "../tests/support/PeakResident.h"
#include "engine/Image.h"
#include "engine/PictureFile.h"

namespace fs = std::filesystem;

namespace {

// A photograph's worth of detail: smooth gradients with noise, so that the
// compressed file is of a real picture's size.
wxImage detailedPicture(int width, int height)
{
    wxImage picture(width, height);
    unsigned char* p = picture.GetData();
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>(noise >> 27);
            p[0] = static_cast<unsigned char>((x * 255 / width + n) & 0xFF);
            p[1] = static_cast<unsigned char>((y * 255 / height + n) & 0xFF);
            p[2] = static_cast<unsigned char>(static_cast<int>(128 + 100 * std::sin(x * 0.01 + y * 0.02)) + n / 2);
        }
    return picture;
}

const fs::path& folder()
{
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / ("inkwave-bench-reader-" + std::to_string(::getpid()));
        fs::create_directories(p);
        const wxImage picture = detailedPicture(1920, 1080);
        picture.SaveFile(wxString::FromUTF8((p / "1080p.png").string()), wxBITMAP_TYPE_PNG);
        picture.SaveFile(wxString::FromUTF8((p / "1080p.jpg").string()), wxBITMAP_TYPE_JPEG);
        return p;
    }();
    return path;
}

void BM_LayerPicture(benchmark::State& state, const char* name)
{
    const wxString file = wxString::FromUTF8((folder() / name).string());
    for (auto _ : state) {
        const std::shared_ptr<inkwave::Image> picture = inkwave::Image::decodeFile(file);
        if (!picture) {
            state.SkipWithError("the picture was not read");
            break;
        }
        benchmark::DoNotOptimize(picture->m_pData);
    }
}
// By the clock: where pictures are read apart, the host's own CPU time is a
// small part of a load.
BENCHMARK_CAPTURE(BM_LayerPicture, png_1080p, "1080p.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerPicture, jpeg_1080p, "1080p.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();

// Every shipped preset's picture as the browser's tiles, none made before.
void BM_PresetBrowserFirstOpening(benchmark::State& state)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(INKWAVE_PRESETS_DIR))
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    for (auto _ : state) {
        inkwave::clearPictureThumbnails();
        for (const std::string& file : files) {
            wxImage tile;
            if (!inkwave::pictureThumbnail(file, 128, 96, tile)) state.SkipWithError("a preset picture was not read");
        }
    }
    state.counters["pictures"] = static_cast<double>(files.size());
    // Seconds a picture, by the clock (the work may be another process's).
    state.counters["s_per_picture"] = benchmark::Counter(
        static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PresetBrowserFirstOpening)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest picture allowed, scaled for a 320x240 render; run once.
void BM_LargestPictureForASmallRender(benchmark::State& state)
{
    const fs::path file = folder() / "8192.png";
    if (!fs::exists(file)) detailedPicture(8192, 8192).SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
    const long before = test_support::peakResidentKb(true);
    for (auto _ : state) {
        const std::shared_ptr<inkwave::Image> whole = inkwave::Image::decodeFile(wxString::FromUTF8(file.string()));
        if (!whole) {
            state.SkipWithError("the picture was not read");
            break;
        }
        inkwave::Image scaled(*whole, 320, 240, false);
        benchmark::DoNotOptimize(scaled.m_pData);
    }
    state.counters["peak_MB"] = static_cast<double>(test_support::peakResidentKb(false) - before) / 1024.0;
}
BENCHMARK(BM_LargestPictureForASmallRender)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder());
    return 0;
}
