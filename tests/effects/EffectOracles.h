/*
 * Reference versions of each adjustment layer, written pixel by pixel over a Picture of
 * interleaved bytes; tests copy an input, apply one of these and compare it with the layer's
 * output. The colour adjustments change the picture in place. The neighbourhood filters read a
 * const source and return a new copy, so every sample sees unfiltered input. limitByte is the
 * shared clamp-and-truncate step. z turns a depth-buffer value into a distance between the near
 * and far planes, and fog, defocus and both depth-of-field forms build on it.
 */
#pragma once
// Literal, per-pixel implementations of the adjustment layers' formulas, kept
// slow and plain on purpose: the layers are checked against them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oracle {

// Rows are stored one after another with channels interleaved. at computes (y·width + x)·channels
// + c in size_t, so large pictures do not overflow int.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<unsigned char> pixels;

    unsigned char& at(int x, int y, int c) { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
    unsigned char at(int x, int y, int c) const
    {
        return pixels[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

// Clamps to [0, 255] and then truncates: 254.9 → 254, −3 → 0, 300 → 255. A NaN fails the first
// comparison and becomes 255.
inline unsigned char limitByte(float v)
{
    v = v < 255.0f ? v : 255.0f;
    v = v > 0.0f ? v : 0.0f;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Rounds toward minus infinity, unlike plain integer division: −1 → −1, −256 → −1, −257 → −2.
inline int floorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// Converts each pixel to hue, saturation and value on a 0–255 scale, adds the offsets and clamps
// each to [0, 255]. It then rebuilds RGB with integer sector arithmetic, rounding down through
// floorDiv256.
inline void hsv(Picture& p, int h, int s, int v)
{
    for (size_t i = 0; i < p.pixels.size(); i += p.channels) {
        unsigned char* c = &p.pixels[i];
        const int c0 = c[0], c1 = c[1], c2 = c[2];
        const int mx = std::max(c0, std::max(c1, c2));
        const int mn = std::min(c0, std::min(c1, c2));
        const int delta = mx - mn;
        float sat, hue;
        // A black pixel has no hue or saturation, which also avoids dividing by mx.
        if (mx == 0) {
            sat = 0;
            hue = 0;
        } else {
            sat = 255.0f * delta / mx;
            if (sat == 0)
                hue = 0;
            else if (mx == c0)
                hue = static_cast<float>(c1 - c2) * 43 / delta;
            else if (mx == c1)
                hue = static_cast<float>(c2 - c0) * 43 / delta + 85;
            else
                hue = static_cast<float>(c0 - c1) * 43 / delta + 171;
        }
        float H = h + hue, S = s + sat, V = v + mx;
        H = std::max(std::min(H, 255.0f), 0.0f);
        S = std::max(std::min(S, 255.0f), 0.0f);
        V = std::max(std::min(V, 255.0f), 0.0f);
        // A saturation at or near zero means grey, so all three channels become V.
        if (S < 1.1920929e-7f) {
            c[0] = c[1] = c[2] = static_cast<unsigned char>(static_cast<int>(V));
            continue;
        }
        // H = 255 gives region 5, which falls to the default case. rem is the position inside the
        // sector, scaled by 6.
        const int region = static_cast<int>(H / 43);
        const float rem = (H - 43 * region) * 6;
        const int Vi = static_cast<int>(V);
        const int pp = floorDiv256(static_cast<int>((255 - S) * V));
        const int a = floorDiv256(static_cast<int>(S * rem));
        const int q = floorDiv256(static_cast<int>((255 - a) * V));
        const int b = floorDiv256(static_cast<int>(S * (255 - rem)));
        const int t = floorDiv256(static_cast<int>((255 - b) * V));
        int r[3];
        switch (region) {
        case 0: r[0] = Vi; r[1] = t; r[2] = pp; break;
        case 1: r[0] = q; r[1] = Vi; r[2] = pp; break;
        case 2: r[0] = pp; r[1] = Vi; r[2] = t; break;
        case 3: r[0] = pp; r[1] = q; r[2] = Vi; break;
        case 4: r[0] = t; r[1] = pp; r[2] = Vi; break;
        default: r[0] = Vi; r[1] = pp; r[2] = q; break;
        }
        for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(std::min(255, std::max(0, r[k])));
    }
}

// The power is taken of the raw byte, not of a 0–1 value. With gamma 0.6 and exposure 1.7, byte
// 100 becomes 100^0.6 ≈ 15.85, then × 1.7 ≈ 26.9, stored as 26.
inline void gammaExposure(Picture& p, float gamma, float exposure)
{
    const int cc = std::min(p.channels, 3);
    for (size_t i = 0; i < p.pixels.size(); i += p.channels)
        for (int c = 0; c < cc; ++c) p.pixels[i + c] = limitByte(std::pow(static_cast<float>(p.pixels[i + c]), gamma) * exposure);
}

// Temperature raises channel 0 and lowers channel 2 by the same amount, and tint shifts channel 1.
// Each result is clamped separately.
inline void temperatureTint(Picture& p, float temperature, float tint)
{
    for (size_t i = 0; i < p.pixels.size(); i += p.channels) {
        p.pixels[i] = limitByte(p.pixels[i] + temperature);
        p.pixels[i + 1] = limitByte(p.pixels[i + 1] + tint);
        p.pixels[i + 2] = limitByte(p.pixels[i + 2] - temperature);
    }
}

// Means taken exactly: the truncated mean of each channel's bytes.
inline void brightnessContrast(Picture& p, float brightness, float contrast)
{
    // Means are taken over every channel, alpha included, but only the first three are adjusted.
    // Integer division truncates: bytes 1 and 2 give mean 1.
    const size_t n = static_cast<size_t>(p.width) * p.height;
    std::vector<unsigned char> means(p.channels);
    for (int c = 0; c < p.channels; ++c) {
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i) sum += p.pixels[i * p.channels + c];
        means[c] = static_cast<unsigned char>(sum / n);
    }
    const int cc = std::min(p.channels, 3);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < cc; ++c) {
            const int v = p.pixels[i * p.channels + c];
            const float m = means[c];
            // Contrast scales the distance from the channel mean, and brightness is then added.
            // Contrast 1 with brightness 0 leaves each byte as it was.
            p.pixels[i * p.channels + c] = limitByte(static_cast<float>(v - means[c]) * contrast + m + brightness);
        }
}

inline void vignette(Picture& p, float r, float power)
{
    // radius is half the picture's diagonal times r. The factor is cos(d / radius · power) to the
    // fourth power, which is 1 at the centre and never negative.
    const float cx = p.width * 0.5f, cy = p.height * 0.5f;
    const float radius = std::sqrt(cy * cy + cx * cx) * r;
    const int cc = std::min(p.channels, 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float dx = x - cx, dy = y - cy;
            const float d = std::sqrt(dy * dy + dx * dx);
            const float co = std::cos((d / radius) * power);
            const float f = ((co * co) * co) * co;
            for (int c = 0; c < cc; ++c) p.at(x, y, c) = limitByte(p.at(x, y, c) * f);
        }
}

// Maps d = 0 to n and d = 1 to f. With n = 1 and f = 100, d = 0.5 gives 200 / 101 ≈ 1.98.
inline float z(float d, float n, float f) { return (2.0f * n * f) / ((n + f) - (f - n) * (2.0f * d - 1.0f)); }

inline void fog(Picture& p, const std::vector<float>& depth, float n, float f, float start, float end, bool normalize,
                float opacity, int curve, const unsigned char* colour)
{
    // When normalising, lo skips entries equal to −1 and hi skips entries equal to 1. start and
    // end are then read as fractions of the distance span between those two depths.
    if (normalize) {
        float lo = 3.4028235e38f, hi = -3.4028235e38f;
        for (float d : depth) {
            if (d != -1.0f && lo > d) lo = d;
            if (d != 1.0f && d > hi) hi = d;
        }
        const float zlo = z(lo, n, f), zhi = z(hi, n, f);
        const float span = zhi - zlo;
        start = start * span + zlo;
        end = span * end + zlo;
    }
    float range = end - start;
    // Keeps the divisor positive. It also catches NaN, because !(NaN > x) is true.
    if (!(range > 1.1920929e-7f)) range = 1.1920929e-7f;
    const int cc = std::min(p.channels, 3);
    for (size_t i = 0; i < depth.size(); ++i) {
        float t = (z(depth[i], n, f) - start) / range;
        t = t < 1 ? t : 1;
        t = t > 0 ? t : 0;
        float w = t * opacity;
        // Curve 1 squares the weight, curve 2 cubes it, and any other value leaves it linear.
        if (curve == 1) w = w * w;
        if (curve == 2) w = (w * w) * w;
        for (int c = 0; c < cc; ++c) {
            unsigned char& b = p.pixels[i * p.channels + c];
            b = limitByte(colour[c] * w + b * (1 - w));
        }
    }
}

// Builds a size × size Gaussian of the given sigma, then divides by the sum so the weights total
// 1. The constant factor in each weight therefore cancels.
inline std::vector<float> gaussianKernel(int size, double sigma)
{
    std::vector<float> k(static_cast<size_t>(size) * size);
    const int c = size / 2;
    double sum = 0;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const double a = (j - c) / sigma, b = (i - c) / sigma;
            const float w = static_cast<float>(std::exp(-0.5 * (a * a + b * b)) / (6.28318530718 * sigma * sigma));
            k[static_cast<size_t>(i) * size + j] = w;
            sum += w;
        }
    const float total = static_cast<float>(sum);
    for (float& w : k) w /= total;
    return k;
}

// An even n is rounded up to the next odd side. Taps outside the picture take the centre pixel's
// value, so edges are not darkened.
inline Picture blur(const Picture& src, int n, float sigma)
{
    Picture out = src;
    if (n <= 0) return out;
    const int side = n % 2 ? n : n + 1;
    const std::vector<float> k = gaussianKernel(side, sigma);
    const int h = side / 2;
    const int cc = std::min(src.channels, 3);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < cc; ++c) {
                float acc = 0;
                size_t wi = 0;
                for (int r = y - h; r <= y + h; ++r)
                    for (int q = x - h; q <= x + h; ++q, ++wi) {
                        const bool inside = q >= 0 && q < src.width && r >= 0 && r < src.height;
                        acc += k[wi] * (inside ? src.at(q, r, c) : src.at(x, y, c));
                    }
                out.at(x, y, c) = static_cast<unsigned char>(static_cast<int>(acc));
            }
    return out;
}

inline Picture bloom(const Picture& src, int r, float brightness)
{
    Picture out = src;
    const int cc = std::min(src.channels, 3);
    // Weights are indexed by squared distance d2 < r², each being (1 − √d2 / r)^4. With r ≤ 0 the
    // list is empty and only the centre tap lies in the window.
    std::vector<float> weights(static_cast<size_t>(std::max(r * r, 0)));
    for (int k = 0; k < r * r; ++k) weights[k] = std::pow(std::max(0.0f, 1.0f - std::sqrt(static_cast<float>(k)) / r), 4.0f);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            float sums[3] = {0, 0, 0}, total = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(src.height - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(src.width - 1, x + r); ++xx) {
                    const int dx = x - xx, dy = y - yy;
                    if (dx == 0 && dy == 0) continue;
                    const int d2 = dx * dx + dy * dy;
                    if (d2 >= r * r) continue;
                    total += weights[d2];
                    for (int c = 0; c < cc; ++c) sums[c] += src.at(xx, yy, c) * weights[d2];
                }
            // The centre tap is skipped and only taps strictly inside radius r count.
            if (total == 0) continue;  // no neighbour: left as it is
            for (int c = 0; c < cc; ++c) {
                const float mean = sums[c] / total;
                // The glow is the square of the weighted neighbour mean, scaled by brightness.
                // With a mean of 255 and brightness 1 it adds 255, and the clamp then holds the
                // result at 255.
                const float glow = (mean / 255) * (mean / 255) * 255 * brightness;
                float v = src.at(x, y, c) + glow * 1.0f;
                v = std::min(v, 255.0f);
                v = std::max(v, 0.0f);
                out.at(x, y, c) = static_cast<unsigned char>(static_cast<int>(v));
            }
        }
    return out;
}

// Within a (2R + 1)² window clipped to the picture, each pixel is binned by level = intensity ×
// grey / 255, capped at 255. The output takes the mean colour of the most frequent bin. Channels
// past the third are copied from src.
inline Picture paint(const Picture& src, int R, int intensity)
{
    Picture out = src;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int count[256] = {}, sum[3][256] = {};
            const int x0 = std::max(x - R, 0), x1 = std::min(x + R, src.width - 1);
            const int y0 = std::max(y - R, 0), y1 = std::min(y + R, src.height - 1);
            int best = 0, bestCount = 0;
            for (int yy = y0; yy <= y1; ++yy)
                for (int xx = x0; xx <= x1; ++xx) {
                    const int c0 = src.at(xx, yy, 0), c1 = src.at(xx, yy, 1), c2 = src.at(xx, yy, 2);
                    int level = static_cast<int>(intensity * ((c0 + c1 + c2) / 3.0) / 255.0);
                    if (level >= 256) level = 255;
                    // A bin becomes best when it ties the best count and then passes it, so among
                    // equal final counts the bin that reached that count first wins.
                    if (count[level] == bestCount) {
                        best = level;
                        bestCount = count[level] + 1;
                    }
                    ++count[level];
                    sum[0][level] += c0;
                    sum[1][level] += c1;
                    sum[2][level] += c2;
                }
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = bestCount == 0 ? 0 : static_cast<unsigned char>(sum[c][best] / bestCount);
        }
    return out;
}

inline Picture radialBlur(const Picture& src, float size, float cxr, float cyr, float start, float aspect, int steps)
{
    Picture out = src;
    const int W = src.width, H = src.height, cc = std::min(src.channels, 3);
    // The centre is given as a fraction of width and height. strength = size / (M / 10), where M
    // is the longer side.
    const float cx = cxr * W, cy = cyr * H, M = std::max<float>(W, H);
    const float startRadius = start * M, strength = size / (M / 10);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            // The pixel at the centre has no direction to blur along, so it is kept.
            if (d < 1.1920929e-07f) continue;
            // Distance is measured on an ellipse set by aspect, minus the start radius and floored
            // at 0. Pixels inside the start radius therefore get a blur length of 0.
            float e = std::sqrt((dx * aspect) * (dx * aspect) + (dy / aspect) * (dy / aspect)) - startRadius;
            e = std::max(e, 0.0f);
            const float L = e * strength;
            float sums[3] = {0, 0, 0};
            // Takes `steps` bilinear samples outward along the ray from the pixel at t = i / steps
            // and averages them. With steps ≤ 0 nothing is sampled, and each channel is set to 0.
            if (steps > 0) {
                const float ux = dx / d * L, uy = dy / d * L, inv = 1.0f / steps;
                for (int i = 1; i <= steps; ++i) {
                    const float t = static_cast<float>(i) / steps;
                    const float sx = std::max(std::min(ux * t + x, static_cast<float>(W - 1)), 0.0f);
                    const float sy = std::max(std::min(uy * t + y, static_cast<float>(H - 1)), 0.0f);
                    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                    const float fx = sx - ix, fy = sy - iy;
                    const int ix1 = std::min(ix + 1, W - 1), iy1 = std::min(iy + 1, H - 1);
                    for (int c = 0; c < cc; ++c) {
                        const float sample = (src.at(ix, iy1, c) * (1 - fx) + src.at(ix1, iy1, c) * fx) * fy +
                                             (src.at(ix, iy, c) * (1 - fx) + src.at(ix1, iy, c) * fx) * (1 - fy);
                        sums[c] = sample * inv + sums[c];
                    }
                }
            }
            for (int c = 0; c < cc; ++c) out.at(x, y, c) = static_cast<unsigned char>(static_cast<int>(std::min(sums[c], 255.0f)));
        }
    return out;
}

inline float defocus(float d, float n, float f, float focus, float power)
{
    // Example: z = 100, focus 30, power 8 gives 70 · 8 · 0.001 = 0.56. The result is capped at 1.
    const float v = std::fabs(z(d, n, f) - focus) * power * 0.001f;
    return v < 1 ? v : 1;
}

inline Picture dofGaussian(const Picture& src, const std::vector<float>& depth, float n, float f, float focus, float power)
{
    Picture out = src;
    const int W = src.width, H = src.height, cc = std::min(src.channels, 3);
    std::vector<float> D(depth.size());
    for (size_t i = 0; i < depth.size(); ++i) D[i] = defocus(depth[i], n, f, focus, power);
    std::vector<std::vector<float>> kernels;
    for (int k = 1; k <= 7; ++k) kernels.push_back(gaussianKernel(2 * k + 1, 7.0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The radius is the truncation of 7.01 × the pixel's defocus: 0.56 → 3.93 → 3, a 7 × 7
            // kernel. Every kernel uses sigma 7.
            int k = static_cast<int>((7 + 0.01f) * D[static_cast<size_t>(y) * W + x]);
            k = std::min(k, 7);
            if (k == 0) continue;
            const std::vector<float>& kern = kernels[k - 1];
            for (int c = 0; c < cc; ++c) {
                float sum = 0, weight = 0;
                size_t wi = 0;
                for (int r = y - k; r <= y + k; ++r)
                    for (int q = x - k; q <= x + k; ++q, ++wi) {
                        if (q < 0 || q >= W || r < 0 || r >= H) continue;
                        // Each tap is weighted by the neighbour's own defocus, so sharp neighbours
                        // contribute little. Since k > 0 here, the centre tap makes weight
                        // positive.
                        const float w = D[static_cast<size_t>(r) * W + q] * kern[wi];
                        sum += src.at(q, r, c) * w;
                        weight += w;
                    }
                out.at(x, y, c) = static_cast<unsigned char>(static_cast<int>(sum / weight));
            }
        }
    return out;
}

inline Picture dofBox(const Picture& src, const std::vector<float>& depth, float n, float f, float focus, float power)
{
    Picture out = src;
    const int W = src.width, H = src.height, cc = std::min(src.channels, 3);
    // Pictures under 9 pixels on either side are returned unchanged.
    if (W < 9 || H < 9) return out;
    std::vector<Picture> levels;
    const Picture* current = &src;
    // Builds halving levels from 2 × 2 averages. For 96 × 70 these are 48 × 35, 24 × 17 and 12 ×
    // 8, so L = 3.
    for (;;) {
        Picture level;
        level.width = current->width / 2;
        level.height = current->height / 2;
        level.channels = src.channels;
        level.pixels.assign(static_cast<size_t>(level.width) * level.height * level.channels, 0);
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x)
                for (int c = 0; c < cc; ++c) {
                    float v = ((static_cast<float>(current->at(2 * x + 1, 2 * y, c)) + current->at(2 * x, 2 * y, c)) +
                               current->at(2 * x, 2 * y + 1, c) + current->at(2 * x + 1, 2 * y + 1, c)) * 0.25f;
                    level.at(x, y, c) = limitByte(v);
                }
        levels.push_back(level);
        // Stops after pushing the first level with a side under 9, so that level is included.
        if (level.width < 9 || level.height < 9) break;
        // current is re-pointed after each push_back, so a reallocation of levels never leaves it
        // stale.
        current = &levels.back();
    }
    const int L = static_cast<int>(levels.size());
    auto compute = [&](int x, int y, const Picture& lv, float* o) {
        const int wl = lv.width, hl = lv.height;
        // Maps the full-size coordinate into the level by its scale W / wl, clamps it, and samples
        // bilinearly.
        float sx = x / (static_cast<float>(W) / wl);
        sx = std::max(std::min(sx, static_cast<float>(wl - 1)), 0.0f);
        float sy = y / (static_cast<float>(H) / hl);
        sy = std::max(std::min(sy, static_cast<float>(hl - 1)), 0.0f);
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        const float fx = sx - ix, fy = sy - iy;
        const int ix1 = std::min(ix + 1, wl - 1), iy1 = std::min(iy + 1, hl - 1);
        for (int c = 0; c < cc; ++c)
            o[c] = (lv.at(ix, iy1, c) * (1 - fx) + lv.at(ix1, iy1, c) * fx) * fy +
                   (lv.at(ix, iy, c) * (1 - fx) + lv.at(ix1, iy, c) * fx) * (1 - fy);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>(y) * W + x;
            float u;
            // Depth is averaged over the 2 × 2 block to the right and below, shrinking to 2 or 1
            // entries on the last column and row.
            if (x < W - 1 && y < H - 1)
                u = (depth[i] + depth[i + 1] + depth[i + W] + depth[i + W + 1]) * 0.25f;
            else if (x < W - 1)
                u = (depth[i] + depth[i + 1]) * 0.5f;
            else if (y < H - 1)
                u = (depth[i] + depth[i + W]) * 0.5f;
            else
                u = depth[i];
            const float D = defocus(u, n, f, focus, power);
            // v selects two neighbouring levels and blends them, with level 0 being the source.
            // For D = 0.5 and L = 3, v = 1.505, so fl = 1 and t = 0.505: 49.5% of levels[0] and
            // 50.5% of levels[1]. When v ≥ L, only the smallest level is sampled.
            const float v = (L + 0.01f) * D;
            int fl;
            float t;
            if (v >= L) {
                fl = L;
                t = 0;
            } else {
                fl = static_cast<int>(v);
                t = v - fl;
            }
            float o[3];
            if (fl < L) {
                float lower[3], upper[3];
                if (fl == 0)
                    for (int c = 0; c < cc; ++c) lower[c] = src.at(x, y, c);
                else
                    compute(x, y, levels[fl - 1], lower);
                compute(x, y, levels[fl], upper);
                for (int c = 0; c < cc; ++c) o[c] = upper[c] * t + lower[c] * (1 - t);
            } else {
                compute(x, y, levels[L - 1], o);
            }
            for (int c = 0; c < cc; ++c) out.at(x, y, c) = limitByte(o[c]);
        }
    return out;
}

}  // namespace oracle
