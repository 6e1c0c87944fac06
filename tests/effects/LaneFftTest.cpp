// The lane transforms against the defining sum, for lengths made of each
// radix and of mixes, every lane different; and back again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layers/effects/LaneFft.h"

using namespace inkwave;

namespace {

// Every buffer interleaves the lanes: element j of lane b sits at `j * L + b`.
constexpr int L = LaneFft::kLanes;

// A fixed-seed congruential generator fills n×L floats. Each float is a whole number from -256 to
// 255, so float holds it exactly.
std::vector<float> values(int n, unsigned seed)
{
    std::vector<float> v(static_cast<size_t>(n) * L);
    for (float& x : v) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<float>((seed >> 16) % 512) - 256.0f;
    }
    return v;
}

}  // namespace

// Forward uses sign -1 and inverse +1 in the exponent. Neither scales its output, which is why the
// plain sum is the reference.
TEST(LaneFft, MatchesTheDefiningSumInEveryLane)
{
    for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 25, 30, 32, 45, 60, 64, 96, 125, 240, 1000}) {
        const LaneFft fft(n);
        const std::vector<float> re0 = values(n, 7u + n), im0 = values(n, 11u + n);
        for (float sign : {-1.0f, 1.0f}) {
            // The work buffer holds two parts, as the transforms ask.
            std::vector<float> re = re0, im = im0, work(2 * fft.partFloats());
            if (sign < 0)
                fft.forward(re.data(), im.data(), work.data());
            else
                fft.inverse(re.data(), im.data(), work.data());
            double worst = 0.0;
            for (int b = 0; b < L; ++b)
                for (int k = 0; k < n; ++k) {
                    double sr = 0.0, si = 0.0;
                    for (int j = 0; j < n; ++j) {
                        // Reducing `j * k` modulo n keeps the angle below 2π, so the cosine and
                        // sine stay accurate for n = 1000.
                        const double a = sign * 2.0 * 3.14159265358979323846 * (static_cast<long long>(j) * k % n) / n;
                        const double xr = re0[static_cast<size_t>(j) * L + b], xi = im0[static_cast<size_t>(j) * L + b];
                        sr += xr * std::cos(a) - xi * std::sin(a);
                        si += xr * std::sin(a) + xi * std::cos(a);
                    }
                    worst = std::max(worst, std::fabs(sr - re[static_cast<size_t>(k) * L + b]));
                    worst = std::max(worst, std::fabs(si - im[static_cast<size_t>(k) * L + b]));
                }
            // Inputs up to 256: sums up to 256 n; float keeps about 1e-6 of them.
            EXPECT_LT(worst, 2e-6 * 256.0 * n * std::log2(n + 1.0) + 1e-4) << "n " << n << " sign " << sign;
        }
        // Forward then inverse multiplies every value by n, so each is divided by n before
        // comparing.
        std::vector<float> re = re0, im = im0, work(2 * fft.partFloats());
        fft.forward(re.data(), im.data(), work.data());
        fft.inverse(re.data(), im.data(), work.data());
        for (size_t i = 0; i < re.size(); ++i) {
            ASSERT_NEAR(re[i] / n, re0[i], 1e-3) << n;
            ASSERT_NEAR(im[i] / n, im0[i], 1e-3) << n;
        }
    }
}

// Each expected value is the smallest number at least n with no prime factor above 5. For example,
// 13 gives 15 and 2390 gives 2400. Seven has no such factors, so building a transform of length 7
// throws.
TEST(LaneFft, SmoothLengths)
{
    const struct {
        int n, smooth;
    } cases[] = {{0, 1}, {1, 1}, {7, 8}, {11, 12}, {13, 15}, {17, 18}, {2035, 2048}, {2390, 2400}, {1195, 1200}};
    for (const auto& c : cases) EXPECT_EQ(LaneFft::smoothAtLeast(c.n), c.smooth) << c.n;
    EXPECT_THROW(LaneFft(7), std::invalid_argument);
}

// Only the first 16 columns of each destination row may change; the -1 fill marks the columns past
// them.
TEST(LaneFft, TransposedSquares)
{
    // Strides wider than the square, as between lanes and picture rows.
    for (size_t srcStride : {16, 23, 80})
        for (size_t dstStride : {16, 19, 64}) {
            std::vector<float> src(16 * srcStride), dst(16 * dstStride, -1.0f);
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i);
            LaneFft::transposeSquare(src.data(), srcStride, dst.data(), dstStride);
            for (size_t a = 0; a < 16; ++a)
                for (size_t c = 0; c < dstStride; ++c)
                    EXPECT_EQ(dst[a * dstStride + c], c < 16 ? src[c * srcStride + a] : -1.0f) << a << " " << c;
        }
}

// Lane b's even and odd arrays interleave into one real sequence of length 2n. `forwardReal`
// returns n + 1 bins, which the test expects to be twice the defining sum. Only every fifth lane
// is checked.
TEST(LaneFft, RealSequencesThroughHalves)
{
    // A real sequence of 2n values, there and back, and its spectrum against
    // the defining sum.
    for (int n : {1, 2, 6, 15, 64}) {
        const LaneFft fft(n);
        const std::vector<float> even = values(n, 3u + n), odd = values(n, 5u + n);
        std::vector<float> re = even, im = odd, work(2 * fft.partFloats());
        std::vector<float> outRe((n + 1) * L), outIm((n + 1) * L);
        fft.forwardReal(re.data(), im.data(), work.data(), outRe.data(), outIm.data());
        for (int b = 0; b < L; b += 5)
            for (int k = 0; k <= n; ++k) {
                double sr = 0.0, si = 0.0;
                for (int x = 0; x < 2 * n; ++x) {
                    const double v = (x % 2 ? odd : even)[static_cast<size_t>(x / 2) * L + b];
                    // −π·x·k/n equals −2π·x·k/(2n), the angle for a length of 2n.
                    const double a = -3.14159265358979323846 * x * k / n;
                    sr += v * std::cos(a);
                    si += v * std::sin(a);
                }
                EXPECT_NEAR(outRe[static_cast<size_t>(k) * L + b], 2 * sr, 1e-3 * n) << n << " " << k;
                EXPECT_NEAR(outIm[static_cast<size_t>(k) * L + b], 2 * si, 1e-3 * n) << n << " " << k;
            }
        // The round trip scales every value by 4n, as the division below assumes.
        fft.inverseReal(outRe.data(), outIm.data(), re.data(), im.data(), work.data());
        for (size_t i = 0; i < re.size(); ++i) {
            ASSERT_NEAR(re[i] / (4 * n), even[i], 1e-3) << n;
            ASSERT_NEAR(im[i] / (4 * n), odd[i], 1e-3) << n;
        }
    }
}
