#pragma once
// A disc-shaped kernel taken into the frequency domain over the whole picture:
// each colour is transformed along its rows, then along its columns, times the
// kernel's spectrum, and back. The work depends on the picture's size, not on
// the disc's, so a large disc costs what a small one does. The kernel's
// spectrum of a (width, height, radius) triple is made once and shared; the
// transforms run on the row-band workers, in fixed groups of rows and of
// frequencies, so the result is the same for any number of threads.

#include <algorithm>
#include <memory>
#include <vector>

#include "layers/effects/LaneFft.h"

namespace inkwave {

class DiscPlane {
public:
    // The spectrum for a width x height picture and a disc of the given radius
    // (> 1), with the weight of a cell at squared distance d2 < radius^2 from
    // `weight`. Made on the first call for a triple, then shared.
    template <class Weight>
    static std::shared_ptr<const DiscPlane> get(int width, int height, int radius, Weight&& weight)
    {
        if (auto kept = find(width, height, radius)) return kept;
        return keep(std::make_shared<const DiscPlane>(width, height, radius, makeRows(width, height, radius, weight)));
    }

    // rows[d] holds the weights of disc row |dy| = d at dx = 0, 1, ...
    DiscPlane(int width, int height, int radius, const std::vector<std::vector<float>>& rows);

    // Called on a worker with the disc's weighted sums (the centre included)
    // of one colour along one picture row: width floats.
    using RowSink = void (*)(void* context, int colour, int y, const float* sums);

    // Convolves colours 0 .. colours - 1 of the picture (channels bytes a
    // pixel, rows of width pixels) with the disc on `threads` workers and
    // hands every output row to `sink`. A colour's rows go to the sink only
    // after every row of it has been read, so the sink may write that colour
    // of the same picture.
    void convolve(const unsigned char* pixels, int channels, int colours, int threads, RowSink sink,
                  void* context) const;

    // Transform lengths: long enough that the circular convolution never
    // wraps into the picture; the row length is even, half of it and the
    // column length products of 2, 3 and 5.
    static int rowLengthFor(int width, int radius);
    static int columnLengthFor(int height, int radius);

    int width() const { return m_iWidth; }
    int height() const { return m_iHeight; }
    int radius() const { return m_iRadius; }

private:
    template <class Weight>
    static std::vector<std::vector<float>> makeRows(int width, int height, int radius, Weight& weight)
    {
        // Offsets beyond the picture's size join no two of its pixels.
        const int dyMax = std::min(radius - 1, height - 1), dxMax = std::min(radius - 1, width - 1);
        std::vector<std::vector<float>> rows(static_cast<size_t>(dyMax + 1));
        for (int d = 0; d <= dyMax; ++d)
            for (int dx = 0; dx <= dxMax && dx * dx + d * d < radius * radius; ++dx)
                rows[static_cast<size_t>(d)].push_back(weight(dx * dx + d * d));
        return rows;
    }
    static std::shared_ptr<const DiscPlane> find(int width, int height, int radius);
    static std::shared_ptr<const DiscPlane> keep(std::shared_ptr<const DiscPlane> plane);

    // Floats of one part of the lanes: room for either transform.
    size_t lanePart() const;
    // Scratch of one task (per thread), and its parts.
    size_t scratchFloats() const;
    struct Scratch {
        float* re;
        float* im;
        float* work;  // two parts
        float* spectrumRe;
        float* spectrumIm;
        float* evens;  // 16 rows of the even values, m_iHalfLanes apart
        float* odds;
        float* line;  // one picture row
    };
    Scratch split(float* scratch) const;
    // Spectra of the rows first .. first + 15 (those below `rows`) into
    // `plane`, whose rows are padded to whole groups of 16; fill(y, line)
    // writes row y's values (2 x half of them, zeros after the picture's).
    template <class Fill>
    void forwardRows(int first, int rows, float* plane, Fill&& fill, float* scratch) const;
    // One strip of frequencies along the columns, times the kernel, and back.
    void columns(int strip, float* plane, float* scratch) const;
    // Rows first .. first + 15 back from the plane, into the scratch's
    // evens and odds.
    void inverseRows(int first, const float* plane, float* scratch) const;

    int m_iWidth;
    int m_iHeight;
    int m_iRadius;
    int m_iHalf;           // half the row length: the complex transform along rows
    int m_iHalfLanes;      // m_iHalf rounded up to whole lanes
    int m_iBins;           // m_iHalf + 1 frequencies of a real row
    int m_iStride;         // m_iBins rounded up to whole lanes: one part of a spectrum row
    int m_iColumnLength;
    LaneFft m_rows;
    LaneFft m_columns;
    // Column length x m_iStride: the kernel's spectrum (real: the disc is
    // even both ways), with every scale of the transforms folded in.
    std::unique_ptr<float[]> m_kernel;
};

}  // namespace inkwave
