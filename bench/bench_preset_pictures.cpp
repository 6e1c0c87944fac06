// The preset browser's pictures: a thumbnail of a preset picture the way the
// browser made it before its size check (the whole picture decoded, copied
// and reduced) against the checked path (the declared size read first,
// pictures above the bound refused; made thumbnails kept while the file is
// unchanged), for a 4000 x 4000 and a 16000 x 16000 picture. Counters: the
// peak resident memory of one opening.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>

#include "../tests/support/BlankPng.h"
#include "../tests/support/PeakResident.h"
#include "engine/PictureFile.h"
#include "engine/PictureRescale.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / ("inkwave-bench-presets-" + std::to_string(::getpid()));
        fs::create_directories(p);
        for (int side : {4000, 16000}) inkwave_test::writeBlankPng((p / (std::to_string(side) + ".png")).string(), side, side);
        return p;
    }();
    return path;
}

std::string picture(int side) { return (folder() / (std::to_string(side) + ".png")).string(); }

void peak(benchmark::State& state, long before)
{
    state.counters["peak_MB"] = static_cast<double>(test_support::peakResidentKb(false) - before) / 1024.0;
}

void BM_WholePictureDecoded(benchmark::State& state)
{
    const std::string file = picture(static_cast<int>(state.range(0)));
    const long before = test_support::peakResidentKb(true);
    for (auto _ : state) {
        wxImage image;
        image.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
        wxImage scaled = image.Copy();
        inkwave::rescalePicture(scaled, 128, 96);
        benchmark::DoNotOptimize(scaled.GetData());
    }
    peak(state, before);
}
BENCHMARK(BM_WholePictureDecoded)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CheckedThumbnailFirstOpening(benchmark::State& state)
{
    const std::string file = picture(static_cast<int>(state.range(0)));
    const long before = test_support::peakResidentKb(true);
    for (auto _ : state) {
        inkwave::clearPictureThumbnails();
        wxImage thumbnail;
        benchmark::DoNotOptimize(inkwave::pictureThumbnail(file, 128, 96, thumbnail));
    }
    peak(state, before);
}
BENCHMARK(BM_CheckedThumbnailFirstOpening)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_CheckedThumbnailNextOpening(benchmark::State& state)
{
    const std::string file = picture(static_cast<int>(state.range(0)));
    wxImage thumbnail;
    inkwave::pictureThumbnail(file, 128, 96, thumbnail);
    const long before = test_support::peakResidentKb(true);
    for (auto _ : state) benchmark::DoNotOptimize(inkwave::pictureThumbnail(file, 128, 96, thumbnail));
    peak(state, before);
}
BENCHMARK(BM_CheckedThumbnailNextOpening)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxInitAllImageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
