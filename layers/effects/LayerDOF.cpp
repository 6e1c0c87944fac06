/*
 * Depth-of-field blur: each pixel's defocus, taken from the viewport depth, sets how much it is
 * blurred. The Gaussian path filters from a copy into the image. Each row's defocus-weighted
 * horizontal sums for every half-width are cached in a ring, and each pixel then sums vertically
 * across the rows its half-width reaches. The box path first builds a pyramid of 2×2-averaged
 * levels in setSize. Each pixel then blends in place between the two levels that its defocus falls
 * between. LayerDOF reads the settings, focuses on the centre pixel when autofocus is on, and
 * picks the path.
 */
#include "layers/effects/LayerDOF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerDOF::m_parameterDescriptors;

FilterFunctorDOFBase::FilterFunctorDOFBase(const float* depth, float fNear, float fFar, float focus, float power)
    : FilterFunctorDepth(depth, fNear, fFar), m_fFocus(focus), m_fPower(power)
{
}

float FilterFunctorDOFBase::defocus(float d) const
{
    // For example, a linear depth of 600, a focus of 100 and power 3 give 500 × 3 × 0.001 = 1.5,
    // which is capped at 1, the strongest blur.
    const float v = std::fabs(linearDepth(d, m_fNear, m_fFar) - m_fFocus) * m_fPower * 0.001f;
    return v < 1.0f ? v : 1.0f;
}

// Gaussian ---------------------------------------------------------------

FilterFunctorDOFGaussian::FilterFunctorDOFGaussian(unsigned char* src, int srcChannels, unsigned char* dst,
                                                   int dstChannels, const float* depth, float fNear, float fFar,
                                                   float focus, float power)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      FilterFunctorDOFBase(depth, fNear, fFar, focus, power),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3))
{
    // Fixed weights of a Gaussian with sigma 7 over distances 0..kLevels, with a centre weight of
    // 1. They are not normalised, because every sum is divided by its own weight sum later.
    for (int d = 0; d <= kLevels; ++d) {
        const double a = d / 7.0;
        m_taps[d] = static_cast<float>(std::exp(-0.5 * a * a));
    }
}

int FilterFunctorDOFGaussian::halfWidth(float defocus)
{
    // For example, a defocus of 0.5 gives 3.505, so a half-width of 3; a defocus of 1 gives 7.01,
    // which is capped at 7. A NaN also fails the test and stays sharp.
    const float v = (7.0f + 0.01f) * defocus;
    // A negative defocus (never from a power of 0 or more) is sharp.
    if (!(v >= 1.0f)) return 0;
    return v < 7.0f ? static_cast<int>(v) : 7;
}

void FilterFunctorDOFGaussian::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
    // Each cached row holds kLevels blocks of width × 4 floats. The ring keeps the 2 × kLevels + 1
    // rows that one output row reads, fewer for a shorter picture.
    m_ring.setShape(static_cast<size_t>(width) * 4 * kLevels, std::min(2 * kLevels + 1, height));
}

// Row sums of one image row for every half-width k = 1..7: out holds seven
// blocks of width x 4 floats, (colour x defocus) for three channels and the
// defocus itself, interleaved per pixel.
void FilterFunctorDOFGaussian::rowSums(int row, float* out)
{
    const int w = m_iWidth;
    const int pad = kLevels * 4;
    bool unused = false;
    // The buffer is reused between rows, so both pads are zeroed on every call. Reads at a[i ±
    // shift] past the row ends then add nothing.
    float* line = m_line.get(static_cast<size_t>(w) * 4 + 2 * pad, unused);
    std::fill(line, line + pad, 0.0f);
    std::fill(line + pad + static_cast<size_t>(w) * 4, line + 2 * pad + static_cast<size_t>(w) * 4, 0.0f);
    const unsigned char* src = m_pSrc + static_cast<size_t>(row) * w * m_iSrcChannels;
    const float* depth = m_pDepth + static_cast<size_t>(row) * w;
    float* a = line + pad;
    for (int x = 0; x < w; ++x) {
        const float d = defocus(depth[x]);
        const unsigned char* p = src + static_cast<size_t>(x) * m_iSrcChannels;
        float* q = a + static_cast<size_t>(x) * 4;
        // Colours are premultiplied by the pixel's defocus, and the defocus itself goes in the
        // fourth slot. A sharp pixel (defocus 0) therefore adds nothing to its neighbours' blur.
        for (int c = 0; c < 3; ++c) q[c] = c < m_iChannels ? d * static_cast<float>(p[c]) : 0.0f;
        q[3] = d;
    }
    const int n = w * 4;
    float* first = out;
    const float g0 = m_taps[0], g1 = m_taps[1];
    for (int i = 0; i < n; ++i) first[i] = g0 * a[i] + g1 * (a[i - 4] + a[i + 4]);
    for (int k = 2; k <= kLevels; ++k) {
        const float* previous = out + static_cast<size_t>(k - 2) * n;
        float* current = out + static_cast<size_t>(k - 1) * n;
        const float g = m_taps[k];
        const int shift = 4 * k;
        // Each block is the previous one plus the pair of taps at distance k, so block k − 1 holds
        // the horizontal sum over half-width k. This takes one multiply-add pair per value per
        // level instead of a full kernel each time.
        for (int i = 0; i < n; ++i) current[i] = previous[i] + g * (a[i - shift] + a[i + shift]);
    }
}

void FilterFunctorDOFGaussian::operator()(int, int y, int)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const size_t block = static_cast<size_t>(w) * 4;

    // Rows outside the picture stay null and are skipped, so the kernel is cut at the top and
    // bottom edges.
    const float* rows[2 * kLevels + 1];
    for (int i = -kLevels; i <= kLevels; ++i) {
        const int r = y + i;
        if (r < 0 || r >= h) {
            rows[i + kLevels] = nullptr;
            continue;
        }
        rows[i + kLevels] = m_ring.line(r, false, [this](int row, float* out) { rowSums(row, out); });
    }

    const float* depth = m_pDepth + static_cast<size_t>(y) * w;
    const unsigned char* src = m_pSrc + static_cast<size_t>(y) * w * m_iSrcChannels;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    for (int x = 0; x < w; ++x) {
        const int k = halfWidth(defocus(depth[x]));
        const unsigned char* p = src + static_cast<size_t>(x) * m_iSrcChannels;
        unsigned char* q = dst + static_cast<size_t>(x) * m_iDstChannels;
        if (k == 0) {
            for (int c = 0; c < m_iChannels; ++c) q[c] = p[c];
            continue;
        }
        // Selects block k − 1 of each row, the horizontal sums of half-width k, at pixel x.
        const size_t offset = block * static_cast<size_t>(k - 1) + static_cast<size_t>(x) * 4;
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, weight = 0.0f;
        for (int i = -k; i <= k; ++i) {
            const float* line = rows[i + kLevels];
            if (!line) continue;
            const float g = m_taps[std::abs(i)];
            const float* v = line + offset;
            s0 += g * v[0];
            s1 += g * v[1];
            s2 += g * v[2];
            weight += g * v[3];
        }
        const float sums[3] = {s0, s1, s2};
        // With a non-negative power, the weight is at least the pixel's own defocus. That is
        // 1/7.01 or more whenever k ≥ 1, so the division never meets zero. Channels past the
        // colours are not written.
        for (int c = 0; c < m_iChannels; ++c) q[c] = limitToByte(sums[c] / weight);
    }
}

// Box --------------------------------------------------------------------

FilterFunctorBox::FilterFunctorBox(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels,
                                   int sourceWidth, int sourceHeight)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iSourceWidth(sourceWidth),
      m_iSourceHeight(sourceHeight),
      m_iChannels(std::min(srcChannels, 3))
{
}

void FilterFunctorBox::operator()(int x, int y, int index)
{
    const int ch = m_iSrcChannels;
    const size_t stride = static_cast<size_t>(m_iSourceWidth) * ch;
    // Output pixel (x, y) averages source pixels 2x..2x+1 and 2y..2y+1. An odd last column or row
    // of the source is dropped.
    const unsigned char* p = m_pSrc + static_cast<size_t>(2 * y) * stride + static_cast<size_t>(2 * x) * ch;
    unsigned char* q = m_pDst + static_cast<size_t>(index) * m_iDstChannels;
    for (int c = 0; c < m_iChannels; ++c) {
        // For example, bytes 10, 20, 30 and 40 give 25.
        const float v = ((static_cast<float>(p[ch + c]) + static_cast<float>(p[c])) + static_cast<float>(p[stride + c]) +
                         static_cast<float>(p[stride + ch + c])) * 0.25f;
        q[c] = limitToByte(v);
    }
}

FilterFunctorDOF::FilterFunctorDOF(unsigned char* pixels, int channels, const float* depth, float fNear, float fFar,
                                   float focus, float power)
    : FilterFunctor(pixels, channels, nullptr, 0),
      FilterFunctorDOFBase(depth, fNear, fFar, focus, power),
      m_iChannels(std::min(channels, 3))
{
}

void FilterFunctorDOF::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_levels.clear();
    // Builds halved levels, each from the one before, until a side drops below 9 or a box pass
    // fails. For example, 100×60 gives 50×30, 25×15 and 12×7, which is 3 levels. Below 9 pixels no
    // level is built and the pass changes nothing.
    if (width < 9 || height < 9) return;
    unsigned char* current = m_pSrc;
    int cw = width, chh = height;
    for (;;) {
        auto level = std::make_shared<Image>(cw / 2, chh / 2, m_iSrcChannels);
        // The fourth channel of a level is never read; keep it defined.
        std::memset(level->m_pData, 0, static_cast<size_t>(level->m_iWidth) * level->m_iHeight * m_iSrcChannels);
        Filter<FilterFunctorBox> box(level->m_iWidth, level->m_iHeight,
                                     FilterFunctorBox(current, m_iSrcChannels, level->m_pData, m_iSrcChannels, cw, chh));
        const bool done = box.doWork();
        m_levels.push_back(level);
        if (!done || level->m_iWidth < 9 || level->m_iHeight < 9) break;
        current = level->m_pData;
        cw = level->m_iWidth;
        chh = level->m_iHeight;
    }
}

void FilterFunctorDOF::compute(int x, int y, const std::shared_ptr<Image>& level, float* out) const
{
    const int wl = level->m_iWidth, hl = level->m_iHeight, ch = level->m_iChannels;
    // Maps the full-size pixel onto the level by the ratio of their widths, clamped inside the
    // level. For example, with a width of 100 and a level width of 50, x = 33 gives 16.5, which
    // blends columns 16 and 17 equally.
    float sx = static_cast<float>(x) / (static_cast<float>(m_iWidth) / static_cast<float>(wl));
    sx = std::min(sx, static_cast<float>(wl - 1));
    sx = std::max(sx, 0.0f);
    float sy = static_cast<float>(y) / (static_cast<float>(m_iHeight) / static_cast<float>(hl));
    sy = std::min(sy, static_cast<float>(hl - 1));
    sy = std::max(sy, 0.0f);
    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    const float fx = sx - static_cast<float>(ix), fy = sy - static_cast<float>(iy);
    const int ix1 = std::min(ix + 1, wl - 1), iy1 = std::min(iy + 1, hl - 1);
    const unsigned char* d = level->m_pData;
    const unsigned char* p00 = d + (static_cast<size_t>(iy) * wl + ix) * ch;
    const unsigned char* p10 = d + (static_cast<size_t>(iy) * wl + ix1) * ch;
    const unsigned char* p01 = d + (static_cast<size_t>(iy1) * wl + ix) * ch;
    const unsigned char* p11 = d + (static_cast<size_t>(iy1) * wl + ix1) * ch;
    for (int c = 0; c < m_iChannels; ++c)
        out[c] = (p01[c] * (1.0f - fx) + p11[c] * fx) * fy + (p00[c] * (1.0f - fx) + p10[c] * fx) * (1.0f - fy);
}

void FilterFunctorDOF::operator()(int x, int y, int i)
{
    const int levels = static_cast<int>(m_levels.size());
    if (levels == 0) return;
    const int w = m_iWidth, h = m_iHeight;
    const float* depth = m_pDepth;
    float u;
    // Averages the depth over the pixel's 2×2 block, falling back to two samples or one at the
    // right and bottom edges.
    if (x < w - 1 && y < h - 1)
        u = (depth[i] + depth[i + 1] + depth[i + w] + depth[i + w + 1]) * 0.25f;
    else if (x < w - 1)
        u = (depth[i] + depth[i + 1]) * 0.5f;
    else if (y < h - 1)
        u = (depth[i] + depth[i + w]) * 0.5f;
    else
        u = depth[i];
    const float D = defocus(u);
    // For example, 3 levels and D = 0.5 give v = 1.505, so f = 1 and t = 0.505. This blends the
    // first level (weight 0.495) with the second (weight 0.505). With f = 0, the pixel itself is
    // the lower end.
    const float v = (static_cast<float>(levels) + 0.01f) * D;
    int f;
    float t;
    if (v >= static_cast<float>(levels)) {
        f = levels;
        t = 0.0f;
    } else if (v > 0.0f) {
        f = static_cast<int>(v);
        t = v - static_cast<float>(f);
    } else {
        f = 0;  // a negative defocus (never from a power of 0 or more) is sharp
        t = 0.0f;
    }
    // Writing in place is allowed because a pixel reads only its own source bytes and the pyramid.
    // The pyramid was built in setSize, before any pixel changed.
    unsigned char* p = m_pSrc + static_cast<size_t>(i) * m_iSrcChannels;
    float out[3];
    if (f < levels) {
        float lower[3], upper[3];
        if (f == 0)
            for (int c = 0; c < m_iChannels; ++c) lower[c] = p[c];
        else
            compute(x, y, m_levels[static_cast<size_t>(f - 1)], lower);
        compute(x, y, m_levels[static_cast<size_t>(f)], upper);
        for (int c = 0; c < m_iChannels; ++c) out[c] = upper[c] * t + lower[c] * (1.0f - t);
    } else {
        compute(x, y, m_levels[static_cast<size_t>(levels - 1)], out);
    }
    for (int c = 0; c < m_iChannels; ++c) p[c] = limitToByte(out[c]);
}

// Layer --------------------------------------------------------------------

LayerDOF::LayerDOF(int id) : LayerFilter(id)
{
    m_iType = 4;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerDOF::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerDOF::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(
        choiceDescriptor("Algorithm", "algorithm", "gaussian", {{"Gaussian", "gaussian"}, {"Box filtering", "box"}}));
    m_parameterDescriptors.push_back(fieldDescriptor("Focus Z", "f_z", 0.5f, 0.0f, 100000.0f));
    m_parameterDescriptors.push_back(boolDescriptor("Autofocus", "autofocus", true));
    m_parameterDescriptors.push_back(sliderDescriptor("Power", "power", 3.0f, 0.0f, 10.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerDOF::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply DOF filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    // Any value other than the two listed falls through to the failure at the end.
    const std::string algorithm = readString(m_parameters, "algorithm", "box");
    float focus = readFloat(m_parameters, "f_z", 0.0f);
    float power = readFloat(m_parameters, "power", 0.0f);
    const bool autofocus = readBool(m_parameters, "autofocus", true);
    const float* depth = getViewportDepthFloat();
    if (!depth || !depthFitsImage(*this, *image)) return failWith(*this, failure);
    const int w = image->m_iWidth, h = image->m_iHeight;
    // Autofocus puts the focus at the linear depth of the centre pixel, so that pixel gets a
    // defocus of 0.
    if (autofocus) focus = linearDepth(depth[static_cast<size_t>(h / 2) * w + w / 2], m_fNear, m_fFar);
    // A negative power would give a negative defocus, which names no kernel
    // and no level: it blurs nothing, as power 0 does.
    if (power < 0.0f) power = 0.0f;

    if (algorithm == "box") {
        // Under 9 pixels there is no pyramid level to blend with.
        if (w < 9 || h < 9) return ProcessDone;
        if (!runPass(w, h, FilterFunctorDOF(image->m_pData, image->m_iChannels, depth, m_fNear, m_fFar, focus, power)))
            return failWith(*this, failure);
        return ProcessDone;
    }
    if (algorithm == "gaussian") {
        // Every output pixel reads up to 15 source rows. Reading them from a copy keeps
        // already-blurred pixels out of their neighbours' sums.
        const std::shared_ptr<Image> source = copyInBands(*image);
        Image& copy = *source;
        if (!runPass(w, h,
                     FilterFunctorDOFGaussian(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, depth,
                                              m_fNear, m_fFar, focus, power)))
            return failWith(*this, failure);
        return ProcessDone;
    }
    return failWith(*this, "Unknown algorithm");
}

}  // namespace inkwave
