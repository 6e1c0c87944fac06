#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/DepthRange.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

struct FogOperatorLinear {
    static constexpr int kPower = 1;
    static float apply(float w) { return w; }
};
struct FogOperatorQuadratic {
    static constexpr int kPower = 2;
    static float apply(float w) { return w * w; }
};
struct FogOperatorCubic {
    static constexpr int kPower = 3;
    static float apply(float w) { return (w * w) * w; }
};

// Blends the fog colour over each pixel with a weight that grows with the
// pixel's distance from the camera, shaped by the curve Op.
template <class Op>
class FilterFunctorFog : public FilterFunctor, public FilterFunctorDepth {
public:
    FilterFunctorFog(unsigned char* pixels, int channels, const float* depth, float fNear, float fFar, float start,
                     float end, float range, float opacity, unsigned char red, unsigned char green,
                     unsigned char blue, int channelsToChange);

    // Works a whole row per call: setSize leaves only column 0 to the Filter.
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    float m_fStart;
    float m_fEnd;
    float m_fRange;
    float m_fOpacity;
    unsigned char m_colour[3];
    int m_iChannels;

private:
    ScratchBuffer<float, 0> m_weights;
};

class LayerFog : public LayerFilter {
public:
    explicit LayerFog(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    bool usesDepth() const override { return true; }
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
