#pragma once

#include <memory>
#include <vector>

#include "engine/LayerFilter.h"
#include "layers/effects/FilterFunctorChannelTables.h"

namespace inkwave {

// out = byte ^ gamma x exposure on each colour channel, the power taken of the
// raw byte value 0..255.
class FilterFunctorGammaExposure : public FilterFunctorChannelTables {
public:
    FilterFunctorGammaExposure(unsigned char* pixels, int channels, float gamma, float exposure);

    static unsigned char apply(unsigned char v, float gamma, float exposure);

    float m_fGamma;
    float m_fExposure;
};

class LayerGammaExposure : public LayerFilter {
public:
    explicit LayerGammaExposure(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    // The pass over `image` with the layer's gamma and exposure.
    FilterFunctorGammaExposure functorFor(Image& image) const;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
