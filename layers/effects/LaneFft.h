#pragma once
// Complex FFTs of 16 sequences at once. Element n of sequence ("lane") b sits
// at re[n * kLanes + b] and im[n * kLanes + b], so every butterfly works on
// whole vectors of 16 floats and the transforms of many rows or columns of a
// picture run side by side without a transpose inside the transform. Each
// lane's result depends only on that lane's input.

#include <cstddef>
#include <vector>

namespace inkwave {

class LaneFft {
public:
    static constexpr int kLanes = 16;

    // length: a product of 2, 3 and 5 (see smoothAtLeast).
    explicit LaneFft(int length);

    int length() const { return m_iLength; }
    // Floats of one part (re or im) of the lanes: length x kLanes.
    size_t partFloats() const { return static_cast<size_t>(m_iLength) * kLanes; }

    // Transforms the lanes in place; work holds 2 x partFloats() floats.
    // Unscaled both ways: forward then inverse multiplies by the length.
    void forward(float* re, float* im, float* work) const { run(re, im, work, -1.0f); }
    void inverse(float* re, float* im, float* work) const { run(re, im, work, 1.0f); }

    // Real sequences of twice the length, value 2n in re and 2n + 1 in im of
    // element n. forwardReal transforms them in place and writes frequencies
    // 0 .. length (length + 1 elements) to outRe / outIm, doubled.
    // inverseReal takes such frequencies (scaled alike) and leaves the values
    // in re / im as forwardReal takes them, times 2 x 2 x length. outRe /
    // outIm and inRe / inIm must not overlap re, im or work.
    void forwardReal(float* re, float* im, float* work, float* outRe, float* outIm) const;
    void inverseReal(const float* inRe, const float* inIm, float* re, float* im, float* work) const;

    // The smallest product of 2, 3 and 5 that is at least n (and at least 1).
    static int smoothAtLeast(int n);

    // dst[a * dstStride + c] = src[c * srcStride + a] for a, c < kLanes: a
    // square of lanes turned over, between rows of lanes and rows of a picture.
    static void transposeSquare(const float* src, size_t srcStride, float* dst, size_t dstStride);

private:
    struct Stage {
        int radix;
        int n;       // length of the sub-transforms this stage splits
        int stride;  // sub-transforms side by side
        size_t twiddles;  // first entry of this stage in m_cos / m_sin
    };
    void run(float* re, float* im, float* work, float sign) const;

    int m_iLength;
    std::vector<Stage> m_stages;
    // Per stage, entry (k - 1) x (n / radix) + p: cos and sin of 2 pi k p / n.
    std::vector<float> m_cos;
    std::vector<float> m_sin;
    // cos and sin of pi k / length, k = 0 .. length: the real halves' twiddles.
    std::vector<float> m_realCos;
    std::vector<float> m_realSin;
};

}  // namespace inkwave
