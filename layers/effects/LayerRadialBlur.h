#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"

namespace inkwave {

// Zoom-burst streaks: each pixel becomes the mean of bilinear samples along
// the line from the centre through it, outward, over a length that grows with
// its elliptic distance beyond the start radius.
class FilterFunctorRadialBlur : public FilterFunctor {
public:
    FilterFunctorRadialBlur(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, float size,
                            float centerX, float centerY, float startRadius, float aspectRatio, int steps);

    // Turns the relative settings into pixels and hands whole rows to the
    // per-row call (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    int m_iChannels;
    float m_fSize;
    float m_fStartRadius;
    float m_fAspectRatio;
    int m_iSteps;
    float m_fCenterX;
    float m_fCenterY;
    // Eight pixels at a time where the processor has AVX2 (same bytes);
    // false keeps every pixel on the scalar loop (tests compare the two).
    bool m_bVectorised = true;
};

class LayerRadialBlur : public LayerFilter {
public:
    explicit LayerRadialBlur(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
