// From a committed edit in the editor's panel to the new picture: the last
// layer of "Pencil 1" gets a new value the way the editor commits it (the
// stack's setLayerParameters, the stack marked dirty), the processor runs and
// hands out the picture the host draws. 1920x1080 on all threads. The layers
// before the edited one must come from their caches: the benchmark stops with
// an error when any of them lost its cached result. "whole stack" runs the
// same edit with every cache cleared, for comparison. "rename" renames the
// first layer at 1280x960 and runs only when that made the stack dirty.
//   bench_editor_edit [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <any>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "EffectsBenchSupport.h"
#include "PresetRun.h"
#include "engine/FilterWorkerPool.h"
#include "engine/HostView.h"
#include "engine/Layer.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"

namespace {

using namespace inkwave;
namespace fs = std::filesystem;

constexpr int kWidth = 1920, kHeight = 1080;

// Two values of the first parameter of the layer's panel that makes the layer
// run again (not only blend its cached result again): a colour or a number.
bool twoValues(Layer& layer, std::string& bind, std::any values[2])
{
    for (const ParameterMap& d : layer.getParameterDescriptors()) {
        std::string type;
        nk::get_param("type", d, type);
        if (!nk::get_param("bind", d, bind)) continue;
        if (type == "color") {
            values[0] = nk::math::vec4<float>(0.8f, 0.7f, 0.5f, 1.0f);
            values[1] = nk::math::vec4<float>(0.6f, 0.7f, 0.9f, 1.0f);
        } else if (type == "float" || type == "int") {
            float low = 0.0f, high = 0.0f;
            if (!nk::get_param("min", d, low) || !nk::get_param("max", d, high) || !(high > low)) continue;
            const float a = low + (high - low) * 0.3f, b = low + (high - low) * 0.6f;
            values[0] = type == "int" ? std::any(static_cast<int>(a)) : std::any(a);
            values[1] = type == "int" ? std::any(static_cast<int>(b) + 1) : std::any(b);
        } else {
            continue;
        }
        ParameterMap changed = layer.getParameters();
        changed[bind] = values[0];
        if (layer.fullProcess(changed)) return true;
    }
    return false;
}

// One iteration's edit, committed the way the editor commits it; false
// stops the benchmark (after SkipWithError).
typedef std::function<bool(LayerStack&)> Edit;

// "Pencil 1" over a width x height view after a first run; per iteration the
// edit `prepare` answers (empty: skipped), then what the host's next draw
// does: a run when the processor is dirty, and the picture copied into its
// texture. `label` describes the edit.
void editPencil1(benchmark::State& state, int width, int height,
                 const std::function<Edit(LayerStack&, std::string& label)>& prepare)
{
    setHostView(presetrun::makeView(width, height));
    Layer::setScreenSizeGL(0, 0);
    // Loaded once the view is there: the style layer lists the host's styles.
    std::shared_ptr<LayerStack> stack = presetrun::loadPreset(fs::path(INKWAVE_PRESETS_DIR) / "Pencil 1.ikw");
    if (!stack || stack->m_layers.empty()) {
        state.SkipWithError("\"Pencil 1\" cannot be read");
        setHostView(nullptr);
        return;
    }
    effectsbench::useThreads(effectsbench::allThreads());
    {
        LayerProcessor processor;
        processor.updateGLResolution();
        std::string label;
        const Edit edit = prepare(*stack, label);
        if (!edit) state.SkipWithError(label.c_str());
        if (!presetrun::runOnce(processor, stack)) state.SkipWithError(("the first run failed: " + processor.failureText()).c_str());
        std::vector<unsigned char> texture(static_cast<size_t>(width) * height * 3);
        int edits = 0, runs = 0;
        for (auto _ : state) {
            ++edits;
            if (!edit(*stack)) break;
            if (processor.isDirty()) {
                ++runs;
                if (!presetrun::runOnce(processor, stack)) {
                    state.SkipWithError("the run did not finish");
                    break;
                }
            }
            std::shared_ptr<Image> image = processor.getImage();
            if (!image || image->m_iWidth != width || image->m_iHeight != height) {
                state.SkipWithError("no picture at the view's size");
                break;
            }
            std::memcpy(texture.data(), image->m_pData, texture.size());
            benchmark::DoNotOptimize(texture.data());
        }
        state.SetLabel(label + ", " + std::to_string(runs) + " runs in " + std::to_string(edits) + " edits, " +
                       std::to_string(FilterWorkerPool::threadCount()) + " threads");
    }
    FilterWorkerPool::setThreadCount(0);
    setHostView(nullptr);
}

void editLastLayer(benchmark::State& state, bool wholeStack)
{
    editPencil1(state, kWidth, kHeight, [&state, wholeStack](LayerStack& stack, std::string& label) -> Edit {
        std::shared_ptr<Layer> last = stack.m_layers.back();
        auto bind = std::make_shared<std::string>();
        auto values = std::make_shared<std::array<std::any, 2>>();
        if (!twoValues(*last, *bind, values->data())) {
            label = "the last layer has no parameter to edit";
            return nullptr;
        }
        label = last->getName() + " \"" + *bind + "\", " + std::to_string(stack.m_layers.size()) + " layers";
        auto turn = std::make_shared<int>(0);
        return [&state, wholeStack, last, bind, values, turn](LayerStack& s) {
            ParameterMap edited = last->getParameters();
            edited[*bind] = (*values)[(*turn)++ & 1];
            s.setLayerParameters(last->m_iID, edited);
            s.makeDirty(true);
            if (wholeStack) s.clearCache();
            for (size_t i = 0; !wholeStack && i + 1 < s.m_layers.size(); ++i) {
                std::shared_ptr<Image> cached;
                const Layer& l = *s.m_layers[i];
                if (l.visible() && l.m_parent.expired() && !l.getCache(cached)) {
                    state.SkipWithError("an edit of the last layer cleared the cache of an earlier one");
                    return false;
                }
            }
            return true;
        };
    });
}

// A rename of the first layer at 1280x960: the stack is marked dirty only
// when the picture can change.
void BM_RenameFirstLayerOfPencil1(benchmark::State& state)
{
    editPencil1(state, 1280, 960, [](LayerStack& stack, std::string& label) -> Edit {
        std::shared_ptr<Layer> first = stack.m_layers.front();
        label = "the first layer renamed";
        auto turn = std::make_shared<int>(0);
        return [first, turn](LayerStack& s) {
            ParameterMap renamed = first->getParameters();
            renamed["name"] = std::string((*turn)++ & 1 ? "Shading" : "Grey shading");
            if (s.setLayerParameters(first->m_iID, renamed)) s.makeDirty(true);
            return true;
        };
    });
}

void BM_EditLastLayerOfPencil1(benchmark::State& state) { editLastLayer(state, false); }
void BM_EditLastLayerOfPencil1WholeStack(benchmark::State& state) { editLastLayer(state, true); }

BENCHMARK(BM_EditLastLayerOfPencil1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditLastLayerOfPencil1WholeStack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenameFirstLayerOfPencil1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    wxImage::AddHandler(new wxPNGHandler);  // the hatching and paper pictures
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
