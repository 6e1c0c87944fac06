#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/RowRing.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

// Square Gaussian kernels: side length and side x side weights, row by row.
class FilterFunctorGaussianBlurBase {
public:
    // Weights exp(-((j - c)^2 + (i - c)^2) / (2 sigma^2)) / (2 pi sigma^2),
    // normalised to sum 1; nothing but the size for a side of 0 or less.
    static void calculateKernel(int size, double sigma, std::pair<int, std::vector<float>>& kernel);

    std::vector<std::pair<int, std::vector<float>>> m_kernels;
};

// Two-dimensional Gaussian blur of a copy into the image. Samples outside the
// picture take the value of the pixel being computed. The kernel is the
// product of two one-dimensional ones, so it runs as a row pass and a column
// pass; the border rule then adds the pixel's own value times the weight of
// the kernel cells that fall outside the picture.
class FilterFunctorGaussianBlur : public FilterFunctor, public FilterFunctorGaussianBlurBase {
public:
    // size: the kernel side in pixels (an even size grows by one); weight: sigma.
    FilterFunctorGaussianBlur(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, int size,
                              float weight);

    // Builds the one-dimensional weights for the image and hands whole rows
    // to the per-row call (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // Whether the pass would leave the picture as it is (no kernel, or a
    // kernel of one cell).
    bool isIdentity() const;
    // Each band filters the reach's rows above and below it along x again.
    int bandOverlapRows() const { return 2 * m_iReach; }

    int m_iChannels;
    int m_iSide;
    float m_fWeight;
    int m_iReach;                    // weights used on each side of the centre
    std::vector<float> m_taps;       // 2 x reach + 1 weights, summing to 1 over the whole side
    std::vector<float> m_columnSums; // per colour value of a row: the weight of its column's taps inside the picture

private:
    void filterRow(int row, float* out);

    RowRing m_ring;  // rows filtered along x
    ScratchBuffer<float, 2> m_padded;
    ScratchBuffer<float, 3> m_sums;
};

class LayerBlur : public LayerFilter {
public:
    explicit LayerBlur(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
