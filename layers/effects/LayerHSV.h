#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"

namespace inkwave {

// Shifts hue, saturation and value in an 8-bit HSV model (hue in 0..255, six
// sectors of 43 steps), in place, on the first three bytes of every pixel.
class FilterFunctorHSV : public FilterFunctor {
public:
    FilterFunctorHSV(unsigned char* pixels, int channels, int h, int s, int v);

    // Works a whole row per call: setSize leaves only column 0 to the Filter.
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    int m_iChannels;
    int m_iH;
    int m_iS;
    int m_iV;
};

class LayerHSV : public LayerFilter {
public:
    explicit LayerHSV(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    // The pass over `image` with the layer's shifts.
    FilterFunctorHSV functorFor(Image& image) const;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
