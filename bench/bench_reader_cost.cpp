// What reading a picture apart costs beside decoding it in the host: every
// format the reader takes, at 64x64, 1920x1080 and 3840x2160.
//   host/<format>/<size>:   the file read whole and decoded here (the
//                           decoders called in this process);
//   reader/<format>/<size>: Image::decodeFile through a kept reader, as a
//                           layer's load does (pixels handed over and laid
//                           out bottom row first);
//   first/<format>/<size>:  the same with a reader started ahead a second
//                           before (as the extension's start or a run's
//                           read-ahead starts one), no picture read by it;
//   cold/<format>/<size>:   no reader at all: one starts for the picture;
//   layer/<format>/<size>:  a picture layer's load in a 1920x1080 render
//                           (PictureCache::load, nothing kept), through a
//                           kept reader: the picture cut and scaled there.
// Each by the clock (real time) and by the CPU time of this process and its
// readers together (cpu_ms): a reader runs in a session of its own, which
// the scheduler gives a group of its own, so the clock alone does not say
// what its work costs beside the host's. faults: this process's minor page
// faults a picture, beside picture_pages, the pages of the picture it keeps
// (one copy of the picture faults in that many). BM_EightLayerPictures:
// the host's peak resident memory (peak_MB, over its start) while a
// 640x480 render reads eight 8192x8192 RGBA PNG pictures ahead and loads
// them, as a run with eight picture layers does.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/quantize.h>

#include "../tests/support/PeakResident.h"
#include "engine/Image.h"
#include "engine/PictureCache.h"
#include "engine/PictureReader.h"
#include "engine/pictures/PictureDecoder.h"

namespace fs = std::filesystem;

namespace {

// Smooth gradients with noise, so that a compressed file is of a real
// picture's size; `levels` colours a channel at most (for the palette
// formats).
wxImage detailedPicture(int width, int height, int levels = 256, bool alpha = false)
{
    wxImage picture(width, height, false);
    if (alpha) picture.SetAlpha();
    unsigned char* p = picture.GetData();
    unsigned char* a = alpha ? picture.GetAlpha() : nullptr;
    const int step = 256 / levels;
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>(noise >> 27);
            const int v[3] = {(x * 255 / width + n) & 0xFF, (y * 255 / height + n) & 0xFF,
                              (static_cast<int>(128 + 100 * std::sin(x * 0.01 + y * 0.02)) + n / 2) & 0xFF};
            for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(v[i] / step * step);
            if (a) *a++ = static_cast<unsigned char>(128 + n * 4);
        }
    return picture;
}

void put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void put32(std::string& s, unsigned v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// An icon of one entry holding a PNG (the only way an icon is this large).
bool writePngIcon(const wxImage& picture, const fs::path& file)
{
    const fs::path png = file.string() + ".png";
    if (!picture.SaveFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG)) return false;
    std::ifstream in(png, std::ios::binary);
    const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(png);
    std::string ico;
    put16(ico, 0), put16(ico, 1), put16(ico, 1);
    ico += char(0), ico += char(0), ico += char(0), ico += char(0);
    put16(ico, 1), put16(ico, 32), put32(ico, static_cast<unsigned>(entry.size())), put32(ico, 22);
    std::ofstream(file, std::ios::binary) << ico << entry;
    return true;
}

struct Format {
    const char* name;
    const char* extension;
    wxBitmapType type;
    int levels;
};
const Format kFormats[] = {
    {"png", "png", wxBITMAP_TYPE_PNG, 256},  {"jpeg", "jpg", wxBITMAP_TYPE_JPEG, 256},
    {"gif", "gif", wxBITMAP_TYPE_GIF, 4},    {"tiff", "tif", wxBITMAP_TYPE_TIFF, 256},
    {"bmp", "bmp", wxBITMAP_TYPE_BMP, 256},  {"ico", "ico", wxBITMAP_TYPE_ICO, 256},
    {"tga", "tga", wxBITMAP_TYPE_TGA, 256},  {"pnm", "pnm", wxBITMAP_TYPE_PNM, 256},
    {"xpm", "xpm", wxBITMAP_TYPE_XPM, 4},
};
const int kSizes[][2] = {{64, 64}, {1920, 1080}, {3840, 2160}};

const fs::path& folder()
{
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / ("inkwave-bench-cost-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return path;
}

// The picture file of that format and size, written the first time.
std::string pictureFile(const Format& format, int width, int height)
{
    const fs::path file = folder() / (std::string(format.name) + "_" + std::to_string(width) + "x" +
                                      std::to_string(height) + "." + format.extension);
    if (fs::exists(file)) return file.string();
    wxImage picture = detailedPicture(width, height, format.levels);
    // wx writes a GIF only of a picture with its palette.
    wxImage withPalette;
    if (format.type == wxBITMAP_TYPE_GIF &&
        wxQuantize::Quantize(picture, withPalette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
        picture = withPalette;
    const bool written = format.type == wxBITMAP_TYPE_ICO
                             ? writePngIcon(picture, file)
                             : picture.SaveFile(wxString::FromUTF8(file.string()), format.type);
    return written ? file.string() : std::string();
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// CPU seconds of this process and of its picture readers so far: readers
// alive (waiting between pictures) by the scheduler's count of each,
// readers ended by what the system kept of its reaped children.
double cpuSeconds()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    double total = seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
                   seconds(children.ru_stime);
    for (const int id : inkwave::idlePictureReaderIds()) {
        std::ifstream in("/proc/" + std::to_string(id) + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (in >> nanoseconds) total += static_cast<double>(nanoseconds) / 1e9;
    }
    return total;
}

long minorFaults()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return self.ru_minflt;
}

// CPU time and page faults of the timed parts of a benchmark's iterations.
class Costs {
public:
    void start()
    {
        m_cpuAt = cpuSeconds();
        m_faultsAt = minorFaults();
    }
    void stop()
    {
        m_faults += minorFaults() - m_faultsAt;
        m_cpu += cpuSeconds() - m_cpuAt;
    }
    void report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = benchmark::Counter(m_cpu * 1000.0, benchmark::Counter::kAvgIterations);
        state.counters["faults"] = benchmark::Counter(static_cast<double>(m_faults), benchmark::Counter::kAvgIterations);
    }

private:
    double m_cpu = 0, m_cpuAt = 0;
    long m_faults = 0, m_faultsAt = 0;
};

void BM_Host(benchmark::State& state, const Format* format, int width, int height)
{
    const std::string file = pictureFile(*format, width, height);
    Costs costs;
    for (auto _ : state) {
        costs.start();
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        inkwave::DecodedPicture picture;
        std::string reason;
        if (!inkwave::decodePicture(bytes.data(), bytes.size(), picture, reason)) {
            state.SkipWithError(("not decoded: " + reason).c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.pixels.get());
        costs.stop();
    }
    costs.report(state);
}

enum class Reader { Kept, First, Cold };

void BM_Reader(benchmark::State& state, const Format* format, int width, int height, Reader reader)
{
    const std::string file = pictureFile(*format, width, height);
    const wxString name = wxString::FromUTF8(file);
    if (reader == Reader::Kept) inkwave::Image::decodeFile(name);  // a reader kept, and its memory warm
    Costs costs;
    for (auto _ : state) {
        if (reader != Reader::Kept) {
            state.PauseTiming();
            inkwave::stopPictureReaders();
            if (reader == Reader::First) {
                inkwave::startPictureReaderAhead();
                // The time between the extension's start (or a run's) and
                // its first picture, for the reader's own start.
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            state.ResumeTiming();
        }
        costs.start();
        const std::shared_ptr<inkwave::Image> picture = inkwave::Image::decodeFile(name);
        costs.stop();
        if (!picture) {
            state.SkipWithError("the picture was not read");
            break;
        }
        benchmark::DoNotOptimize(picture->m_pData);
        state.counters["picture_pages"] =
            static_cast<double>(picture->m_iWidth) * picture->m_iHeight * picture->m_iChannels / 4096.0;
    }
    costs.report(state);
}

// A picture layer's load in a 1920x1080 render, nothing kept before it.
void BM_Layer(benchmark::State& state, const Format* format, int width, int height)
{
    const std::string file = pictureFile(*format, width, height);
    inkwave::Image::decodeFile(wxString::FromUTF8(file));  // a reader kept, and its memory warm
    Costs costs;
    for (auto _ : state) {
        state.PauseTiming();
        inkwave::PictureCache::clear();
        state.ResumeTiming();
        costs.start();
        const std::shared_ptr<const inkwave::Image> picture = inkwave::PictureCache::load(file, 1920, 1080, false);
        costs.stop();
        if (!picture) {
            state.SkipWithError("the picture was not read");
            break;
        }
        state.counters["picture_pages"] =
            static_cast<double>(picture->m_iWidth) * picture->m_iHeight * picture->m_iChannels / 4096.0;
    }
    costs.report(state);
    inkwave::PictureCache::clear();
}

void registerCosts()
{
    for (const Format& format : kFormats)
        for (const auto& size : kSizes) {
            const std::string tail =
                std::string(format.name) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            const double minTime = size[0] > 1000 ? 0.5 : 0.2;
            benchmark::RegisterBenchmark(("host/" + tail).c_str(), BM_Host, &format, size[0], size[1])
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minTime);
            benchmark::RegisterBenchmark(("reader/" + tail).c_str(), BM_Reader, &format, size[0], size[1], Reader::Kept)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minTime);
            benchmark::RegisterBenchmark(("first/" + tail).c_str(), BM_Reader, &format, size[0], size[1], Reader::First)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
            benchmark::RegisterBenchmark(("cold/" + tail).c_str(), BM_Reader, &format, size[0], size[1], Reader::Cold)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(size[0] > 1000 ? 5 : 20);
            benchmark::RegisterBenchmark(("layer/" + tail).c_str(), BM_Layer, &format, size[0], size[1])
                ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minTime);
        }
}

// Eight picture layers of 8192x8192 RGBA pictures in one 640x480 render:
// read ahead at once, then loaded, as a run does; run once.
void BM_EightLayerPictures(benchmark::State& state)
{
    const fs::path first = folder() / "layer0.png";
    if (!fs::exists(first))
        detailedPicture(8192, 8192, 256, true).SaveFile(wxString::FromUTF8(first.string()), wxBITMAP_TYPE_PNG);
    std::vector<std::string> files{first.string()};
    for (int i = 1; i < 8; ++i) {
        const fs::path link = folder() / ("layer" + std::to_string(i) + ".png");
        std::error_code ec;
        if (!fs::exists(link)) fs::create_hard_link(first, link, ec);
        files.push_back(link.string());
    }
    inkwave::PictureCache::clear();
    const long before = test_support::peakResidentKb(true);
    inkwave::resetPictureReaderCounts();
    for (auto _ : state) {
        for (const std::string& f : files) inkwave::PictureCache::prefetch(f, 640, 480);
        for (const std::string& f : files)
            if (!inkwave::PictureCache::load(f, 640, 480, false)) state.SkipWithError("a picture was not read");
    }
    state.counters["start_MB"] = static_cast<double>(before) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(test_support::peakResidentKb(false)) / 1024.0;
    state.counters["readers_at_once"] = static_cast<double>(inkwave::mostPictureReadersAlive());
    inkwave::PictureCache::clear();
}
BENCHMARK(BM_EightLayerPictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    registerCosts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder());
    return 0;
}
