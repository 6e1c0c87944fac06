#pragma once

#include <memory>
#include <vector>

#include "layers/images/LayerImage.h"

namespace inkwave {

class LayerImageSceneTransition : public LayerImage {
public:
    explicit LayerImageSceneTransition(int id);
    ~LayerImageSceneTransition();

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    int getRequiredSteps() const override;

    // The views laid over a copy of the working image so far (from step 1).
    std::shared_ptr<Image> m_accumulated;
    // Style mix "blend": the current frame in the first scene's style.
    std::shared_ptr<Image> m_styleMix;

private:
    // Index in the model's style list of the style of the given scene's page
    // (1-based), -1 when the page has none or it is not in the list.
    static int styleIndexOfScene(int scene);
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
