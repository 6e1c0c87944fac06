#pragma once

#include <memory>
#include <vector>

#include "engine/LayerFilter.h"
#include "layers/effects/FilterFunctorChannelTables.h"

namespace inkwave {

// Red + temperature, green + tint, blue - temperature, on the first three
// bytes of every pixel.
class FilterFunctorColorTemperatureTint : public FilterFunctorChannelTables {
public:
    FilterFunctorColorTemperatureTint(unsigned char* pixels, int channels, float temperature, float tint);

    float m_fTemperature;
    float m_fTint;
};

class LayerColorTemperatureTint : public LayerFilter {
public:
    explicit LayerColorTemperatureTint(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
