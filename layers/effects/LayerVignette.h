#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

// The factor tables of the last picture size and setting a layer used, so
// that passes at an unchanged size and setting skip the cosines.
struct VignetteFactorCache {
    std::mutex mutex;
    int width = 0;
    int height = 0;
    float r = 0.0f;
    float p = 0.0f;
    int tableWidth = 0;
    std::shared_ptr<const std::vector<int>> columns;
    std::shared_ptr<const std::vector<float>> table;
};

// Darkens towards the edges: each colour byte times cos(d / radius x p)^4, d
// being the distance from the image centre and radius r half diagonals.
class FilterFunctorVignette : public FilterFunctor {
public:
    // cache, when given, supplies the tables of an earlier pass with the same
    // size and setting, and keeps the ones this pass fills.
    FilterFunctorVignette(unsigned char* pixels, int channels, float r, float p,
                          std::shared_ptr<VignetteFactorCache> cache = nullptr);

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
    std::shared_ptr<VignetteFactorCache> m_cache;
};

class LayerVignette : public LayerFilter {
public:
    explicit LayerVignette(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;

private:
    std::shared_ptr<VignetteFactorCache> m_factorCache = std::make_shared<VignetteFactorCache>();
};

}  // namespace inkwave
