#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"

namespace inkwave {

// Oil-paint look: every pixel takes the mean colour of the most frequent
// intensity level in the square window around it (cut at the picture's
// edge). Of two levels with the same highest count, the one that reached it
// first in row-then-column order wins: the level whose last sample comes
// first. The window's histogram slides along the row, one column in and one
// out per pixel.
class FilterFunctorPaint : public FilterFunctor {
public:
    FilterFunctorPaint(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, int radius,
                       int intensity);

    // Hands whole rows to the per-row call (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // Level of a sample whose three bytes add up to sum.
    static int level(int sum, int intensity);

    int m_iChannels;
    int m_iRadius;
    int m_iIntensity;
    int m_counts[256];
    uint64_t m_sums[3][256];
    unsigned char m_levels[766];

private:
    void addColumn(int x, int y0, int y1, int sign);
    int bestLevel(int x0, int x1, int y0, int y1, int topLevel);
};

class LayerPaint : public LayerFilter {
public:
    explicit LayerPaint(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
