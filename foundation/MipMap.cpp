/*
 * Builds each mip level from the one before: a 2x2 block of source pixels becomes one pixel,
 * colour channels by truncating integer mean and alpha by the chosen rule. Rows are packed at w *
 * bytesPerPixel bytes with no padding. Levels are written in order until a 1x1 level is produced.
 */
#include "foundation/MipMap.h"

#include <cstdlib>

namespace nk {

void generateMipMap(int width, int height, unsigned char** levels, int bytesPerPixel, int alphaRule) {
    // A source under 2 pixels in either direction writes no levels.
    if (width < 2 || height < 2) return;
    int w = width;
    int h = height;
    for (int level = 0;; ++level) {
        // Odd sizes drop the last row or column: width 5 gives 2, reading columns 0 to 3.
        const int nw = w / 2 > 1 ? w / 2 : 1;
        const int nh = h / 2 > 1 ? h / 2 : 1;
        const unsigned char* src = levels[level];
        unsigned char* dst = levels[level + 1];
        // Once one dimension reaches 1, each output pixel takes a single sample instead of
        // averaging two.
        const bool block = w > 1 && h > 1;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                const unsigned char* samples[4];
                int n = 0;
                if (block) {
                    const unsigned char* topLeft = src + (static_cast<long>(2 * y) * w + 2 * x) * bytesPerPixel;
                    samples[n++] = topLeft;
                    samples[n++] = topLeft + bytesPerPixel;
                    samples[n++] = topLeft + static_cast<long>(w) * bytesPerPixel;
                    samples[n++] = topLeft + (static_cast<long>(w) + 1) * bytesPerPixel;
                } else {
                    const long at = w > 1 ? 2L * x : 2L * y;
                    samples[n++] = src + at * bytesPerPixel;
                }
                unsigned char* out = dst + (static_cast<long>(y) * nw + x) * bytesPerPixel;
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int i = 0; i < n; ++i) sum += samples[i][c];
                    // Example: 1, 2, 2, 2 sum to 7, and 7 / 4 gives 1.
                    out[c] = static_cast<unsigned char>(sum / n);
                }
                if (bytesPerPixel != 4) continue;
                if (n == 1 || alphaRule == 2) {
                    out[3] = samples[0][3];
                } else if (alphaRule == 1) {
                    unsigned char best = 0;
                    for (int i = 0; i < n; ++i)
                        if (samples[i][3] > best) best = samples[i][3];
                    out[3] = best;
                } else {
                    int sum = 0;
                    for (int i = 0; i < n; ++i) sum += samples[i][3];
                    const int mean = sum / n;
                    int nearest = 0;
                    for (int i = 1; i < n; ++i)
                        if (std::abs(samples[i][3] - mean) < std::abs(samples[nearest][3] - mean)) nearest = i;
                    out[3] = samples[nearest][3];
                }
            }
        // When both sides are under 4 the level just written is 1x1, so the loop stops: 8x2 gives
        // 4x1, 2x1, then 1x1.
        const bool last = w < 4 && h < 4;
        w = nw;
        h = nh;
        if (last) break;
    }
}

}  // namespace nk
