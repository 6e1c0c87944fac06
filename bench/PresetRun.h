#pragma once
// Shipped presets run through the processor over the benchmarks' fixed view,
// with the presets' textures and the stand-in host's styles in reach (the
// folders come from the build: INKWAVE_EXTENSION_DIR, INKWAVE_HOST_RESOURCES_DIR).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "EffectsBenchSupport.h"
#include "FixedView.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

namespace presetrun {

inline std::shared_ptr<benchview::FixedView> makeView(int w, int h)
{
    std::shared_ptr<inkwave::Image> picture = effectsbench::makePicture(w, h);
    std::vector<unsigned char> rgb(picture->m_pData, picture->m_pData + static_cast<size_t>(w) * h * 3);
    auto view = std::make_shared<benchview::FixedView>(w, h, std::move(rgb), effectsbench::makeDepth(w, h));
    view->m_extensionFolder = INKWAVE_EXTENSION_DIR;
    view->m_resourceFolder = INKWAVE_HOST_RESOURCES_DIR;
    return view;
}

inline std::shared_ptr<inkwave::LayerStack> loadPreset(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    auto stack = std::make_shared<inkwave::LayerStack>();
    if (!in || !stack->load(in)) return nullptr;
    return stack;
}

// The presets the benchmarks run, sorted: the shipped ones, or those of the
// folder INKWAVE_PRESETS names.
inline std::filesystem::path presetFolder()
{
    if (const char* folder = std::getenv("INKWAVE_PRESETS")) return folder;
    return INKWAVE_PRESETS_DIR;
}

inline std::vector<std::filesystem::path> presetFiles()
{
    std::vector<std::filesystem::path> presets;
    std::error_code error;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(presetFolder(), error))
        if (e.path().extension() == ".ikw") presets.push_back(e.path());
    std::sort(presets.begin(), presets.end());
    return presets;
}

// One run, answering the host requests of style and scene layers at once
// (the fixed view shows the same picture whatever is asked).
inline bool runOnce(inkwave::LayerProcessor& processor, const std::shared_ptr<inkwave::LayerStack>& stack)
{
    processor.start(stack, ParameterMap());
    int state = processor.doWork();
    for (int call = 0; call < 64 && (state == inkwave::WaitingForHost || state == inkwave::Restoring); ++call) {
        processor.m_bTimeChangePending = false;
        if (processor.m_bStyleChangePending) processor.styleChanged();
        state = processor.doWork();
    }
    // A layer error also ends in Finished, with a shorter run: not a figure.
    return state == inkwave::Finished && !processor.runFailed();
}

}  // namespace presetrun
