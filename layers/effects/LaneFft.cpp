/*
 * Runs kLanes transforms of the same length at once, each index of a transform being a vector of
 * kLanes floats, with real and imaginary parts in separate arrays. The constructor factors the
 * length into radix 4, 2, 3 and 5 stages and tabulates each stage's twiddles. run applies those
 * stages Stockham fashion, each stage reading one buffer and writing the other. forwardReal and
 * inverseReal add a half-length step that turns a length-n complex transform into the n + 1 bins
 * of a real transform of length 2n. transposeSquare moves square blocks of floats with a plain or
 * AVX-512 routine that is chosen once.
 */
#include "layers/effects/LaneFft.h"

#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <cstring>
#include <stdexcept>
#include <utility>

#include "layers/effects/VectorClones.h"

// The loops below read the input lanes and write the output lanes, never the
// same memory: said outright, since the vectoriser will not check so many
// pointers against each other.
#if defined(__clang__)
#define INKWAVE_INDEPENDENT _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define INKWAVE_INDEPENDENT _Pragma("GCC ivdep")
#else
#define INKWAVE_INDEPENDENT
#endif

namespace inkwave {

namespace {

// Shorthand for the lane count; every index of a transform spans L floats.
constexpr int L = LaneFft::kLanes;
constexpr double kPi = 3.14159265358979323846;

// One Stockham step of radix p over `n`-long sub-transforms, `s` side by side:
// y[q + s (p j + k)] = (sum over i of x[q + s (j + i m)] w_p^(i k)) w_n^(j k),
// m = n / p, each index a vector of kLanes floats. sign -1: forward, +1: inverse.
struct StepArgs {
    // Inputs and outputs are separate buffers because run alternates between them. cs and sn point
    // at this stage's twiddles, stored at (k - 1) m + j for output k of group j, and sign
    // multiplies every sine.
    const float* xr;
    const float* xi;
    float* yr;
    float* yi;
    int m;
    int s;
    const float* cs;
    const float* sn;
    float sign;
};

// y = (re, im) x (c, s): a butterfly's output times its twiddle (s carries
// the direction's sign).
inline void putTwiddled(float* yr, float* yi, size_t i, float re, float im, float c, float s)
{
    // The complex product (re + i im)(c + i s), with s already carrying the direction's sign.
    yr[i] = re * c - im * s;
    yi[i] = im * c + re * s;
}

// The P inputs and outputs of butterfly group j: inputs j, j + m, j + 2m,
// ...; outputs P j, P j + 1, ..., each a run of `run` floats.
template <int P>
struct Spokes {
    const float* xr[P];
    const float* xi[P];
    float* yr[P];
    float* yi[P];
    // Group j reads inputs j, j + m, ... and writes outputs P j up to P j + P - 1. Each offset
    // counts runs of s x L floats, since the s sub-transforms and their lanes sit next to each
    // other.
    Spokes(const StepArgs& a, int j, size_t run)
    {
        for (int k = 0; k < P; ++k) {
            xr[k] = a.xr + run * static_cast<size_t>(j + k * a.m);
            xi[k] = a.xi + run * static_cast<size_t>(j + k * a.m);
            yr[k] = a.yr + run * static_cast<size_t>(P * j + k);
            yi[k] = a.yi + run * static_cast<size_t>(P * j + k);
        }
    }
};

INKWAVE_VECTOR_CLONES
void step2(const StepArgs& a)
{
    const size_t run = static_cast<size_t>(a.s) * L;
    for (int j = 0; j < a.m; ++j) {
        const Spokes<2> g(a, j, run);
        // Output 0 has twiddle w^0 = 1, so only output 1 is multiplied.
        const float c1 = a.cs[j], s1 = a.sign * a.sn[j];
        INKWAVE_INDEPENDENT
        for (size_t i = 0; i < run; ++i) {
            const float ar = g.xr[0][i], ai = g.xi[0][i], br = g.xr[1][i], bi = g.xi[1][i];
            g.yr[0][i] = ar + br;
            g.yi[0][i] = ai + bi;
            putTwiddled(g.yr[1], g.yi[1], i, ar - br, ai - bi, c1, s1);
        }
    }
}

INKWAVE_VECTOR_CLONES
void step3(const StepArgs& a)
{
    const int m = a.m;
    const size_t run = static_cast<size_t>(a.s) * L;
    const float h = a.sign * 0.86602540378443864676f;  // sign x sin(2 pi / 3)
    for (int j = 0; j < m; ++j) {
        const Spokes<3> g(a, j, run);
        const float c1 = a.cs[j], s1 = a.sign * a.sn[j];
        const float c2 = a.cs[m + j], s2 = a.sign * a.sn[m + j];
        INKWAVE_INDEPENDENT
        for (size_t i = 0; i < run; ++i) {
            const float x0r = g.xr[0][i], x0i = g.xi[0][i], x1r = g.xr[1][i], x1i = g.xi[1][i];
            const float x2r = g.xr[2][i], x2i = g.xi[2][i];
            const float tr = x1r + x2r, ti = x1i + x2i;
            // cos(2 pi / 3) is -1/2, so u = x0 - (x1 + x2) / 2 is the term that outputs 1 and 2
            // share.
            const float ur = x0r - 0.5f * tr, ui = x0i - 0.5f * ti;
            // sign x i x sin(2 pi / 3) x (x1 - x2)
            const float vr = -h * (x1i - x2i), vi = h * (x1r - x2r);
            g.yr[0][i] = x0r + tr;
            g.yi[0][i] = x0i + ti;
            putTwiddled(g.yr[1], g.yi[1], i, ur + vr, ui + vi, c1, s1);
            putTwiddled(g.yr[2], g.yi[2], i, ur - vr, ui - vi, c2, s2);
        }
    }
}

INKWAVE_VECTOR_CLONES
void step4(const StepArgs& a)
{
    const int m = a.m;
    const size_t run = static_cast<size_t>(a.s) * L;
    const float sg = a.sign;
    for (int j = 0; j < m; ++j) {
        const Spokes<4> g(a, j, run);
        const float c1 = a.cs[j], s1 = sg * a.sn[j];
        const float c2 = a.cs[m + j], s2 = sg * a.sn[m + j];
        const float c3 = a.cs[2 * m + j], s3 = sg * a.sn[2 * m + j];
        INKWAVE_INDEPENDENT
        for (size_t i = 0; i < run; ++i) {
            // p and q pair inputs 0 and 2, while t and u pair inputs 1 and 3; with sign -1, output
            // 1 comes out as x0 - i x1 - x2 + i x3, the forward four-point sum.
            const float pr = g.xr[0][i] + g.xr[2][i], pi = g.xi[0][i] + g.xi[2][i];
            const float qr = g.xr[0][i] - g.xr[2][i], qi = g.xi[0][i] - g.xi[2][i];
            const float tr = g.xr[1][i] + g.xr[3][i], ti = g.xi[1][i] + g.xi[3][i];
            // sign x i x (x1 - x3)
            const float ur = -sg * (g.xi[1][i] - g.xi[3][i]), ui = sg * (g.xr[1][i] - g.xr[3][i]);
            g.yr[0][i] = pr + tr;
            g.yi[0][i] = pi + ti;
            putTwiddled(g.yr[1], g.yi[1], i, qr + ur, qi + ui, c1, s1);
            putTwiddled(g.yr[2], g.yi[2], i, pr - tr, pi - ti, c2, s2);
            putTwiddled(g.yr[3], g.yi[3], i, qr - ur, qi - ui, c3, s3);
        }
    }
}

INKWAVE_VECTOR_CLONES
void step5(const StepArgs& a)
{
    const int m = a.m;
    const size_t run = static_cast<size_t>(a.s) * L;
    const float sg = a.sign;
    const float c1 = 0.30901699437494742410f;   // cos(2 pi / 5)
    const float c2 = -0.80901699437494742410f;  // cos(4 pi / 5)
    const float s1 = sg * 0.95105651629515357212f;  // sign x sin(2 pi / 5)
    const float s2 = sg * 0.58778525229247312917f;  // sign x sin(4 pi / 5)
    for (int j = 0; j < m; ++j) {
        const Spokes<5> g(a, j, run);
        float tc[4], ts[4];
        for (int k = 0; k < 4; ++k) {
            tc[k] = a.cs[k * m + j];
            ts[k] = sg * a.sn[k * m + j];
        }
        INKWAVE_INDEPENDENT
        for (size_t i = 0; i < run; ++i) {
            const float x0r = g.xr[0][i], x0i = g.xi[0][i];
            const float ar = g.xr[1][i] + g.xr[4][i], ai = g.xi[1][i] + g.xi[4][i];
            const float br = g.xr[2][i] + g.xr[3][i], bi = g.xi[2][i] + g.xi[3][i];
            const float dr = g.xr[1][i] - g.xr[4][i], di = g.xi[1][i] - g.xi[4][i];
            const float er = g.xr[2][i] - g.xr[3][i], ei = g.xi[2][i] - g.xi[3][i];
            // a and b sum the inputs that lie the same distance from 0, and d and e take their
            // differences. Outputs k and 5 - k share the cosine part and differ only in the sign
            // of the sine part, so outputs 1 and 4 take u1 ± v1, and 2 and 3 take u2 ± v2.
            const float u1r = x0r + c1 * ar + c2 * br, u1i = x0i + c1 * ai + c2 * bi;
            const float u2r = x0r + c2 * ar + c1 * br, u2i = x0i + c2 * ai + c1 * bi;
            // i x (s1 d + s2 e) and i x (s2 d - s1 e), the signs folded in.
            const float v1r = -(s1 * di + s2 * ei), v1i = s1 * dr + s2 * er;
            const float v2r = -(s2 * di - s1 * ei), v2i = s2 * dr - s1 * er;
            g.yr[0][i] = x0r + ar + br;
            g.yi[0][i] = x0i + ai + bi;
            putTwiddled(g.yr[1], g.yi[1], i, u1r + v1r, u1i + v1i, tc[0], ts[0]);
            putTwiddled(g.yr[2], g.yi[2], i, u2r + v2r, u2i + v2i, tc[1], ts[1]);
            putTwiddled(g.yr[3], g.yi[3], i, u2r - v2r, u2i - v2i, tc[2], ts[2]);
            putTwiddled(g.yr[4], g.yi[4], i, u1r - v1r, u1i - v1i, tc[3], ts[3]);
        }
    }
}

// X[k] = E[k] + w^k O[k], doubled, from Z = E + i O (E, O the spectra of
// the even and odd values): X[k] = (Z[k] + Z*[n - k]) - i w^k (Z[k] - Z*[n - k]).
INKWAVE_VECTOR_CLONES
void unpackHalves(const float* __restrict re, const float* __restrict im, int n, const float* cs, const float* sn,
                  float* __restrict outRe, float* __restrict outIm)
{
    // k runs to n inclusive, giving n + 1 bins, and k % n with (n - k) % n folds both 0 and n onto
    // Z[0]. At k = 0 (c 1, s 0) the real part is 2 (Re Z[0] + Im Z[0]); at k = n (c -1) it is 2
    // (Re Z[0] - Im Z[0]).
    for (int k = 0; k <= n; ++k) {
        const float* ar = re + static_cast<size_t>(k % n) * L;
        const float* ai = im + static_cast<size_t>(k % n) * L;
        const float* br = re + static_cast<size_t>((n - k) % n) * L;
        const float* bi = im + static_cast<size_t>((n - k) % n) * L;
        const float c = cs[k], s = sn[k];
        float* orr = outRe + static_cast<size_t>(k) * L;
        float* oi = outIm + static_cast<size_t>(k) * L;
        for (int j = 0; j < L; ++j) {
            const float sr = ar[j] + br[j], si = ai[j] - bi[j];
            const float dr = ar[j] - br[j], di = ai[j] + bi[j];
            orr[j] = sr + (di * c - dr * s);
            oi[j] = si - (di * s + dr * c);
        }
    }
}

// The way back: Z[k] = (X[k] + X*[n - k]) + i w^-k (X[k] - X*[n - k]).
INKWAVE_VECTOR_CLONES
void packHalves(const float* __restrict inRe, const float* __restrict inIm, int n, const float* cs, const float* sn,
                float* __restrict re, float* __restrict im)
{
    // There are only n outputs, but k = 0 reads bin n, so the input must hold the n + 1 bins that
    // unpackHalves writes.
    for (int k = 0; k < n; ++k) {
        const float* ar = inRe + static_cast<size_t>(k) * L;
        const float* ai = inIm + static_cast<size_t>(k) * L;
        const float* br = inRe + static_cast<size_t>(n - k) * L;
        const float* bi = inIm + static_cast<size_t>(n - k) * L;
        const float c = cs[k], s = sn[k];
        float* orr = re + static_cast<size_t>(k) * L;
        float* oi = im + static_cast<size_t>(k) * L;
        for (int j = 0; j < L; ++j) {
            const float er = ar[j] + br[j], ei = ai[j] - bi[j];
            const float dr = ar[j] - br[j], di = ai[j] + bi[j];
            // (X[k] - X*[n - k]) times w^-k = c + i s; the following multiplication by i swaps the
            // parts and negates the new real part.
            const float pr = dr * c - di * s, pi = di * c + dr * s;
            orr[j] = er - pi;
            oi[j] = ei + pr;
        }
    }
}

void transposePlain(const float* src, size_t srcStride, float* dst, size_t dstStride)
{
    // Element (row c, column a) of the source becomes (row a, column c) of the destination; this
    // fallback works for any L.
    for (int a = 0; a < L; ++a)
        for (int c = 0; c < L; ++c) dst[static_cast<size_t>(a) * dstStride + c] = src[static_cast<size_t>(c) * srcStride + a];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(INKWAVE_NO_CLONES)
#define INKWAVE_HAS_AVX512_TRANSPOSE 1
// The 16 x 16 square in registers: pairs, then pairs of pairs, then 128-bit
// quarters, then halves. (GCC 12's headers warn of an unset register inside
// the unpack intrinsics outside an AVX-512 build; the value is never read.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void transposeAvx512(const float* src, size_t srcStride, float* dst,
                                                        size_t dstStride)
{
    __m512 r[16], t[16];
    // Sixteen rows of sixteen floats, one register per source row.
    for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_ps(src + static_cast<size_t>(i) * srcStride);
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t[i]), _mm512_castps_pd(t[i + 2])));
        r[i + 1] = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t[i]), _mm512_castps_pd(t[i + 2])));
        r[i + 2] = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t[i + 1]), _mm512_castps_pd(t[i + 3])));
        r[i + 3] = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t[i + 1]), _mm512_castps_pd(t[i + 3])));
    }
    for (int i = 0; i < 16; i += 8)
        for (int j = 0; j < 4; ++j) {
            // 0x88 takes 128-bit quarters 0 and 2 of each operand, and 0xdd takes quarters 1 and
            // 3.
            t[i + j] = _mm512_shuffle_f32x4(r[i + j], r[i + j + 4], 0x88);
            t[i + j + 4] = _mm512_shuffle_f32x4(r[i + j], r[i + j + 4], 0xdd);
        }
    for (int j = 0; j < 8; ++j) {
        r[j] = _mm512_shuffle_f32x4(t[j], t[j + 8], 0x88);
        r[j + 8] = _mm512_shuffle_f32x4(t[j], t[j + 8], 0xdd);
    }
    for (int i = 0; i < 16; ++i) _mm512_storeu_ps(dst + static_cast<size_t>(i) * dstStride, r[i]);
}
#pragma GCC diagnostic pop
#endif

using Transpose = void (*)(const float*, size_t, float*, size_t);

Transpose pickTranspose()
{
#ifdef INKWAVE_HAS_AVX512_TRANSPOSE
    // Decided by the running CPU, not by the flags the program was built with.
    if (__builtin_cpu_supports("avx512f")) return transposeAvx512;
#endif
    return transposePlain;
}

}  // namespace

void LaneFft::transposeSquare(const float* src, size_t srcStride, float* dst, size_t dstStride)
{
    // The choice is made once, on the first call, since a function-local static is initialised
    // only once; later calls go straight through the pointer.
    static const Transpose transpose = pickTranspose();
    transpose(src, srcStride, dst, dstStride);
}

void LaneFft::forwardReal(float* re, float* im, float* work, float* outRe, float* outIm) const
{
    // The unpacked output holds n + 1 bins of L floats each, one bin more than re and im, and the
    // bins are doubled.
    forward(re, im, work);
    unpackHalves(re, im, m_iLength, m_realCos.data(), m_realSin.data(), outRe, outIm);
}

void LaneFft::inverseReal(const float* inRe, const float* inIm, float* re, float* im, float* work) const
{
    // The half-length input is rebuilt in re and im before the complex inverse; inRe and inIm must
    // hold all n + 1 bins.
    packHalves(inRe, inIm, m_iLength, m_realCos.data(), m_realSin.data(), re, im);
    inverse(re, im, work);
}

int LaneFft::smoothAtLeast(int n)
{
    // Finds the smallest number of the form 2^a 3^b 5^c that is at least n, and returns 1 for any
    // n up to 1. A power of two always lies in [n, 2n), so the search below 2n always finds a
    // value: n = 97 gives 100, and n = 101 gives 108.
    if (n <= 1) return 1;
    long long best = -1;
    for (long long a = 1; a < 2LL * n; a *= 2)
        for (long long b = a; b < 2LL * n; b *= 3)
            for (long long c = b; c < 2LL * n; c *= 5)
                if (c >= n && (best < 0 || c < best)) best = c;
    return static_cast<int>(best);
}

LaneFft::LaneFft(int length) : m_iLength(length)
{
    // Fours are taken first, then at most one two, then threes and fives, so 120 gives stages 4,
    // 2, 3, 5. Any other prime factor, as in 14, throws.
    if (length < 1) throw std::invalid_argument("LaneFft: length below 1");
    int rest = length;
    std::vector<int> radices;
    while (rest % 4 == 0) {
        radices.push_back(4);
        rest /= 4;
    }
    while (rest % 2 == 0) {
        radices.push_back(2);
        rest /= 2;
    }
    while (rest % 3 == 0) {
        radices.push_back(3);
        rest /= 3;
    }
    while (rest % 5 == 0) {
        radices.push_back(5);
        rest /= 5;
    }
    if (rest != 1) throw std::invalid_argument("LaneFft: length not a product of 2, 3 and 5");
    // Twiddles for the real step, at angle pi k / length for k = 0..length: the half-circle steps
    // of a transform twice as long.
    m_realCos.resize(static_cast<size_t>(length) + 1);
    m_realSin.resize(static_cast<size_t>(length) + 1);
    for (int k = 0; k <= length; ++k) {
        const double a = kPi * k / length;
        m_realCos[static_cast<size_t>(k)] = static_cast<float>(std::cos(a));
        m_realSin[static_cast<size_t>(k)] = static_cast<float>(std::sin(a));
    }
    int n = length, stride = 1;
    for (int p : radices) {
        const int m = n / p;
        // Each stage records its radix, sub-length, stride and where its (p - 1) m twiddles begin.
        // For 120 the sub-lengths are 120, 30, 15 and 5, the strides 1, 4, 8 and 24, and the
        // twiddle counts 90, 15, 10 and 4.
        m_stages.push_back({p, n, stride, m_cos.size()});
        for (int k = 1; k < p; ++k)
            for (int j = 0; j < m; ++j) {
                const double angle = 2.0 * kPi * static_cast<double>(k) * j / n;
                m_cos.push_back(static_cast<float>(std::cos(angle)));
                m_sin.push_back(static_cast<float>(std::sin(angle)));
            }
        n = m;
        stride *= p;
    }
}

void LaneFft::run(float* re, float* im, float* work, float sign) const
{
    // part is the size of each of re, im and the two halves of work. xr/xi is the current input
    // and yr/yi the output, and the two are swapped after every stage.
    const size_t part = partFloats();
    float* xr = re;
    float* xi = im;
    float* yr = work;
    float* yi = work + part;
    for (const Stage& st : m_stages) {
        const StepArgs a{xr, xi, yr, yi, st.n / st.radix, st.stride, m_cos.data() + st.twiddles,
                         m_sin.data() + st.twiddles, sign};
        switch (st.radix) {
        case 2: step2(a); break;
        case 3: step3(a); break;
        case 4: step4(a); break;
        default: step5(a); break;
        }
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    // After an odd number of stages the result sits in work and is copied back; the four stages
    // for 120 end in re, while the single stage for length 2 does not.
    if (xr != re) {
        std::memcpy(re, xr, part * sizeof(float));
        std::memcpy(im, xi, part * sizeof(float));
    }
}

}  // namespace inkwave
