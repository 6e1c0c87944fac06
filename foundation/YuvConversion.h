#pragma once

#include <array>

namespace nk {
namespace image {

// Products k * v for v = 0..255, the BT.601 integer coefficients.
extern const std::array<int, 256> lookup66;
extern const std::array<int, 256> lookup129;
extern const std::array<int, 256> lookup25;
extern const std::array<int, 256> lookup112;
extern const std::array<int, 256> lookup_m_38;
extern const std::array<int, 256> lookup_m_74;
extern const std::array<int, 256> lookup_m_94;
extern const std::array<int, 256> lookup_m_18;

// Packed RGB (3 bytes a pixel, rows without padding) to planar YUV 4:2:0,
// BT.601 video range. Chroma comes from the top-left pixel of each 2x2 block;
// the U and V planes need ceil(width/2) by ceil(height/2) samples. No bounds
// are checked.
void RGB24ToYuv420p(unsigned char* y, int yStride, unsigned char* u, int uStride, unsigned char* v, int vStride,
                    const unsigned char* rgb, const int& width, const int& height);

}  // namespace image
}  // namespace nk
