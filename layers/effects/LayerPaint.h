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
// out per pixel. While a whole window's channel sums fit 21 bits, each band
// keeps one histogram per column, moved down a row at a time, and the
// window adds one column's histogram and takes away another: the cost of a
// pixel no longer grows with the radius.
//
// levels: the level of every source pixel (width x height, see
// FilterFunctorPaintLevels); looked at by every window over the pixel, each
// is worked out once.
class FilterFunctorPaint : public FilterFunctor {
public:
    FilterFunctorPaint(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, int radius,
                       int intensity, const unsigned char* levels);

    // Hands whole rows to the per-row call (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // Level of a sample whose three bytes add up to sum.
    static int level(int sum, int intensity);
    // field / n for a packed channel sum over its count (n < 2^14), by multiply.
    static uint64_t reciprocal(int n);
    static int quotient(uint32_t field, int n);

    int m_iChannels;
    int m_iRadius;
    int m_iIntensity;
    int m_counts[256];
    uint64_t m_sums[3][256];
    unsigned char m_levels[766];
    const unsigned char* m_pLevels;
    bool m_bVectorised = true;  // false: the plain path, for comparing the two

private:
    void row(int y);
    void slide(int out, int in, int y0, int y1);
    int bestLevel(int x0, int x1, int y0, int y1, int topLevel);
    void columnRow(int y);
    void addRowToColumns(int y, bool remove);
    void moveColumnsDown(int out, int in);
    int packedSamples() const;

    // Per-column histograms of rows m_iTop..m_iBottom, left by row m_iRow;
    // the channel sums are three 21-bit fields of one word.
    int m_iStride = 0;  // counts a column, the levels rounded up for whole vectors
    int m_iRow = -2;
    int m_iTop = 0, m_iBottom = -1;
    std::vector<int16_t> m_columnCounts;
    std::vector<uint64_t> m_columnSums;
    std::vector<uint64_t> m_reciprocals;  // by count, 0 .. the fullest window
};

// The level of every pixel of a picture, one byte each.
class FilterFunctorPaintLevels : public FilterFunctor {
public:
    FilterFunctorPaintLevels(const unsigned char* src, int srcChannels, unsigned char* levels,
                             const unsigned char* table)
        : FilterFunctor(const_cast<unsigned char*>(src), srcChannels, levels, 1), m_pTable(table)
    {
    }
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    const unsigned char* m_pTable;
};

class LayerPaint : public LayerFilter {
public:
    explicit LayerPaint(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;

    bool m_bVectorised = true;  // false: the window search without AVX-512

private:
    std::vector<unsigned char> m_levelPlane;  // kept between runs: the size seldom changes
};

}  // namespace inkwave
