/*
 * Declares the layer that blends the host view at a chosen scene; it takes two steps per run.
 */
#pragma once

#include <memory>
#include <vector>

#include "layers/images/LayerImage.h"

namespace inkwave {

class LayerImageScene : public LayerImage {
public:
    explicit LayerImageScene(int id);
    ~LayerImageScene();

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    // Always 2.
    int getRequiredSteps() const override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
