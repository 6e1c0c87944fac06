#pragma once

#include <memory>
#include <vector>

#include "layers/masks/LayerMask.h"

namespace inkwave {

class LayerMaskImage : public LayerMask {
public:
    explicit LayerMaskImage(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
