/*
 * Blurs each pixel along the ray that runs outward from a centre point, averaging bilinear samples
 * taken at evenly spaced points out to a length that grows with the pixel's elliptical distance
 * beyond a start radius. LayerRadialBlur reads its parameters, copies the picture, and runs
 * FilterFunctorRadialBlur, which reads the copy and writes the layer's own picture. setSize must
 * run before any per-row call, because it turns the centre and start radius from fractions into
 * pixels and rescales the size. Each call then fills one whole row in chunks of 64 pixels. When
 * the CPU allows it, eight pixels at a time go through AVX2, in the scalar loop's order of
 * operations.
 */
#include "layers/effects/LayerRadialBlur.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "engine/CpuFeatures.h"
#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

// Filled on the first call to getParameterDescriptors and shared by every layer of this type.
std::vector<ParameterMap> LayerRadialBlur::m_parameterDescriptors;

namespace {
// More samples than this change no byte of a ray that crosses the picture.
constexpr int kMostSteps = 1024;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Marks the AVX2 step path as compiled in; the per-row call still checks the CPU at run time
// before taking it.
#define INKWAVE_RADIAL_AVX2 1

// Where one step's samples of eight pixels at a time are read and added.
struct StepRow {
    const unsigned char* src;
    // channels is the byte stride of one source pixel; colours is how many channels are summed, at
    // most 3.
    int width, height, channels, colours;
    int lastWord;  // highest byte offset a four-byte read may start at
    // ux, uy and sums point into the caller's chunk arrays and are indexed from the chunk's first
    // pixel.
    const float* ux;
    const float* uy;
    float* sums[3];
};

// Lets these functions use AVX2 while the rest of the file is built without it; they run only when
// hasAvx2() reports support.
#define INKWAVE_AVX2 __attribute__((target("avx2")))

// Four bytes from each offset; an offset too near the end reads from the
// last four bytes and shifts the ones before it out.
INKWAVE_AVX2 inline __m256i gatherWords(const int* base, __m256i offset, __m256i lastWord)
{
    // Example: with a 12-byte source (lastWord 8) and offset 10, the read starts at 8 and the word
    // shifts right by 16 bits, so bytes 10 and 11 become its two low bytes. Offsets are pixel
    // starts, so the colour bytes used stay inside the picture.
    const __m256i from = _mm256_min_epi32(offset, lastWord);
    // Scale 1 makes the lane values byte offsets, so each read may be unaligned.
    const __m256i words = _mm256_i32gather_epi32(base, from, 1);
    return _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_sub_epi32(offset, from), 3));
}

// Byte `shift / 8` of each word as a float.
INKWAVE_AVX2 inline __m256 byteOf(__m256i words, __m256i shift)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xff)));
}

// Adds the samples of step t of pixels [0, n - n % 8) of a chunk whose first
// pixel is in column `begin` of row fy, with the operations of the scalar
// loop in its order (no fused multiply-adds), so the bytes are the same.
// Returns the number of pixels done.
INKWAVE_AVX2 int addStepAvx2(const StepRow& row, int begin, int n, float fy, float t, float inv)
{
    const __m256 vt = _mm256_set1_ps(t);
    const __m256 vinv = _mm256_set1_ps(inv);
    const __m256 maxX = _mm256_set1_ps(static_cast<float>(row.width - 1));
    const __m256 maxY = _mm256_set1_ps(static_cast<float>(row.height - 1));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 vfy = _mm256_set1_ps(fy);
    const __m256i lastX = _mm256_set1_epi32(row.width - 1);
    const __m256i lastY = _mm256_set1_epi32(row.height - 1);
    const __m256i oneI = _mm256_set1_epi32(1);
    const __m256i rowBytes = _mm256_set1_epi32(row.width * row.channels);
    const __m256i pixelBytes = _mm256_set1_epi32(row.channels);
    const __m256i lastWord = _mm256_set1_epi32(row.lastWord);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int* base = reinterpret_cast<const int*>(row.src);
    // The pixels past the last whole group of eight are left to the scalar loop, which starts at
    // the returned count. For example, n = 43 gives 40.
    const int done = n - n % 8;
    for (int j = 0; j < done; j += 8) {
        const __m256 x = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(begin + j), lanes));
        __m256 sx = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(row.ux + j), vt), x);
        // When a lane holds NaN, min_ps and max_ps return their second operand, so a NaN passes
        // through to the mask below, just as it passes through std::min and std::max in the scalar
        // loop.
        sx = _mm256_max_ps(zero, _mm256_min_ps(maxX, sx));
        __m256 sy = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(row.uy + j), vt), vfy);
        sy = _mm256_max_ps(zero, _mm256_min_ps(maxY, sy));
        // NaN positions (an infinite ray) are held at the origin.
        sx = _mm256_and_ps(sx, _mm256_cmp_ps(sx, sx, _CMP_EQ_OQ));
        sy = _mm256_and_ps(sy, _mm256_cmp_ps(sy, sy, _CMP_EQ_OQ));
        // Truncation matches the scalar static_cast<int> and acts as a floor, since positions are
        // already clamped to 0 or more.
        const __m256i ix = _mm256_cvttps_epi32(sx);
        const __m256i iy = _mm256_cvttps_epi32(sy);
        const __m256 fx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix));
        const __m256 fyy = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(iy));
        const __m256i ix1 = _mm256_min_epi32(_mm256_add_epi32(ix, oneI), lastX);
        const __m256i iy1 = _mm256_min_epi32(_mm256_add_epi32(iy, oneI), lastY);
        // Products fit 32-bit lanes because the caller takes this path only for sources under
        // INT_MAX bytes.
        const __m256i row0 = _mm256_mullo_epi32(iy, rowBytes);
        const __m256i row1 = _mm256_mullo_epi32(iy1, rowBytes);
        const __m256i col0 = _mm256_mullo_epi32(ix, pixelBytes);
        const __m256i col1 = _mm256_mullo_epi32(ix1, pixelBytes);
        const __m256i w00 = gatherWords(base, _mm256_add_epi32(row0, col0), lastWord);
        const __m256i w10 = gatherWords(base, _mm256_add_epi32(row0, col1), lastWord);
        const __m256i w01 = gatherWords(base, _mm256_add_epi32(row1, col0), lastWord);
        const __m256i w11 = gatherWords(base, _mm256_add_epi32(row1, col1), lastWord);
        const __m256 gx = _mm256_sub_ps(one, fx);
        const __m256 gy = _mm256_sub_ps(one, fyy);
        for (int c = 0; c < row.colours; ++c) {
            const __m256i shift = _mm256_set1_epi32(8 * c);
            // top is row iy1 weighted by fyy and bottom is row iy weighted by 1 - fyy, the same
            // terms in the same order as the scalar sample.
            const __m256 top = _mm256_add_ps(_mm256_mul_ps(byteOf(w01, shift), gx), _mm256_mul_ps(byteOf(w11, shift), fx));
            const __m256 bottom =
                _mm256_add_ps(_mm256_mul_ps(byteOf(w00, shift), gx), _mm256_mul_ps(byteOf(w10, shift), fx));
            const __m256 sample = _mm256_add_ps(_mm256_mul_ps(top, fyy), _mm256_mul_ps(bottom, gy));
            float* sum = row.sums[c] + j;
            // Multiply, then add, as in sample * inv + sum in the scalar loop; a fused
            // multiply-add could round differently.
            _mm256_storeu_ps(sum, _mm256_add_ps(_mm256_mul_ps(sample, vinv), _mm256_loadu_ps(sum)));
        }
    }
    return done;
}
#endif

}  // namespace

// Only the first min(srcChannels, dstChannels, 3) channels are summed and written. Steps are
// capped at kMostSteps but not raised.
FilterFunctorRadialBlur::FilterFunctorRadialBlur(unsigned char* src, int srcChannels, unsigned char* dst,
                                                 int dstChannels, float size, float centerX, float centerY,
                                                 float startRadius, float aspectRatio, int steps)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_fSize(size),
      m_fStartRadius(startRadius),
      m_fAspectRatio(aspectRatio),
      m_iSteps(std::min(steps, kMostSteps)),
      m_fCenterX(centerX),
      m_fCenterY(centerY)
{
}

void FilterFunctorRadialBlur::setSize(int width, int height)
{
    // Scales the parameter members in place. Example: a 1000 x 500 picture with centre 0.5, 0.5,
    // start radius 0.1 and size 5 gives centre (500, 250), a start radius of 100 pixels, and a
    // size of 5 / 100 = 0.05.
    FilterFunctor::setSize(width, height);
    // operator() fills all of row y whatever x it is given, so a right margin of width - 1 leaves
    // one call per row.
    m_iMarginRight = width > 0 ? width - 1 : 0;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    m_fCenterX *= w;
    m_fCenterY *= h;
    const float m = std::max(w, h);
    m_fStartRadius *= m;
    m_fSize = m_fSize / (m / 10.0f);
}

// Ignores x and index. It reads only the source, so rows written to the destination never change
// the samples of other rows.
void FilterFunctorRadialBlur::operator()(int, int y, int)
{
    // Pixels go in chunks: the ray of every pixel and the sample positions of
    // one step are computed for the whole chunk in plain loops over arrays,
    // then the samples are read pixel by pixel.
    constexpr int kChunk = 64;
    const int w = m_iWidth, h = m_iHeight, sch = m_iSrcChannels, cc = m_iChannels;
    const float fy = static_cast<float>(y);
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    const float dy = fy - m_fCenterY;
    // Horizontal distance is multiplied by the aspect ratio and vertical distance divided by it.
    // With 2, a pixel 100 pixels to the side counts as 200, and one 100 pixels below counts as 50.
    const float ay = dy / m_fAspectRatio;
    const int steps = m_iSteps;
    // With steps of 0 or less no sample is added, so every pixel except one on the centre gets
    // sums of 0.
    const float inv = steps > 0 ? 1.0f / static_cast<float>(steps) : 0.0f;
    const unsigned char* src = m_pSrc;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    float ux[kChunk], uy[kChunk], gx[kChunk], gy[kChunk], sums[3][kChunk];
    int centre[kChunk], ix[kChunk], iy[kChunk];
#ifdef INKWAVE_RADIAL_AVX2
    // Byte offsets must fit 32-bit lanes; tiny pictures stay scalar.
    const size_t bytes = static_cast<size_t>(w) * h * sch;
    // Byte offsets must fit signed 32-bit lanes, and lastWord must not be negative.
    const bool vector = m_bVectorised && hasAvx2() && bytes >= 4 && bytes < static_cast<size_t>(std::numeric_limits<int>::max());
    StepRow stepRow{src, w, h, sch, cc, static_cast<int>(bytes) - 4, ux, uy, {sums[0], sums[1], sums[2]}};
#endif
    for (int begin = 0; begin < w; begin += kChunk) {
        const int n = std::min(kChunk, w - begin);
        for (int j = 0; j < n; ++j) {
            const float dx = static_cast<float>(begin + j) - m_fCenterX;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float ax = dx * m_fAspectRatio;
            float e = std::sqrt(ax * ax + ay * ay) - m_fStartRadius;
            e = std::max(e, 0.0f);
            // Example: with size 0.05 and start radius 100, a pixel 300 pixels right of the centre
            // at aspect 1 has e = 200 and a ray 10 pixels long. Pixels inside the start ellipse
            // get length 0 and keep their own colour.
            const float length = e * m_fSize;
            // A pixel practically on the centre has no direction; it is marked here and later
            // copied unchanged.
            centre[j] = d < 1.1920929e-07f ? 1 : 0;
            const float dd = d < 1.1920929e-07f ? 1.0f : d;
            // Dividing by the true distance d gives (ux, uy) a magnitude of length, pointing away
            // from the centre.
            ux[j] = dx / dd * length;
            uy[j] = dy / dd * length;
            sums[0][j] = sums[1][j] = sums[2][j] = 0.0f;
        }
        for (int i = 1; i <= steps; ++i) {
            // t runs from 1/steps to 1. With 8 steps and a 10-pixel ray, samples fall 1.25, 2.5,
            // ..., 10 pixels out.
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            int first = 0;
#ifdef INKWAVE_RADIAL_AVX2
            // The scalar loops below start at first, so they take only the leftover pixels.
            if (vector) first = addStepAvx2(stepRow, begin, n, fy, t, inv);
#endif
            for (int j = first; j < n; ++j) {
                float sx = ux[j] * t + static_cast<float>(begin + j);
                // Clamping makes samples past the edge repeat the edge pixels.
                sx = std::min(sx, maxX);
                sx = std::max(sx, 0.0f);
                float sy = uy[j] * t + fy;
                sy = std::min(sy, maxY);
                sy = std::max(sy, 0.0f);
                // NaN positions (an infinite ray) are held at the origin.
                sx = sx == sx ? sx : 0.0f;
                sy = sy == sy ? sy : 0.0f;
                ix[j] = static_cast<int>(sx);
                iy[j] = static_cast<int>(sy);
                gx[j] = sx - static_cast<float>(ix[j]);
                gy[j] = sy - static_cast<float>(iy[j]);
            }
            for (int j = first; j < n; ++j) {
                const int x0 = ix[j], y0 = iy[j];
                // At the last column or row the position equals the maximum, so the weight is 0
                // and the clamped neighbour adds nothing.
                const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
                const unsigned char* p00 = src + (static_cast<size_t>(y0) * w + x0) * sch;
                const unsigned char* p10 = src + (static_cast<size_t>(y0) * w + x1) * sch;
                const unsigned char* p01 = src + (static_cast<size_t>(y1) * w + x0) * sch;
                const unsigned char* p11 = src + (static_cast<size_t>(y1) * w + x1) * sch;
                const float fx = gx[j], fyy = gy[j];
                for (int c = 0; c < cc; ++c) {
                    const float sample = (p01[c] * (1.0f - fx) + p11[c] * fx) * fyy +
                                         (p00[c] * (1.0f - fx) + p10[c] * fx) * (1.0f - fyy);
                    // Each sample is scaled by 1/steps as it is added, so after the last step the
                    // sum is already the mean.
                    sums[c][j] = sample * inv + sums[c][j];
                }
            }
        }
        for (int j = 0; j < n; ++j) {
            unsigned char* q = dst + static_cast<size_t>(begin + j) * m_iDstChannels;
            if (centre[j]) {
                // Copied from the source, since the destination row may hold other data.
                const unsigned char* own = src + (static_cast<size_t>(y) * w + begin + j) * sch;
                for (int c = 0; c < cc; ++c) q[c] = own[c];
            } else {
                for (int c = 0; c < cc; ++c) q[c] = limitToByte(sums[c][j]);
            }
        }
    }
}

LayerRadialBlur::LayerRadialBlur(int id) : LayerFilter(id)
{
    m_iType = 6;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerRadialBlur::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerRadialBlur::getParameterDescriptors()
{
    // Built once, then every call returns the cached list.
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    // The base layer's descriptors come first, then the blur's own.
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 5.0f, 0.1f, 10.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Center X", "center_x", 0.5f, 0.0f, 1.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Center Y", "center_y", 0.5f, 0.0f, 1.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Start radius", "start_radius", 0.1f, 0.0f, 2.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Aspect ratio", "aspect_ratio", 1.0f, 0.1f, 10.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Steps", "steps", 8, 1, 20));
    return m_parameterDescriptors;
}

ProcessResult LayerRadialBlur::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply radial blur filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    const float size = readFloat(m_parameters, "size", 0.3f);
    const float centerX = readFloat(m_parameters, "center_x", 0.5f);
    const float centerY = readFloat(m_parameters, "center_y", 0.5f);
    const float startRadius = readFloat(m_parameters, "start_radius", 100.0f);
    const float aspectRatio = readFloat(m_parameters, "aspect_ratio", 1.0f);
    const int steps = readInt(m_parameters, "steps", 3);
    // The blur reads this copy while writing the layer's picture; reading and writing the same
    // buffer would feed already blurred rows into later samples.
    const std::shared_ptr<Image> source = copyInBands(*image);
    Image& copy = *source;
    // Any failure of the pass is reported with the same message as a failed preparation.
    if (!runPass(image->m_iWidth, image->m_iHeight,
                 FilterFunctorRadialBlur(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, size,
                                         centerX, centerY, startRadius, aspectRatio, steps)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
