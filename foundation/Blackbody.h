#pragma once

namespace nk {
namespace image {

// Linear RGB (luminance 1) of a black body at `kelvin`, from a cubic-spline
// fit of the Planckian locus; the temperature is limited to 1667..25000 K.
// With `clamp` each channel is limited to 0..1. No gamma is applied.
template <class T>
void blackbodyToRGB(T kelvin, T& r, T& g, T& b, bool clamp) {
    float tf = static_cast<float>(kelvin);
    if (tf < 1667.0f) tf = 1667.0f;
    if (tf > 25000.0f) tf = 25000.0f;
    const double t = tf;
    const double t2 = t * t;
    const double t3 = t2 * t;
    double x;
    if (t <= 4000.0)
        x = -0.2661239 * 1e9 / t3 - 0.234358 * 1e6 / t2 + 0.8776956 * 1e3 / t + 0.17991;
    else
        x = -3.0258469 * 1e9 / t3 + 2.1070379 * 1e6 / t2 + 0.2226347 * 1e3 / t + 0.24039;
    const double x2 = x * x;
    const double x3 = x2 * x;
    double y;
    if (t <= 2222.0)
        y = -1.1063814 * x3 - 1.3481102 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000.0)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.081758 * x3 - 5.8733867 * x2 + 3.75112997 * x - 0.37001483;
    const float xf = static_cast<float>(x);
    const float yf = static_cast<float>(y);
    const float X = xf / yf;
    const float Z = static_cast<float>((1.0 - static_cast<double>(xf) - static_cast<double>(yf)) / static_cast<double>(yf));
    float rf = 3.24156f * X - 1.53767f - 0.4987f * Z;
    float gf = -0.9692f * X + 1.87589f + 0.04155f * Z;
    float bf = 0.05562f * X - 0.20396f + 1.05686f * Z;
    if (clamp) {
        auto limit = [](float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); };
        rf = limit(rf);
        gf = limit(gf);
        bf = limit(bf);
    }
    r = static_cast<T>(rf);
    g = static_cast<T>(gf);
    b = static_cast<T>(bf);
}

}  // namespace image
}  // namespace nk
