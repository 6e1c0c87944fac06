#pragma once
// A disc-shaped kernel taken row by row into the frequency domain, so that a
// picture row is convolved with a row of the disc by one product per
// frequency instead of one product per tap. The kernel spectra of a (length,
// radius) pair are made once and shared by every band and every pass; the FFT
// plans hold working memory, so each thread keeps its own.

#include <memory>
#include <vector>

namespace inkwave {

class DiscSpectra {
public:
    // The spectra for rows `width` long and a disc of the given radius, with
    // the weight of a cell at squared distance d2 < radius^2 from `weight`.
    // Made on the first call for a (length, radius) pair, then shared.
    template <class Weight>
    static std::shared_ptr<const DiscSpectra> get(int width, int radius, Weight&& weight)
    {
        const int length = lengthFor(width, radius);
        if (auto kept = find(length, radius)) return kept;
        return keep(std::make_shared<const DiscSpectra>(length, radius, makeRows(radius, weight)));
    }

    // The FFT length for rows `width` long and a disc of this radius: long
    // enough that the circular convolution never wraps into the row, and a
    // product of 2, 3 and 5 (fast sizes of the transform).
    static int lengthFor(int width, int radius);

    // rows[d] holds the weights of disc row |dy| = d at dx = 0..radius.
    DiscSpectra(int length, int radius, const std::vector<std::vector<float>>& rows);

    int length() const { return m_iLength; }
    // Complex values of a real row's spectrum: length / 2 + 1.
    int bins() const { return m_iLength / 2 + 1; }
    int radius() const { return m_iRadius; }
    // The spectrum of disc row |dy| = d (d < radius), divided by the length;
    // real (the row is even in dx), each value given twice so that it lines
    // up with the interleaved real and imaginary parts of a row spectrum.
    const float* row(int d) const { return m_spectra.data() + static_cast<size_t>(d) * 2 * bins(); }

    // spectrum (2 x bins floats, interleaved) = the transform of the row
    // `values` (count <= length floats, zeros after); `work` holds length floats.
    void forward(const float* values, int count, float* spectrum, float* work) const;
    // out (length floats) = the inverse transform of `spectrum`, unscaled.
    void inverse(const float* spectrum, float* out) const;

private:
    template <class Weight>
    static std::vector<std::vector<float>> makeRows(int radius, Weight& weight)
    {
        std::vector<std::vector<float>> rows(static_cast<size_t>(radius > 0 ? radius : 0));
        for (int d = 0; d < radius; ++d)
            for (int dx = 0; dx * dx + d * d < radius * radius; ++dx) rows[static_cast<size_t>(d)].push_back(weight(dx * dx + d * d));
        return rows;
    }
    static std::shared_ptr<const DiscSpectra> find(int length, int radius);
    static std::shared_ptr<const DiscSpectra> keep(std::shared_ptr<const DiscSpectra> spectra);

    int m_iLength;
    int m_iRadius;
    std::vector<float> m_spectra;  // radius rows of 2 x bins floats
};

}  // namespace inkwave
