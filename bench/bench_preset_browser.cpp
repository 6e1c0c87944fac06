// Opening the preset browser: from the constructor to the first paint of
// its tiles, for folders of 300 and 3,000 presets (small pictures), and of
// 100 and 1,000 presets with a 12-megapixel JPEG picture each (4000 x 3000,
// hard links of one file, so that each is a picture of its own name to
// decode). "FirstScreen" runs on until the tiles on screen show their
// pictures. Counters: the windows the dialog made, the pictures asked for
// by then. Needs a display:
//   xvfb-run -a bench_preset_browser [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "editor/PresetDlg.h"
#include "engine/PictureFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path& root()
{
    static const fs::path path = fs::temp_directory_path() / ("inkwave-bench-browser-" + std::to_string(::getpid()));
    return path;
}

// A folder of `count` presets, made once; `big` pictures are links of one
// 12-megapixel JPEG, the others one small PNG each.
const fs::path& folder(int count, bool big)
{
    static std::map<std::pair<int, bool>, fs::path> made;
    auto it = made.find({count, big});
    if (it != made.end()) return it->second;
    const fs::path dir = root() / ((big ? "big-" : "small-") + std::to_string(count));
    fs::create_directories(dir);
    const fs::path picture = root() / (big ? "big.jpg" : "small.png");
    if (!fs::exists(picture)) {
        wxImage image(big ? 4000 : 128, big ? 3000 : 96);
        unsigned char* p = image.GetData();
        for (int i = 0; i < image.GetWidth() * image.GetHeight() * 3; ++i) p[i] = static_cast<unsigned char>(i * 7);
        image.SaveFile(wxString::FromUTF8(picture.u8string().c_str()), big ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = "Preset " + std::to_string(10000 + i);
        std::ofstream(dir / (name + ".ikw")) << "x";
        fs::create_hard_link(picture, dir / (name + ".png"));
    }
    return made[{count, big}] = dir;
}

void pump()
{
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    if (wxTheApp->HasPendingEvents()) wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

size_t windowCount(wxWindow* window)
{
    size_t n = 1;
    for (wxWindow* child : window->GetChildren()) n += windowCount(child);
    return n;
}

// Tiles on screen still without their picture.
size_t shownWaiting(const inkwave::PresetDlg& dlg)
{
    const inkwave::PresetTileCanvas* tiles = dlg.m_tileArea;
    size_t waiting = 0;
    for (size_t i = 0; i < tiles->tileCount(); ++i) {
        if (tiles->tileRect(i).y >= tiles->GetClientSize().y) break;
        if (tiles->pictureState(i) == inkwave::PresetTileCanvas::PictureState::Waiting) ++waiting;
    }
    return waiting;
}

void open(benchmark::State& state, bool big, bool firstScreen)
{
    const fs::path& dir = folder(static_cast<int>(state.range(0)), big);
    size_t windows = 0, asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        inkwave::clearPictureThumbnails();
        pump();
        state.ResumeTiming();
        auto* dlg = new inkwave::PresetDlg(nullptr, dir);
        dlg->SetSize(0, 0, 451, dlg->GetSize().GetHeight());
        dlg->Show();
        // The first paint asks for the pictures on screen.
        while (!dlg->m_tileArea->loader()->started()) pump();
        while (firstScreen && shownWaiting(*dlg) > 0) {
            g_usleep(1000);
            pump();
        }
        state.PauseTiming();
        windows = windowCount(dlg);
        asked = dlg->m_tileArea->loader()->asked();
        delete dlg;  // waits for the pictures in progress
        pump();
        state.ResumeTiming();
    }
    state.counters["windows"] = static_cast<double>(windows);
    state.counters["pictures_asked"] = static_cast<double>(asked);
}

void BM_FirstPaint(benchmark::State& state) { open(state, false, false); }
BENCHMARK(BM_FirstPaint)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_FirstPaintBigPictures(benchmark::State& state) { open(state, true, false); }
BENCHMARK(BM_FirstPaintBigPictures)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FirstScreenBigPictures(benchmark::State& state) { open(state, true, true); }
BENCHMARK(BM_FirstScreenBigPictures)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "bench_preset_browser needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    {
        // CallAfter and idle handling expect an active loop.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(root(), ec);
    wxEntryCleanup();
    return 0;
}
