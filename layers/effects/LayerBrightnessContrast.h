#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/FilterFunctorChannelTables.h"

namespace inkwave {

// Reducer: the mean of every channel (alpha included) over the whole image.
// Sums are whole numbers, so the mean does not depend on how the rows were
// cut into bands.
class FilterFunctorGetAverage : public FilterFunctor {
public:
    FilterFunctorGetAverage(unsigned char* pixels, int channels);

    // Works a whole row per call: setSize leaves only column 0 to the Filter.
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);
    void combine(const FilterFunctor& other, int band) override;

    // The mean of channel c as a byte: the truncated mean of its bytes.
    unsigned char meanByte(int c) const;

    std::vector<uint64_t> m_sums;      // this copy's byte sums per channel
    std::vector<uint64_t> m_totals;    // the merged sums, prototype only
    std::vector<double> m_averages;    // merged means of byte / 255, prototype only
};

// out = (v - m) x contrast + m + brightness per colour channel, m being the
// channel's byte mean.
class FilterFunctorBrightnessContrast : public FilterFunctorChannelTables {
public:
    FilterFunctorBrightnessContrast(unsigned char* pixels, int channels, const std::vector<unsigned char>& means,
                                    float brightness, float contrast);

    static unsigned char apply(unsigned char v, unsigned char mean, float brightness, float contrast);

    std::vector<unsigned char> m_means;
    float m_fBrightness;
    float m_fContrast;
};

class LayerBrightnessContrast : public LayerFilter {
public:
    explicit LayerBrightnessContrast(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    // The pass over `image` with the layer's settings and the image's
    // channel means (read here, in a pass of their own); null on failure.
    std::unique_ptr<FilterFunctorBrightnessContrast> functorFor(Image& image) const;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
