/*
 * Converts packed 8-bit RGB into separate Y, U and V planes using integer arithmetic. Each channel
 * indexes a table of precomputed products, and the sums are floored by 256 and then offset. Every
 * pixel gets a Y sample; U and V are written only at even rows and even columns.
 */
#include "foundation/YuvConversion.h"

#include <cstddef>

namespace nk {
namespace image {

namespace {

constexpr std::array<int, 256> makeLookup(int k) {
    std::array<int, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = k * v;
    return table;
}

// Floor division by 256, also for negative sums.
constexpr int shift8(int sum) {
    // Plain integer division rounds toward zero, which would lift negative chroma sums by one:
    // shift8(-257) is -2 here, where -257 / 256 is -1.
    return sum >= 0 ? sum / 256 : -((-sum + 255) / 256);
}

}  // namespace

const std::array<int, 256> lookup66 = makeLookup(66);
const std::array<int, 256> lookup129 = makeLookup(129);
const std::array<int, 256> lookup25 = makeLookup(25);
const std::array<int, 256> lookup112 = makeLookup(112);
const std::array<int, 256> lookup_m_38 = makeLookup(-38);
const std::array<int, 256> lookup_m_74 = makeLookup(-74);
const std::array<int, 256> lookup_m_94 = makeLookup(-94);
const std::array<int, 256> lookup_m_18 = makeLookup(-18);

void RGB24ToYuv420p(unsigned char* y, int yStride, unsigned char* u, int uStride, unsigned char* v, int vStride,
                    const unsigned char* rgb, const int& width, const int& height) {
    for (int i = 0; i < height; ++i) {
        const unsigned char* src = rgb + static_cast<size_t>(i) * width * 3;
        unsigned char* yRow = y + static_cast<ptrdiff_t>(i) * yStride;
        const bool chromaRow = (i & 1) == 0;
        // Rows 2k and 2k+1 both map to chroma row k, but only the even row writes it.
        unsigned char* uRow = u + static_cast<ptrdiff_t>(i / 2) * uStride;
        unsigned char* vRow = v + static_cast<ptrdiff_t>(i / 2) * vStride;
        for (int j = 0; j < width; ++j, src += 3) {
            const int r = src[0], g = src[1], b = src[2];
            // White (255, 255, 255) gives 220 * 255 = 56100; shift8 makes that 219, and adding 16
            // gives 235.
            yRow[j] = static_cast<unsigned char>(shift8(lookup66[r] + lookup129[g] + lookup25[b]) + 16);
            if (chromaRow && (j & 1) == 0) {
                uRow[j / 2] = static_cast<unsigned char>(shift8(lookup_m_38[r] + lookup_m_74[g] + lookup112[b]) + 128);
                vRow[j / 2] = static_cast<unsigned char>(shift8(lookup112[r] + lookup_m_94[g] + lookup_m_18[b]) + 128);
            }
        }
    }
}

}  // namespace image
}  // namespace nk
