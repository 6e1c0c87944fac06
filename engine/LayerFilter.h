#pragma once

#include <vector>

#include "engine/Layer.h"

namespace inkwave {

// Base of the adjustment layers. With "affect_previous_only" on, the stack
// hangs the filter under the image layer before it, which runs it on its own
// picture before blending.
class LayerFilter : public Layer {
public:
    explicit LayerFilter(int id);

    std::vector<ParameterMap>& getParameterDescriptors() override;
    bool affectPreviousOnly() const override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
