#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/LayerFilter.h"
#include "layers/effects/DiscPlane.h"
#include "layers/effects/DiscSpectra.h"
#include "layers/effects/RowRing.h"
#include "layers/effects/ScratchBuffer.h"

namespace inkwave {

// Adds to every pixel the square of the distance-weighted mean of its
// neighbours within a disc (in the 0..1 range), times the brightness. The
// neighbours' sums run row by row of the disc over zero-padded rows, or, for
// a large disc, through a sum of a few separable kernels (the leading terms
// of the disc's eigen-decomposition) that gives the same bytes at a fraction
// of the work, or, where that is cheaper still, through the rows' spectra
// (each picture row transformed once, times the spectrum of every disc row,
// summed per output row in row order, transformed back), or, for a large disc
// on the whole picture, through the picture's two-dimensional spectrum
// (runPlane: a cost that does not grow with the disc). The weight sum of a
// disc cut by the picture's edge comes from a summed-area table of the
// disc's weights.
class FilterFunctorBloom : public FilterFunctor {
public:
    FilterFunctorBloom(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels, int radius,
                       float brightness, float gain);

    // Builds the per-image tables and hands whole rows to the per-row call
    // (only column 0 is left to the Filter).
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    // Weight of a neighbour at squared distance d2 (< radius^2).
    static float falloff(int d2, int radius);

    int m_iChannels;
    int m_iRadius;
    int m_iRadius2;
    float m_fBrightness;
    float m_fGain;
    // Shared by the band copies, read only during the pass.
    std::shared_ptr<const std::vector<float>> m_weights;  // by squared distance
    std::shared_ptr<const std::vector<int>> m_chords;      // half width of the disc row at |dy|, -1 when empty
    std::shared_ptr<const std::vector<double>> m_table;    // summed-area table of the disc's weights

    // The disc as sum over k of factor[k] x profile_k(dy) x profile_k(dx);
    // the profiles are even, so each holds the values for |d| = 0..radius.
    struct Separable {
        int terms = 0;
        std::vector<float> factors;
        std::vector<float> profiles;  // terms x (radius + 1)
    };
    std::shared_ptr<const Separable> m_separable;  // empty: the disc row by row

    // The leading terms of the disc, enough for a relative error under 1e-6;
    // empty when that many terms cost more than the disc itself.
    static std::shared_ptr<const Separable> separate(int radius, const std::vector<int>& chords);

    // How the disc's sums are made; setSize picks the cheapest of the row
    // methods unless a method is forced (benchmarks and tests compare them).
    // Plane works on the whole picture at once: runPlane, not the Filter,
    // runs it (a Filter pass of a functor forced to Plane sums row by row).
    enum class Method { Cheapest, Rows, Separable, Spectra, Plane };
    Method m_forced = Method::Cheapest;
    Method m_method = Method::Rows;
    std::shared_ptr<const DiscSpectra> m_spectra;  // for Method::Spectra
    std::shared_ptr<const DiscPlane> m_plane;      // for Method::Plane

    // Whether the whole picture's spectrum costs less than the cheapest row
    // method (without the separable kernels, which never win where it does).
    static bool planeIsCheaper(int width, int height, int radius);
    // The whole pass through the plane, after setSize with Method::Plane
    // forced; the destination may be the source itself.
    void runPlane(int threads);

private:
    double discWeight(int x0, int x1, int y0, int y1) const;
    void sumSeparable(int y, float* sums, const float* const* pairRows);
    // The disc's sums of row y, the pixel itself included.
    const float* sumDisc(int y);
    // The same from the block of rows made through the spectra.
    const float* sumSpectra(int y);
    void makeSpectraBlock(int first, int count);
    // Colours first .. first + colours - 1 of output row y from the sums
    // (those of colour first + i at sums[x * stride + i]) and the disc's
    // weight inside the picture.
    void finishRow(int y, const float* sums, int stride, int first, int colours);
    // Multiply-adds per output row and colour of the row methods.
    static double rowsCost(int width, int radius, const std::vector<int>& chords);
    static double spectraCost(int width, int radius);
    static std::vector<int> chordsOf(int radius);
    // DiscPlane's row sink: finishes one colour of one row.
    static void finishPlaneRow(void* context, int colour, int y, const float* sums);

    // Output rows made together through the spectra: each row's spectrum is
    // read once per block instead of once per output row.
    static constexpr int kBlockRows = 8;
    // Costs in the direct sums' vectorised multiply-adds, from the measured
    // crossover (bench_effects BloomMethod/*): a transform per value and
    // halving (scalar), and a product of a row spectrum (read from memory,
    // not from the first-level cache).
    static constexpr double kTransformCost = 20.0;
    static constexpr double kSpectrumProductCost = 4.0;
    // The plane's transforms: per value and halving, in the same units
    // (vectorised across 16 rows or columns at once).
    static constexpr double kPlaneCost = 20.0;

    // Pixels near a row's ends whose weight sums are made at once.
    static constexpr int kMaxEdge = 256;

    RowRing m_ring;  // rows as floats, padded with zeros
    ScratchBuffer<float, 2> m_sums;
    ScratchBuffer<float, 3> m_pairs;
    ScratchBuffer<float, 4> m_columns;
    std::vector<const float*> m_pairRows;
    int m_iBlockFirst = -1;  // first row of the block in m_sums (spectra)
    int m_iBlockRows = 0;
};

class LayerBloom : public LayerFilter {
public:
    explicit LayerBloom(int id);

    ProcessResult process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
