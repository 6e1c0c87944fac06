/*
 * Declares the depth mask layer. It reports that it uses depth and keeps its own cached parameter
 * list.
 */
#pragma once

#include <memory>
#include <vector>

#include "layers/masks/LayerMask.h"

namespace inkwave {

class LayerMaskDepth : public LayerMask {
public:
    explicit LayerMaskDepth(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    bool usesDepth() const override { return true; }
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
