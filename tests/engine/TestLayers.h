#pragma once

// Small layers standing in for the real ones in the engine's own tests: they
// answer the hierarchy questions like their families and record their runs.

#include <memory>
#include <string>

#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/LayerFilter.h"
#include "engine/LayerStack.h"

namespace inkwave {
namespace testing_layers {

// Writes `mark` into the first byte of the working image; answers `result`.
template <class Base>
class Recording : public Base {
public:
    explicit Recording(int id, int type) : Base(id) { this->m_iType = type; }
    ProcessResult process(std::shared_ptr<Image>& image, int) override {
        ++calls;
        if (!image) image = std::make_shared<Image>(2, 2, 3);
        image->m_pData[0] = mark;
        if (result == ProcessError) this->m_error = "failed";
        return result;
    }
    bool fullProcess(const ParameterMap& parameters) override {
        return !parameters.count("blend_only");
    }
    int getRequiredSteps() const override { return steps; }

    int calls = 0;
    unsigned char mark = 42;
    ProcessResult result = ProcessDone;
    int steps = 1;
};

class TestFilter : public Recording<LayerFilter> {
public:
    using Recording::Recording;
};

class TestImage : public Recording<Layer> {
public:
    using Recording::Recording;
    bool canHaveChildren() const override { return true; }
};

class TestMask : public Recording<Layer> {
public:
    using Recording::Recording;
    bool affectPreviousOnly() const override { return true; }
    bool isMask() const override { return true; }
};

// Codes by family as the catalogue groups them.
inline bool isImageCode(int type) { return (type >= 11 && type <= 15) || type == 20; }
inline bool isMaskCode(int type) { return type >= 16 && type <= 19; }

inline std::shared_ptr<Layer> makeTestLayer(int type, int id) {
    if (isImageCode(type)) return std::make_shared<TestImage>(id, type);
    if (isMaskCode(type)) return std::make_shared<TestMask>(id, type);
    return std::make_shared<TestFilter>(id, type);
}

// Installs the test layers in the stack's factory for the life of a test.
struct UseTestLayers {
    UseTestLayers() { LayerStack::setLayerFactory(&makeTestLayer); }
    ~UseTestLayers() { LayerStack::setLayerFactory(LayerStack::LayerFactory()); }
};

constexpr int kFilter = 1;
constexpr int kImage = 15;
constexpr int kMask = 16;
constexpr int kStyle = 14;
constexpr int kScene = 12;
constexpr int kUmbrafold = 20;

}  // namespace testing_layers
}  // namespace inkwave
