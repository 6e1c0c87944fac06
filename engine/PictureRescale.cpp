#include "engine/PictureRescale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// The picture reader process has no wx: it reduces pictures with
// rescalePixels alone.
#ifndef INKWAVE_NO_WX
#include <wx/image.h>
#endif

#include "engine/CpuFeatures.h"
#include "engine/Filter.h"
#include "engine/FilterWorkerPool.h"

// Each sum is built with wx's operations in wx's order: no fused multiply-adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace inkwave {

namespace {

// Box bounds and B-spline taps are wx's, computed as wx computes them, so
// that every weight is the same double.
struct BoxSpan {
    int first;
    int last;
};

std::vector<BoxSpan> boxSpans(int newDim, int oldDim)
{
    // Pixel centres of the new picture mapped onto the old one; a bound that
    // falls on the edge between two old pixels leaves the upper one out.
    std::vector<BoxSpan> spans(static_cast<size_t>(newDim));
    long long v = 0;
    for (int d = 0; d < newDim; ++d) {
        spans[d].first = static_cast<int>(v / newDim);
        v += oldDim;
        spans[d].last = static_cast<int>(v % newDim != 0 ? v / newDim : v / newDim - 1);
    }
    return spans;
}

inline double splineCube(double value)
{
    return value <= 0.0 ? 0.0 : value * value * value;
}

inline double splineWeight(double value)
{
    return (splineCube(value + 2) - 4 * splineCube(value + 1) + 6 * splineCube(value) -
            4 * splineCube(value - 1)) / 6;
}

// Four taps a new pixel, tap k of pixel d at [d * 4 + k].
struct CubicTaps {
    std::vector<int> offset;
    std::vector<double> weight;
};

CubicTaps cubicTaps(int newDim, int oldDim)
{
    CubicTaps taps;
    taps.offset.resize(static_cast<size_t>(newDim) * 4);
    taps.weight.resize(static_cast<size_t>(newDim) * 4);
    auto place = [&](int d, double source) {
        const double dd = source - static_cast<int>(source);
        for (int k = -1; k <= 2; ++k) {
            taps.offset[d * 4 + k + 1] = source + k < 0.0      ? 0
                                         : source + k >= oldDim ? oldDim - 1
                                                                : static_cast<int>(source + k);
            taps.weight[d * 4 + k + 1] = splineWeight(k - dd);
        }
    };
    if (newDim > 1) {
        // Corner pixels onto corner pixels.
        const double scale = static_cast<double>(oldDim - 1) / (newDim - 1);
        for (int d = 0; d < newDim; ++d) place(d, static_cast<double>(d) * scale);
    } else {
        place(0, static_cast<double>(oldDim - 1) / 2.0);
    }
    return taps;
}

struct RescaleShape {
    PicturePlanes source;
    int sourceWidth;
    int sourceHeight;
    PictureOutPlanes target;
    int width;
    int height;

    // The first pixel of source row j and of target row y.
    std::ptrdiff_t sourceRow(int j) const
    {
        return static_cast<std::ptrdiff_t>(j) * (source.rowPixels ? source.rowPixels : sourceWidth);
    }
    std::ptrdiff_t targetRow(int y) const
    {
        return static_cast<std::ptrdiff_t>(y) * (target.rowPixels ? target.rowPixels : width);
    }
};

// A pass over output rows, one call a row.
struct FilterFunctorRescaleRows : FilterFunctor {
    explicit FilterFunctorRescaleRows(const RescaleShape* shape) : m_shape(shape) {}

    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width > 0 ? width - 1 : 0;
    }

    const RescaleShape* m_shape;
};

// Rows of a box average: column sums over the row's box, then sums along
// each output pixel's box. All sums are whole numbers far below 2^53, so
// adding them as integers in any order gives wx's double sums exactly.
struct FilterFunctorRescaleBox : FilterFunctorRescaleRows {
    FilterFunctorRescaleBox(const RescaleShape* shape, const std::vector<BoxSpan>* rows,
                            const std::vector<BoxSpan>* columns)
        : FilterFunctorRescaleRows(shape), m_rows(rows), m_columns(columns) {}

    void operator()(int, int y, int)
    {
        const RescaleShape& s = *m_shape;
        const PicturePlanes& in = s.source;
        const bool alpha = in.alpha != nullptr;
        const int sw = s.sourceWidth;
        const BoxSpan rows = (*m_rows)[y];
        std::vector<uint64_t> sums(static_cast<size_t>(sw) * 4, 0);
        for (int j = rows.first; j <= rows.last; ++j) {
            const unsigned char* rgb = in.rgb + s.sourceRow(j) * in.rgbStep;
            uint64_t* c = sums.data();
            if (alpha) {
                const unsigned char* a = in.alpha + s.sourceRow(j) * in.alphaStep;
                for (int x = 0; x < sw; ++x, rgb += in.rgbStep, a += in.alphaStep, c += 4) {
                    const unsigned A = *a;
                    c[0] += rgb[0] * A;
                    c[1] += rgb[1] * A;
                    c[2] += rgb[2] * A;
                    c[3] += A;
                }
            } else {
                // A grey source's one byte serves all three channels.
                const int g = in.grey ? 0 : 1, b = in.grey ? 0 : 2;
                for (int x = 0; x < sw; ++x, rgb += in.rgbStep, c += 4) {
                    c[0] += rgb[0];
                    c[1] += rgb[g];
                    c[2] += rgb[b];
                }
            }
        }
        const PictureOutPlanes& out = s.target;
        unsigned char* rgb = out.rgb + s.targetRow(y) * out.rgbStep;
        unsigned char* a = alpha ? out.alpha + s.targetRow(y) * out.alphaStep : nullptr;
        const int height = rows.last - rows.first + 1;
        for (int x = 0; x < s.width; ++x, rgb += out.rgbStep) {
            const BoxSpan columns = (*m_columns)[x];
            uint64_t r = 0, g = 0, b = 0, t = 0;
            for (const uint64_t* c = sums.data() + columns.first * 4;
                 c <= sums.data() + columns.last * 4; c += 4) {
                r += c[0];
                g += c[1];
                b += c[2];
                t += c[3];
            }
            const double count = static_cast<double>(height * (columns.last - columns.first + 1));
            if (alpha) {
                if (t) {
                    const double sa = static_cast<double>(t);
                    rgb[0] = static_cast<unsigned char>(static_cast<double>(r) / sa);
                    rgb[1] = static_cast<unsigned char>(static_cast<double>(g) / sa);
                    rgb[2] = static_cast<unsigned char>(static_cast<double>(b) / sa);
                } else {
                    rgb[0] = rgb[1] = rgb[2] = 0;
                }
                *a = static_cast<unsigned char>(static_cast<double>(t) / count);
                a += out.alphaStep;
            } else {
                rgb[0] = static_cast<unsigned char>(static_cast<double>(r) / count);
                if (out.grey) continue;
                rgb[1] = static_cast<unsigned char>(static_cast<double>(g) / count);
                rgb[2] = static_cast<unsigned char>(static_cast<double>(b) / count);
            }
        }
    }

    const std::vector<BoxSpan>* m_rows;
    const std::vector<BoxSpan>* m_columns;
};

// A source row as the cubic B-spline reads it: for each channel c (red,
// green, blue, alpha) and column tap i, the byte each output pixel takes,
// at [(c * 4 + i) * width + x]. Gathered once and read by the up to four
// output rows a source row serves, and by four pixels at a time.
constexpr int kRowPlanes = 16;

// One output row's run of pixels: its four row taps' gathered rows (from the
// run's first pixel) and the weights.
struct CubicRun {
    const unsigned char* rows[4];
    size_t stride;  // between planes
    double rowWeight[4];
    const double* columnWeight[4];
};

// Each channel of each pixel adds its sixteen terms in wx's order (row tap
// outer, column tap inner) with wx's products, weight = row weight * column
// weight, term = value * weight (* alpha), so that every sum is wx's double.
// Grey: a picture without alpha whose three channels are equal everywhere;
// only red is summed (green and blue would repeat its every operation).
template <bool Alpha, bool Grey = false>
void cubicRunScalar(const CubicRun& run, int first, int n, double* sr, double* sg, double* sb, double* sa)
{
    const size_t stride = run.stride;
    for (int j = first; j < n; ++j) {
        double r = 0, g = 0, b = 0, a = 0;
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 4; ++i) {
                const double weight = run.rowWeight[k] * run.columnWeight[i][j];
                const unsigned char* p = run.rows[k] + i * stride + j;
                if (Alpha) {
                    const double av = p[12 * stride];
                    r += p[0] * weight * av;
                    g += p[4 * stride] * weight * av;
                    b += p[8 * stride] * weight * av;
                    a += av * weight;
                } else {
                    r += p[0] * weight;
                    if (!Grey) {
                        g += p[4 * stride] * weight;
                        b += p[8 * stride] * weight;
                    }
                }
            }
        }
        sr[j] = r;
        if (!Grey) {
            sg[j] = g;
            sb[j] = b;
        }
        sa[j] = a;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define INKWAVE_RESCALE_AVX2 __attribute__((target("avx2")))

// Four bytes as four doubles.
INKWAVE_RESCALE_AVX2 inline __m256d fourBytes(const unsigned char* p)
{
    int word;
    std::memcpy(&word, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// cubicRunScalar for four pixels at a time, one pixel a lane, the same
// operations in the same order; returns the number of pixels done.
template <bool Alpha, bool Grey = false>
INKWAVE_RESCALE_AVX2 int cubicRunAvx2(const CubicRun& run, int n, double* sr, double* sg, double* sb, double* sa)
{
    const int done = n - n % 4;
    const size_t stride = run.stride;
    for (int j = 0; j < done; j += 4) {
        __m256d r = _mm256_setzero_pd(), g = r, b = r, a = r;
        for (int k = 0; k < 4; ++k) {
            const __m256d rowWeight = _mm256_set1_pd(run.rowWeight[k]);
            for (int i = 0; i < 4; ++i) {
                const __m256d weight = _mm256_mul_pd(rowWeight, _mm256_loadu_pd(run.columnWeight[i] + j));
                const unsigned char* p = run.rows[k] + i * stride + j;
                if (Alpha) {
                    const __m256d av = fourBytes(p + 12 * stride);
                    r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(fourBytes(p), weight), av));
                    g = _mm256_add_pd(g, _mm256_mul_pd(_mm256_mul_pd(fourBytes(p + 4 * stride), weight), av));
                    b = _mm256_add_pd(b, _mm256_mul_pd(_mm256_mul_pd(fourBytes(p + 8 * stride), weight), av));
                    a = _mm256_add_pd(a, _mm256_mul_pd(av, weight));
                } else {
                    r = _mm256_add_pd(r, _mm256_mul_pd(fourBytes(p), weight));
                    if (!Grey) {
                        g = _mm256_add_pd(g, _mm256_mul_pd(fourBytes(p + 4 * stride), weight));
                        b = _mm256_add_pd(b, _mm256_mul_pd(fourBytes(p + 8 * stride), weight));
                    }
                }
            }
        }
        _mm256_storeu_pd(sr + j, r);
        if (!Grey) {
            _mm256_storeu_pd(sg + j, g);
            _mm256_storeu_pd(sb + j, b);
        }
        _mm256_storeu_pd(sa + j, a);
    }
    return done;
}

#define INKWAVE_RESCALE_AVX512 __attribute__((target("avx512f,avx512vl,avx2")))
// GCC 12's headers warn of an unset register inside the conversion
// intrinsics outside an AVX-512 build; the value is never read.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight bytes as eight doubles.
INKWAVE_RESCALE_AVX512 inline __m512d eightBytes(const unsigned char* p)
{
    return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// cubicRunAvx2 without alpha, eight pixels at a time: the same operations
// in the same order, one pixel a lane.
template <bool Grey>
INKWAVE_RESCALE_AVX512 int cubicRunAvx512(const CubicRun& run, int n, double* sr, double* sg, double* sb)
{
    const int done = n - n % 8;
    const size_t stride = run.stride;
    for (int j = 0; j < done; j += 8) {
        __m512d r = _mm512_setzero_pd(), g = r, b = r;
        for (int k = 0; k < 4; ++k) {
            const __m512d rowWeight = _mm512_set1_pd(run.rowWeight[k]);
            for (int i = 0; i < 4; ++i) {
                const __m512d weight = _mm512_mul_pd(rowWeight, _mm512_loadu_pd(run.columnWeight[i] + j));
                const unsigned char* p = run.rows[k] + i * stride + j;
                r = _mm512_add_pd(r, _mm512_mul_pd(eightBytes(p), weight));
                if (!Grey) {
                    g = _mm512_add_pd(g, _mm512_mul_pd(eightBytes(p + 4 * stride), weight));
                    b = _mm512_add_pd(b, _mm512_mul_pd(eightBytes(p + 8 * stride), weight));
                }
            }
        }
        _mm512_storeu_pd(sr + j, r);
        if (!Grey) {
            _mm512_storeu_pd(sg + j, g);
            _mm512_storeu_pd(sb + j, b);
        }
    }
    return done;
}

// A grey run's sums as wx rounds them (v + 0.5, truncated as a cast
// truncates) into one byte a pixel; returns the number of pixels done.
INKWAVE_RESCALE_AVX512 int finishGreyRunAvx512(int n, const double* sums, unsigned char* grey)
{
    const int done = n - n % 8;
    const __m512d half = _mm512_set1_pd(0.5);
    for (int j = 0; j < done; j += 8) {
        const __m256i bytes = _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_loadu_pd(sums + j), half));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + j), _mm256_cvtepi32_epi8(bytes));
    }
    return done;
}
#pragma GCC diagnostic pop

// The run from its pixel `from` on.
inline CubicRun tail(const CubicRun& run, int from)
{
    CubicRun rest = run;
    for (int k = 0; k < 4; ++k) rest.rows[k] += from;
    for (int i = 0; i < 4; ++i) rest.columnWeight[i] += from;
    return rest;
}

// Bytes of a run's sums as wx rounds them: (v / alpha + 0.5) with alpha, 0
// where alpha is 0, (v + 0.5) without, truncated as a cast truncates.
template <bool Alpha>
INKWAVE_RESCALE_AVX2 int finishRunAvx2(int n, const double* sr, const double* sg, const double* sb,
                                       const double* sa, int* qr, int* qg, int* qb, int* qa)
{
    const int done = n - n % 4;
    const __m256d half = _mm256_set1_pd(0.5);
    for (int j = 0; j < done; j += 4) {
        __m256d r = _mm256_loadu_pd(sr + j), g = _mm256_loadu_pd(sg + j), b = _mm256_loadu_pd(sb + j);
        __m128i keep = _mm_set1_epi32(-1);
        if (Alpha) {
            const __m256d a = _mm256_loadu_pd(sa + j);
            r = _mm256_div_pd(r, a);
            g = _mm256_div_pd(g, a);
            b = _mm256_div_pd(b, a);
            const __m256d clear = _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_EQ_OQ);
            keep = _mm_cmpeq_epi32(_mm256_cvtpd_epi32(_mm256_and_pd(clear, _mm256_set1_pd(1.0))),
                                   _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(qa + j), _mm256_cvttpd_epi32(a));
        }
        const __m256d sums[3] = {r, g, b};
        int* bytes[3] = {qr + j, qg + j, qb + j};
        for (int c = 0; c < 3; ++c) {
            const __m128i t = _mm256_cvttpd_epi32(_mm256_add_pd(sums[c], half));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes[c]), _mm_and_si128(t, keep));
        }
    }
    return done;
}

#define INKWAVE_RESCALE_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Bytes i / 3 for i in [from, from + 64): spreads 64 grey bytes over three
// 64-byte runs of RGB triplets.
INKWAVE_RESCALE_VBMI inline __m512i thirds(int from)
{
    alignas(64) unsigned char index[64];
    for (int i = 0; i < 64; ++i) index[i] = static_cast<unsigned char>((from + i) / 3);
    return _mm512_load_si512(index);
}

// Up to 64 pixels of one grey plane gathered at once: each byte's source
// lies within 64 bytes of the block's first, so one permute picks them.
INKWAVE_RESCALE_VBMI inline void gatherGreyBlock(const unsigned char* source, int base, int sourceWidth,
                                                 const unsigned char* index, int n, unsigned char* to)
{
    const int available = std::min(64, sourceWidth - base);
    const __mmask64 load = available >= 64 ? ~__mmask64(0) : (__mmask64(1) << available) - 1;
    const __mmask64 store = n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(load, source + base);
    _mm512_mask_storeu_epi8(to, store, _mm512_permutexvar_epi8(_mm512_maskz_loadu_epi8(store, index), bytes));
}

// A grey run's sums as wx rounds them (v + 0.5, truncated as a cast
// truncates), each byte written as red, green and blue.
INKWAVE_RESCALE_VBMI void finishGreyRunVbmi(int n, const double* sums, unsigned char* rgb)
{
    alignas(64) unsigned char grey[64] = {};
    for (int j = finishGreyRunAvx512(n, sums, grey); j < n; ++j) grey[j] = static_cast<unsigned char>(sums[j] + 0.5);
    static const __m512i spread[3] = {thirds(0), thirds(64), thirds(128)};
    const __m512i g = _mm512_load_si512(grey);
    for (int k = 0; k < 3; ++k) {
        const int bytes = std::min(64, 3 * n - 64 * k);
        if (bytes <= 0) break;
        const __mmask64 store = bytes >= 64 ? ~__mmask64(0) : (__mmask64(1) << bytes) - 1;
        _mm512_mask_storeu_epi8(rgb + 64 * k, store, _mm512_permutexvar_epi8(spread[k], g));
    }
}
#pragma GCC diagnostic pop
#endif

// Column taps as four arrays along the row: tap i of pixel x at [i * width + x].
// For a one-byte grey source, each run of kGatherBlock pixels of a tap whose
// sources span less than 64 bytes has its first source in gatherBase (-1
// otherwise) and each pixel's distance from it in gatherIndex.
struct CubicColumns {
    static constexpr int kGatherBlock = 64;
    std::vector<int> offset;
    std::vector<double> weight;
    std::vector<int> gatherBase;             // [i * blocks + b]
    std::vector<unsigned char> gatherIndex;  // [i * width + x]
};

// Rows of the cubic B-spline, in runs of pixels.
struct FilterFunctorRescaleCubic : FilterFunctorRescaleRows {
    static constexpr int kRun = 64;

    FilterFunctorRescaleCubic(const RescaleShape* shape, const CubicTaps* rows, const CubicColumns* columns,
                              bool vector, bool grey)
        : FilterFunctorRescaleRows(shape), m_rows(rows), m_columns(columns), m_bVector(vector), m_bGrey(grey) {}

    void operator()(int, int y, int)
    {
        const RescaleShape& s = *m_shape;
        const PicturePlanes& in = s.source;
        const PictureOutPlanes& out = s.target;
        const bool alpha = in.alpha != nullptr;
        const int w = s.width;
        CubicRun run;
        run.stride = static_cast<size_t>(w);
        const unsigned char* rows[4];
        for (int k = 0; k < 4; ++k) {
            rows[k] = gatheredRow(m_rows->offset[y * 4 + k]);
            run.rowWeight[k] = m_rows->weight[y * 4 + k];
        }
        unsigned char* rgbOut = out.rgb + s.targetRow(y) * out.rgbStep;
        unsigned char* alphaOut = alpha ? out.alpha + s.targetRow(y) * out.alphaStep : nullptr;
        double sr[kRun], sg[kRun], sb[kRun], sa[kRun];
        int qr[kRun], qg[kRun], qb[kRun], qa[kRun];  // bytes, as wx casts them
        for (int x0 = 0; x0 < w; x0 += kRun) {
            const int n = std::min(kRun, w - x0);
            for (int k = 0; k < 4; ++k) run.rows[k] = rows[k] + x0;
            for (int i = 0; i < 4; ++i) run.columnWeight[i] = m_columns->weight.data() + static_cast<size_t>(i) * w + x0;
            int done = 0;
            const bool grey = m_bGrey && !alpha;
#ifdef INKWAVE_RESCALE_AVX2
            if (m_bWide && !alpha)
                done = grey ? cubicRunAvx512<true>(run, n, sr, sg, sb) : cubicRunAvx512<false>(run, n, sr, sg, sb);
            if (m_bVector) {
                if (alpha)
                    done = cubicRunAvx2<true>(run, n, sr, sg, sb, sa);
                else if (done < n)  // the pixels left from eight at a time
                    done += grey ? cubicRunAvx2<false, true>(tail(run, done), n - done, sr + done, sg + done,
                                                             sb + done, sa + done)
                                 : cubicRunAvx2<false>(tail(run, done), n - done, sr + done, sg + done, sb + done,
                                                       sa + done);
            }
#endif
            if (alpha)
                cubicRunScalar<true>(run, done, n, sr, sg, sb, sa);
            else if (grey)
                cubicRunScalar<false, true>(run, done, n, sr, sg, sb, sa);
            else
                cubicRunScalar<false>(run, done, n, sr, sg, sb, sa);
            if (out.grey) {  // from a grey source: one byte a pixel
                done = 0;
#ifdef INKWAVE_RESCALE_AVX2
                if (m_bWide && out.rgbStep == 1) done = finishGreyRunAvx512(n, sr, rgbOut);
#endif
                for (int j = done; j < n; ++j) rgbOut[static_cast<size_t>(j) * out.rgbStep] = static_cast<unsigned char>(sr[j] + 0.5);
                rgbOut += static_cast<size_t>(n) * out.rgbStep;
                continue;
            }
#ifdef INKWAVE_RESCALE_AVX2
            if (grey && m_bVbmiOut) {
                finishGreyRunVbmi(n, sr, rgbOut);
                rgbOut += static_cast<size_t>(n) * 3;
                continue;
            }
#endif
            // A grey picture's green and blue sums are its red ones.
            const double* gs = grey ? sr : sg;
            const double* bs = grey ? sr : sb;
            done = 0;
#ifdef INKWAVE_RESCALE_AVX2
            if (m_bVector)
                done = alpha ? finishRunAvx2<true>(n, sr, gs, bs, sa, qr, qg, qb, qa)
                             : finishRunAvx2<false>(n, sr, gs, bs, sa, qr, qg, qb, qa);
#endif
            for (int j = done; j < n; ++j) {
                if (alpha) {
                    if (sa[j] != 0.0) {
                        qr[j] = static_cast<unsigned char>(sr[j] / sa[j] + 0.5);
                        qg[j] = static_cast<unsigned char>(sg[j] / sa[j] + 0.5);
                        qb[j] = static_cast<unsigned char>(sb[j] / sa[j] + 0.5);
                    } else {
                        qr[j] = qg[j] = qb[j] = 0;
                    }
                    qa[j] = static_cast<unsigned char>(sa[j]);
                } else {
                    qr[j] = static_cast<unsigned char>(sr[j] + 0.5);
                    qg[j] = static_cast<unsigned char>(gs[j] + 0.5);
                    qb[j] = static_cast<unsigned char>(bs[j] + 0.5);
                }
            }
            for (int j = 0; j < n; ++j, rgbOut += out.rgbStep) {
                rgbOut[0] = static_cast<unsigned char>(qr[j]);
                rgbOut[1] = static_cast<unsigned char>(qg[j]);
                rgbOut[2] = static_cast<unsigned char>(qb[j]);
                if (alpha) {
                    *alphaOut = static_cast<unsigned char>(qa[j]);
                    alphaOut += out.alphaStep;
                }
            }
        }
    }

    // The gathered source row `row`. Rows of one output row lie within four
    // consecutive rows, so row % 4 never puts two of them in one slot.
    const unsigned char* gatheredRow(int row)
    {
        const RescaleShape& s = *m_shape;
        const PicturePlanes& in = s.source;
        const size_t w = static_cast<size_t>(s.width);
        if (m_cache.empty()) m_cache.resize(4 * kRowPlanes * w);
        const int slot = row & 3;
        unsigned char* planes = m_cache.data() + slot * kRowPlanes * w;
        if (m_slotRow[slot] == row) return planes;
        m_slotRow[slot] = row;
        const std::ptrdiff_t first = s.sourceRow(row);
        const unsigned char* rgb = in.rgb + first * in.rgbStep;
        for (int i = 0; i < 4; ++i) {
            const int* columns = m_columns->offset.data() + i * w;
            unsigned char* r = planes + i * w;
            unsigned char* g = r + 4 * w;
            unsigned char* b = r + 8 * w;
            if (m_bGrey && !in.alpha) {
#ifdef INKWAVE_RESCALE_AVX2
                if (!m_columns->gatherBase.empty()) {
                    constexpr int kBlock = CubicColumns::kGatherBlock;
                    const int blocks = static_cast<int>((w + kBlock - 1) / kBlock);
                    for (int b = 0; b < blocks; ++b) {
                        const size_t x0 = static_cast<size_t>(b) * kBlock;
                        const int n = static_cast<int>(std::min<size_t>(kBlock, w - x0));
                        const int base = m_columns->gatherBase[static_cast<size_t>(i) * blocks + b];
                        if (base >= 0)
                            gatherGreyBlock(rgb, base, s.sourceWidth, m_columns->gatherIndex.data() + i * w + x0, n,
                                            r + x0);
                        else
                            for (size_t x = x0; x < x0 + n; ++x) r[x] = rgb[columns[x]];
                    }
                    continue;
                }
#endif
                for (size_t x = 0; x < w; ++x) r[x] = rgb[static_cast<size_t>(columns[x]) * in.rgbStep];
                continue;
            }
            for (size_t x = 0; x < w; ++x) {
                const unsigned char* p = rgb + static_cast<size_t>(columns[x]) * in.rgbStep;
                r[x] = p[0];
                g[x] = p[1];
                b[x] = p[2];
            }
            if (in.alpha) {
                const unsigned char* a = in.alpha + first * in.alphaStep;
                unsigned char* to = r + 12 * w;
                for (size_t x = 0; x < w; ++x) to[x] = a[static_cast<size_t>(columns[x]) * in.alphaStep];
            }
        }
        return planes;
    }

    const CubicTaps* m_rows;
    const CubicColumns* m_columns;
    bool m_bVector;
    bool m_bWide = false;  // AVX-512 as well
    bool m_bVbmiOut = false;  // grey runs written as RGB triplets with byte permutes
    bool m_bGrey;
    std::vector<unsigned char> m_cache;  // four gathered rows
    int m_slotRow[4] = {-1, -1, -1, -1};
};

// Whether every pixel's three channels are equal (textures are often grey
// pictures, which wx reads as RGB).
bool isGrey(const RescaleShape& shape)
{
    const PicturePlanes& source = shape.source;
    const size_t n = static_cast<size_t>(shape.sourceWidth);
    const size_t step = static_cast<size_t>(source.rgbStep);
    for (int y = 0; y < shape.sourceHeight; ++y) {
        const unsigned char* p = source.rgb + shape.sourceRow(y) * source.rgbStep;
        unsigned differ = 0;
        for (size_t i = 0; i < n; ++i) differ |= static_cast<unsigned>((p[i * step] ^ p[i * step + 1]) | (p[i * step] ^ p[i * step + 2]));
        if (differ) return false;
    }
    return true;
}

}  // namespace

void rescalePixels(const PicturePlanes& source, int sourceWidth, int sourceHeight,
                   const PictureOutPlanes& target, int width, int height, int threads)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
    const RescaleShape shape{source, sourceWidth, sourceHeight, target, width, height};
    if (width == sourceWidth && height == sourceHeight) {
        // wx hands the picture back as it is.
        const int g = source.grey ? 0 : 1, b = source.grey ? 0 : 2;
        for (int y = 0; y < height; ++y) {
            const std::ptrdiff_t from = shape.sourceRow(y), to = shape.targetRow(y);
            for (std::ptrdiff_t i = 0; i < width; ++i) {
                const unsigned char* p = source.rgb + (from + i) * source.rgbStep;
                unsigned char* q = target.rgb + (to + i) * target.rgbStep;
                q[0] = p[0];
                if (target.grey) continue;
                q[1] = p[g];
                q[2] = p[b];
                if (source.alpha) target.alpha[(to + i) * target.alphaStep] = source.alpha[(from + i) * source.alphaStep];
            }
        }
        return;
    }
    if (threads <= 0) threads = FilterWorkerPool::threadCount();
    if (width < sourceWidth && height < sourceHeight) {
        const std::vector<BoxSpan> rows = boxSpans(height, sourceHeight);
        const std::vector<BoxSpan> columns = boxSpans(width, sourceWidth);
        Filter<FilterFunctorRescaleBox> pass(width, height, FilterFunctorRescaleBox(&shape, &rows, &columns));
        pass.doWork(threads);
        return;
    }
    const CubicTaps rows = cubicTaps(height, sourceHeight);
    const CubicTaps taps = cubicTaps(width, sourceWidth);
    CubicColumns columns;
    columns.offset.resize(static_cast<size_t>(width) * 4);
    columns.weight.resize(columns.offset.size());
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < 4; ++i) {
            const size_t at = static_cast<size_t>(i) * width + x;
            columns.offset[at] = taps.offset[x * 4 + i];
            columns.weight[at] = taps.weight[x * 4 + i];
        }
    }
#ifdef INKWAVE_RESCALE_AVX2
    const bool vector = hasAvx2();
#else
    const bool vector = false;
#endif
    const bool grey = !source.alpha && (source.grey || isGrey(shape));
    FilterFunctorRescaleCubic cubic(&shape, &rows, &columns, vector, grey);
#ifdef INKWAVE_RESCALE_AVX2
    cubic.m_bWide = vector && hasAvx512();
    if (grey && hasVbmi()) {
        cubic.m_bVbmiOut = target.rgbStep == 3;
        if (source.rgbStep == 1) {
            // Blocks whose sources lie within 64 bytes are gathered by permutes
            // (all of them when the picture grows).
            constexpr int kBlock = CubicColumns::kGatherBlock;
            const int blocks = (width + kBlock - 1) / kBlock;
            columns.gatherBase.assign(static_cast<size_t>(4) * blocks, -1);
            columns.gatherIndex.assign(static_cast<size_t>(4) * width, 0);
            for (int i = 0; i < 4; ++i)
                for (int b = 0; b < blocks; ++b) {
                    const int x0 = b * kBlock, x1 = std::min(width, x0 + kBlock);
                    const int* offset = columns.offset.data() + static_cast<size_t>(i) * width;
                    const int low = *std::min_element(offset + x0, offset + x1);
                    const int high = *std::max_element(offset + x0, offset + x1);
                    if (high - low >= 64) continue;
                    columns.gatherBase[static_cast<size_t>(i) * blocks + b] = low;
                    for (int x = x0; x < x1; ++x)
                        columns.gatherIndex[static_cast<size_t>(i) * width + x] =
                            static_cast<unsigned char>(offset[x] - low);
                }
        }
    }
#endif
    Filter<FilterFunctorRescaleCubic> pass(width, height, cubic);
    pass.doWork(threads);
}

void croppedSize(int sourceWidth, int sourceHeight, int width, int height, int& keptWidth, int& keptHeight)
{
    // In floats, as the file constructor has always cut.
    const float s = std::max(static_cast<float>(height) / sourceHeight, static_cast<float>(width) / sourceWidth);
    keptWidth = std::min(sourceWidth, std::max(1, static_cast<int>(width / s)));
    keptHeight = std::min(sourceHeight, std::max(1, static_cast<int>(height / s)));
}

void scalePictureOnce(const PicturePlanes& source, int sourceWidth, int sourceHeight, bool crop,
                      const PictureOutPlanes& target, int width, int height, int threads)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
    PicturePlanes from = source;
    int w = sourceWidth, h = sourceHeight;
    if (crop && (w != width || h != height)) {
        if (!from.rowPixels) from.rowPixels = sourceWidth;
        croppedSize(sourceWidth, sourceHeight, width, height, w, h);
    }
    rescalePixels(from, w, h, target, width, height, threads);
}

void scaleDecodedPicture(const DecodedPicture& picture, bool crop, unsigned char* to, int width, int height,
                         int threads)
{
    if (!picture.pixels || width <= 0 || height <= 0) return;
    // Both walked from their last row up: the host's row 0.
    const int channels = picture.channels;
    const bool alpha = channels == 4, grey = channels == 1;
    const unsigned char* from = picture.row(picture.height - 1);
    unsigned char* last = to + static_cast<size_t>(width) * channels * (height - 1);
    scalePictureOnce(PicturePlanes{from, channels, alpha ? from + 3 : nullptr, channels, grey, -picture.width},
                     picture.width, picture.height, crop,
                     PictureOutPlanes{last, channels, alpha ? last + 3 : nullptr, channels, grey, -width}, width,
                     height, threads);
}

bool reducePictureToFit(DecodedPicture& picture, int fitWidth, int fitHeight, std::string& reason)
{
    if (fitWidth <= 0 || fitHeight <= 0) return true;
    const double scale = std::max(static_cast<double>(fitWidth) / picture.width,
                                  static_cast<double>(fitHeight) / picture.height);
    if (scale >= 1) return true;
    const int width = std::max(fitWidth, static_cast<int>(std::ceil(picture.width * scale)));
    const int height = std::max(fitHeight, static_cast<int>(std::ceil(picture.height * scale)));
    if (width >= picture.width || height >= picture.height) return true;
    DecodedPicture reduced;
    if (!allocatePicture(reduced, width, height, picture.channels, reason)) return false;
    const bool alpha = picture.channels == 4, grey = picture.channels == 1;
    unsigned char* from = picture.pixels.get();
    unsigned char* to = reduced.pixels.get();
    rescalePixels(PicturePlanes{from, picture.channels, alpha ? from + 3 : nullptr, picture.channels, grey},
                  picture.width, picture.height,
                  PictureOutPlanes{to, picture.channels, alpha ? to + 3 : nullptr, picture.channels, grey}, width,
                  height, 1);
    reduced.warning = std::move(picture.warning);
    picture = std::move(reduced);
    return true;
}

#ifndef INKWAVE_NO_WX
void rescalePicture(wxImage& picture, int width, int height, int threads)
{
    if (!picture.IsOk() || width <= 0 || height <= 0 ||
        picture.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X) ||
        picture.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y)) {
        picture.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return;
    }
    const int sourceWidth = picture.GetWidth(), sourceHeight = picture.GetHeight();
    if (sourceWidth == width && sourceHeight == height) return;
    wxImage scaled(width, height, false);
    if (!scaled.IsOk()) {
        picture.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        return;
    }
    const bool alpha = picture.HasAlpha();
    if (alpha) scaled.SetAlpha();
    rescalePixels(PicturePlanes{picture.GetData(), 3, alpha ? picture.GetAlpha() : nullptr, 1},
                  sourceWidth, sourceHeight,
                  PictureOutPlanes{scaled.GetData(), 3, alpha ? scaled.GetAlpha() : nullptr, 1},
                  width, height, threads);
    if (picture.HasMask())
        scaled.SetMaskColour(picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue());
    picture = scaled;
}

#endif

}  // namespace inkwave
