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

inline unsigned char limitByte(float v)
{
    v = v < 255.0f ? v : 255.0f;
    v = v > 0.0f ? v : 0.0f;
    return static_cast<unsigned char>(static_cast<int>(v));
}

inline int floorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

inline void hsv(Picture& p, int h, int s, int v)
{
    for (size_t i = 0; i < p.pixels.size(); i += p.channels) {
        unsigned char* c = &p.pixels[i];
        const int c0 = c[0], c1 = c[1], c2 = c[2];
        const int mx = std::max(c0, std::max(c1, c2));
        const int mn = std::min(c0, std::min(c1, c2));
        const int delta = mx - mn;
        float sat, hue;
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
        if (S < 1.1920929e-7f) {
            c[0] = c[1] = c[2] = static_cast<unsigned char>(static_cast<int>(V));
            continue;
        }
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

inline void gammaExposure(Picture& p, float gamma, float exposure)
{
    const int cc = std::min(p.channels, 3);
    for (size_t i = 0; i < p.pixels.size(); i += p.channels)
        for (int c = 0; c < cc; ++c) p.pixels[i + c] = limitByte(std::pow(static_cast<float>(p.pixels[i + c]), gamma) * exposure);
}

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
            p.pixels[i * p.channels + c] = limitByte(static_cast<float>(v - means[c]) * contrast + m + brightness);
        }
}

inline void vignette(Picture& p, float r, float power)
{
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

inline float z(float d, float n, float f) { return (2.0f * n * f) / ((n + f) - (f - n) * (2.0f * d - 1.0f)); }

inline void fog(Picture& p, const std::vector<float>& depth, float n, float f, float start, float end, bool normalize,
                float opacity, int curve, const unsigned char* colour)
{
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
    if (!(range > 1.1920929e-7f)) range = 1.1920929e-7f;
    const int cc = std::min(p.channels, 3);
    for (size_t i = 0; i < depth.size(); ++i) {
        float t = (z(depth[i], n, f) - start) / range;
        t = t < 1 ? t : 1;
        t = t > 0 ? t : 0;
        float w = t * opacity;
        if (curve == 1) w = w * w;
        if (curve == 2) w = (w * w) * w;
        for (int c = 0; c < cc; ++c) {
            unsigned char& b = p.pixels[i * p.channels + c];
            b = limitByte(colour[c] * w + b * (1 - w));
        }
    }
}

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

}  // namespace oracle
