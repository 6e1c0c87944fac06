#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/DepthRange.h"
#include "layers/effects/RowRing.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

// Focus and strength of the blur: a pixel's defocus grows with its distance
// from the focus, from 0 (sharp) to 1 (the strongest blur).
class FilterFunctorDOFBase : public FilterFunctorDepth {
public:
    FilterFunctorDOFBase(const float* depth, float fNear, float fFar, float focus, float power);

    // min(|z(d) - focus| x power x 0.001, 1); 1 when that is not a number.
    float defocus(float d) const;

    float m_fFocus;
    float m_fPower;
};

// Gaussian depth of field: a pixel with defocus D uses the Gaussian (sigma 7)
// of half-width k = trunc(7.01 D) (sharp below k = 1), and every neighbour's
// weight is scaled by the neighbour's own defocus, so sharp things do not
// bleed into blurred ones. The kernels share one sigma, so the row sums of
// half-width k grow from those of k - 1 by two taps; a ring of such row sums
// per band feeds the column sums of each pixel's own k.
class FilterFunctorDOFGaussian : public FilterFunctor, public FilterFunctorDOFBase {
public:
    static constexpr int kLevels = 7;

    FilterFunctorDOFGaussian(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels,
                             const float* depth, float fNear, float fFar, float focus, float power);

    // Hands whole rows to the per-row call (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // The kernel half-width of a defocus: 0 (sharp) to 7.
    static int halfWidth(float defocus);

    int m_iChannels;
    float m_taps[kLevels + 1];  // exp(-d^2 / 98) for d = 0..7

private:
    void rowSums(int row, float* out);

    RowRing m_ring;  // row sums of every half-width
    ScratchBuffer<float, 2> m_line;
};

// One level of the box pyramid: every pixel the mean of a 2 x 2 block of the level below.
class FilterFunctorBox : public FilterFunctor {
public:
    FilterFunctorBox(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, int sourceWidth,
                     int sourceHeight);
    void operator()(int x, int y, int index);

    int m_iSourceWidth;
    int m_iSourceHeight;
    int m_iChannels;
};

// Box depth of field: blends the two pyramid levels around each pixel's defocus.
class FilterFunctorDOF : public FilterFunctor, public FilterFunctorDOFBase {
public:
    FilterFunctorDOF(unsigned char* pixels, int channels, const float* depth, float fNear, float fFar, float focus,
                     float power);

    // Builds the pyramid (no level for a picture under 9 pixels wide or high).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);
    // One bilinear sample of a level per colour channel.
    void compute(int x, int y, const std::shared_ptr<Image>& level, float* out) const;

    int m_iChannels;
    std::vector<std::shared_ptr<Image>> m_levels;
};

class LayerDOF : public LayerFilter {
public:
    explicit LayerDOF(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    bool usesDepth() const override { return true; }
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
