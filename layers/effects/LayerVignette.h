#pragma once

#include <memory>
#include <vector>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

// Darkens towards the edges: each colour byte times cos(d / radius x p)^4, d
// being the distance from the image centre and radius r half diagonals.
class FilterFunctorVignette : public FilterFunctor {
public:
    FilterFunctorVignette(unsigned char* pixels, int channels, float r, float p);

    // Sets the centre and the radius in pixels, fills the table of factors,
    // and hands whole rows to the per-row call (only column 0 is left to the
    // Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // The factor of the pixel at (x, y).
    float factor(int x, int y) const;

    int m_iChannels;
    float m_fR;
    float m_fRadius;
    float m_fP;
    float m_fCenterX;
    float m_fCenterY;
    // Columns x and w - x, and rows y and h - y, lie at the same distance
    // from the centre: the factors of one quarter of the picture (plus row
    // and column 0) serve the whole of it.
    int m_iTableWidth = 0;
    std::shared_ptr<const std::vector<int>> m_columns;  // table column of each image column
    std::shared_ptr<const std::vector<float>> m_table;

    // Table index of a row or column: 0 for 0, then the upper half.
    static int tableIndex(int i, int size);

private:
    ScratchBuffer<float, 0> m_rowFactors;
};

class LayerVignette : public LayerFilter {
public:
    explicit LayerVignette(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
