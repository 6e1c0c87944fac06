/*
 * Declares the linear mask layer, with its pass and its own cached parameter list.
 */
#pragma once

#include <memory>
#include <vector>

#include "layers/masks/LayerMask.h"

namespace inkwave {

class LayerMaskLinear : public LayerMask {
public:
    explicit LayerMaskLinear(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
