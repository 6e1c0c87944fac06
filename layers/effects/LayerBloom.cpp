/*
 * Makes a bloom: for each pixel it sums the neighbours inside a disc of radius r, each weighted by
 * (1 - d / r)^4 of its distance d, then finishRow hands those sums and the disc's total neighbour
 * weight (clipped to the picture) to bloomGlowRow with the brightness and gain. The sums come by
 * one of four methods. Rows adds shifted, weighted copies of padded rows. Separable uses a few
 * even profiles from an eigen decomposition of the disc. Spectra multiplies each row's spectrum by
 * the disc's per-offset spectra, and Plane transforms the whole picture. setSize picks the method
 * from cost estimates and builds every shared table, so it must run before operator() or runPlane.
 */
#include "layers/effects/LayerBloom.h"

#include <algorithm>
#include <cmath>

#include "engine/FilterWorkerPool.h"
#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/RowKernels.h"

namespace inkwave {

// Cache of the layer's descriptors, filled on the first call of getParameterDescriptors and
// returned as is afterwards.
std::vector<ParameterMap> LayerBloom::m_parameterDescriptors;

// Only up to three colour channels are summed and written, and never more than either image has; a
// negative radius becomes 0, which makes operator() copy the pixels.
FilterFunctorBloom::FilterFunctorBloom(unsigned char* src, int srcChannels, unsigned char* dst, int dstChannels,
                                       int radius, float brightness, float gain)
    : FilterFunctor(src, srcChannels, dst, dstChannels),
      m_iChannels(std::min(std::min(srcChannels, dstChannels), 3)),
      m_iRadius(radius > 0 ? radius : 0),
      m_iRadius2(m_iRadius * m_iRadius),
      m_fBrightness(brightness),
      m_fGain(gain)
{
}

namespace {

// Eigenvalues and eigenvectors of a symmetric m x m matrix (cyclic Jacobi
// rotations). On return a's diagonal holds the values and column k of
// vectors the vector of value k.
void symmetricEigen(std::vector<double>& a, int m, std::vector<double>& vectors)
{
    // Starts from the identity so that the product of all rotations builds up in vectors.
    vectors.assign(static_cast<size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i) vectors[static_cast<size_t>(i) * m + i] = 1.0;
    // At most 60 sweeps; if a sweep does not converge, the last rotated state is what the caller
    // gets.
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, total = 0.0;
        for (int p = 0; p < m; ++p)
            for (int q = 0; q < m; ++q) {
                const double v = a[static_cast<size_t>(p) * m + q];
                total += v * v;
                if (p != q) off += v * v;
            }
        // Stops once the off-diagonal energy is at most 1e-26 of the whole; an all-zero matrix
        // (total 0) returns at once.
        if (off <= 1e-26 * total) return;
        for (int p = 0; p < m; ++p)
            for (int q = p + 1; q < m; ++q) {
                const double apq = a[static_cast<size_t>(p) * m + q];
                // A pair that is already zero needs no rotation, and skipping it avoids dividing
                // by zero in theta.
                if (std::fabs(apq) < 1e-300) continue;
                const double theta = (a[static_cast<size_t>(q) * m + q] - a[static_cast<size_t>(p) * m + p]) / (2.0 * apq);
                // t is the smaller-magnitude root of t^2 + 2 theta t - 1 = 0, so the rotation
                // angle stays within 45 degrees.
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                // c and sn are the cosine and sine of the rotation with tangent t.
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                const auto rotate = [c, sn](double& u, double& v) {
                    const double x = u, y = v;
                    u = c * x - sn * y;
                    v = sn * x + c * y;
                };
                // Columns p and q, then rows p and q: together these apply the rotation on both
                // sides, which zeroes a[p][q] and keeps a symmetric.
                for (int k = 0; k < m; ++k) rotate(a[static_cast<size_t>(k) * m + p], a[static_cast<size_t>(k) * m + q]);
                for (int k = 0; k < m; ++k) rotate(a[static_cast<size_t>(p) * m + k], a[static_cast<size_t>(q) * m + k]);
                // Applying the same rotation to the columns of vectors keeps column k the
                // eigenvector of the current diagonal entry k.
                for (int k = 0; k < m; ++k) rotate(vectors[static_cast<size_t>(k) * m + p], vectors[static_cast<size_t>(k) * m + q]);
            }
    }
}

}  // namespace

// Returns null when a low-rank split of the disc is not worth it, and otherwise the terms whose
// factor-weighted products rebuild the weights.
std::shared_ptr<const FilterFunctorBloom::Separable> FilterFunctorBloom::separate(int radius,
                                                                                  const std::vector<int>& chords)
{
    const int r = radius;
    // A null result makes setSize fall back to the Rows method.
    if (r < 24) return nullptr;  // small discs are cheaper row by row
    // The disc's weights are even in dx and in dy, so its eigenvectors with a
    // non-zero value are even: the work is done on the half [0, r] with the
    // basis e_0 = (centre), e_a = (d = a and d = -a) / sqrt 2.
    const int m = r + 1;
    // Only the quarter dx, dy in [0, r] is stored; the sqrt 2 factors turn it into the matrix of
    // the disc in the even basis.
    std::vector<double> a(static_cast<size_t>(m) * m);
    const double root2 = std::sqrt(2.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const int d2 = i * i + j * j;
            const double w = d2 < r * r ? falloff(d2, r) : 0.0;
            // Example: for i, j > 0 the four cells (+-i, +-j) seen through two basis vectors of
            // weight 1/sqrt 2 give 4w / 2 = 2w, which is root2 x root2 x w.
            a[static_cast<size_t>(i) * m + j] = (i > 0 ? root2 : 1.0) * (j > 0 ? root2 : 1.0) * w;
        }
    std::vector<double> vectors;
    symmetricEigen(a, m, vectors);
    std::vector<int> order(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) order[static_cast<size_t>(i)] = i;
    auto value = [&](int k) { return a[static_cast<size_t>(k) * m + k]; };
    // Terms are kept largest magnitude first, because the disc can have negative eigenvalues and
    // those count as much as positive ones.
    std::sort(order.begin(), order.end(), [&](int x, int y) { return std::fabs(value(x)) > std::fabs(value(y)); });
    double total = 0.0;
    for (int k = 0; k < m; ++k) total += std::fabs(value(k));
    int terms = 0;
    // Takes leading terms until the magnitudes left over are at most 1e-6 of the total.
    double left = total;
    while (terms < m && left > 1e-6 * total) left -= std::fabs(value(order[static_cast<size_t>(terms++)]));

    // Row sums per output row: r pair additions and, per term, r + 1 column
    // taps and 2r + 1 row taps; against the taps of the disc's rows.
    long long direct = r;
    // direct is the Rows cost per output pixel, as in rowsCost.
    for (int dy = 0; dy <= r; ++dy)
        if (chords[static_cast<size_t>(dy)] >= 0) direct += 2 * chords[static_cast<size_t>(dy)] + 1;
    const long long separable = r + static_cast<long long>(terms) * (3 * r + 2);
    // The split is kept only when it costs under four fifths of the direct sum. Example: r = 30
    // with 5 terms gives 30 + 5 x 92 = 490 taps.
    if (separable * 5 >= direct * 4) return nullptr;

    auto result = std::make_shared<Separable>();
    result->terms = terms;
    for (int t = 0; t < terms; ++t) {
        const int k = order[static_cast<size_t>(t)];
        result->factors.push_back(static_cast<float>(value(k)));
        // Dividing by sqrt 2 undoes the basis, so profile[d] is the weight at both +d and -d, and
        // factor x profile[|dx|] x profile[|dy|] summed over the terms approximates the disc
        // weight.
        for (int d = 0; d <= r; ++d)
            result->profiles.push_back(static_cast<float>(vectors[static_cast<size_t>(d) * m + k] / (d > 0 ? root2 : 1.0)));
    }
    return result;
}

// Weight of a neighbour at squared distance d2. Example: radius 10 and d2 25 give (1 - 0.5)^4 =
// 0.0625, and d2 0 gives 1; weights are 0 from the radius outward.
float FilterFunctorBloom::falloff(int d2, int radius)
{
    const float f = 1.0f - std::sqrt(static_cast<float>(d2)) / static_cast<float>(radius);
    return std::pow(f > 0.0f ? f : 0.0f, 4.0f);
}

// Builds every table the other methods read for this size and radius; each table sits behind a
// shared_ptr.
void FilterFunctorBloom::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
    const int r = m_iRadius;
    // Neighbours farther than the picture's diagonal never occur.
    const long long farthest = static_cast<long long>(width) * width + static_cast<long long>(height) * height;
    // weights is indexed by squared distance. Example: a 10 x 10 picture with radius 30 keeps
    // min(900, 201) = 201 entries.
    const int entries = static_cast<int>(std::min<long long>(m_iRadius2, farthest + 1));
    auto weights = std::make_shared<std::vector<float>>(static_cast<size_t>(std::max(entries, 0)));
    for (int k = 0; k < entries; ++k) (*weights)[static_cast<size_t>(k)] = falloff(k, r);
    m_weights = weights;

    auto chords = std::make_shared<std::vector<int>>(chordsOf(r));
    m_chords = chords;

    // table[(j) * side + i] = sum of the weights of cells dy < j - r, dx < i - r.
    const int side = 2 * r + 2;
    auto table = std::make_shared<std::vector<double>>(static_cast<size_t>(side) * side, 0.0);
    // Row 0 and column 0 stay zero, so prefix sums need no edge cases.
    for (int j = 1; j < side; ++j) {
        const int dy = j - 1 - r;
        double rowSum = 0.0;
        for (int i = 1; i < side; ++i) {
            const int dx = i - 1 - r;
            const int d2 = dx * dx + dy * dy;
            // The clamp keeps the index inside the capped weights table.
            if (d2 < m_iRadius2) rowSum += (*weights)[static_cast<size_t>(std::min(d2, entries - 1))];
            (*table)[static_cast<size_t>(j) * side + i] = (*table)[static_cast<size_t>(j - 1) * side + i] + rowSum;
        }
    }
    m_table = table;
    // The eigen decomposition runs only when the forced method could use it.
    m_separable = (m_forced == Method::Cheapest || m_forced == Method::Separable) ? separate(r, *chords) : nullptr;

    // Multiply-adds per output row and channel of each method.
    const double rows = rowsCost(width, r, *chords);
    const double separable = m_separable ? (r + m_separable->terms * (3.0 * r + 2.0)) * width : rows;
    const double spectra = spectraCost(width, r);
    m_method = m_forced;
    if (m_method == Method::Cheapest) {
        m_method = m_separable ? Method::Separable : Method::Rows;
        if (spectra < std::min(rows, separable)) m_method = Method::Spectra;
    }
    // A forced Separable whose split separate refused becomes Rows.
    if (m_method == Method::Separable && !m_separable) m_method = Method::Rows;
    // Only the Separable method reads m_separable, so it is dropped otherwise and sumDisc takes
    // the direct path.
    if (m_method != Method::Separable) m_separable = nullptr;
    m_spectra = nullptr;
    m_plane = nullptr;
    // The plane is built only when Plane is forced, as process does.
    if (m_method == Method::Plane && r > 1 && width > 0 && height > 0)
        m_plane = DiscPlane::get(width, height, r, [r](int d2) { return falloff(d2, r); });
    if (m_method == Method::Spectra && r > 1) {
        m_spectra = DiscSpectra::get(width, r, [r](int d2) { return falloff(d2, r); });
        const size_t lineFloats = static_cast<size_t>(m_spectra->bins()) * 2 * m_iChannels;
        // Spectra keeps transformed rows: enough lines for a block of kBlockRows output rows plus
        // the disc's reach above and below.
        m_ring.setShape(lineFloats, std::min(2 * r - 1 + kBlockRows, height));
    } else {
        // Rows keeps padded rows, r pixels each side, 2r + 1 of them to cover y - r .. y + r.
        m_ring.setShape(static_cast<size_t>(width + 2 * r) * m_iChannels, std::min(2 * r + 1, height));
    }
    // Drops any earlier block, so the next sumSpectra builds a new one with the new tables.
    m_iBlockFirst = -1;
    m_iBlockRows = 0;
}

// Sum of the disc weights over an inclusive rectangle of offsets, taken from four entries of the
// summed-area table.
double FilterFunctorBloom::discWeight(int x0, int x1, int y0, int y1) const
{
    // Cells dx in [x0, x1], dy in [y0, y1] of the disc.
    const int side = 2 * m_iRadius + 2;
    const std::vector<double>& t = *m_table;
    // Row y1 + r + 1 holds every dy up to y1, and row y0 + r every dy below y0; the columns work
    // the same way in dx.
    const size_t a = static_cast<size_t>(y1 + m_iRadius + 1) * side;
    const size_t b = static_cast<size_t>(y0 + m_iRadius) * side;
    return t[a + x1 + m_iRadius + 1] - t[a + x0 + m_iRadius] - t[b + x1 + m_iRadius + 1] + t[b + x0 + m_iRadius];
}

// Writes output row y; the arguments left unnamed are not read.
void FilterFunctorBloom::operator()(int, int y, int)
{
    const int w = m_iWidth;
    const int cc = m_iChannels;
    const int r = m_iRadius;
    const int sch = m_iSrcChannels;
    const unsigned char* src = m_pSrc + static_cast<size_t>(y) * w * sch;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    if (cc <= 0) return;
    // An empty weights table also means no glow, and the colour channels are copied unchanged.
    if (r <= 1 || m_weights->empty()) {
        // No neighbour lies strictly inside a disc of radius 1: no glow.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < cc; ++c) dst[x * m_iDstChannels + c] = src[x * sch + c];
        return;
    }

    // Both sum paths return width x channels floats, interleaved by channel, so the stride is
    // m_iChannels.
    const float* sums = m_spectra ? sumSpectra(y) : sumDisc(y);
    finishRow(y, sums, cc, 0, cc);
}

// For each dy, the largest dx with dx^2 + dy^2 < r^2, or -1 when none exists. Example: r = 3 gives
// {2, 2, 2, -1}.
std::vector<int> FilterFunctorBloom::chordsOf(int radius)
{
    const int r = radius;
    std::vector<int> chords(static_cast<size_t>(r + 1), -1);
    for (int dy = 0; dy <= r; ++dy) {
        int c = -1;
        while (c + 1 <= r && (c + 1) * (c + 1) + dy * dy < r * r) ++c;
        chords[static_cast<size_t>(dy)] = c;
    }
    return chords;
}

// The r pair additions plus the 2c + 1 taps of each disc row, per output pixel. Example: r = 3
// gives (3 + 5 + 5 + 5) x width = 18 x width.
double FilterFunctorBloom::rowsCost(int width, int radius, const std::vector<int>& chords)
{
    double rows = radius;
    for (int dy = 0; dy <= radius; ++dy)
        if (chords[static_cast<size_t>(dy)] >= 0) rows += 2 * chords[static_cast<size_t>(dy)] + 1;
    return rows * width;
}

// Products of the 2r - 1 row spectra within |dy| < r, plus a forward and an inverse transform per
// row.
double FilterFunctorBloom::spectraCost(int width, int radius)
{
    const int length = DiscSpectra::lengthFor(width, radius);
    return kSpectrumProductCost * (2.0 * radius - 1.0) * (length + 2) + 2.0 * kTransformCost * length * std::log2(length);
}

// Decides whether process should take the whole-picture path; the Separable cost is not part of
// this comparison.
bool FilterFunctorBloom::planeIsCheaper(int width, int height, int radius)
{
    // With radius 1 or less there is no glow to compute, and an empty picture has nothing to
    // transform.
    if (radius <= 1 || width < 1 || height < 1) return false;
    const double half = DiscPlane::rowLengthFor(width, radius) / 2;
    const double columns = DiscPlane::columnLengthFor(height, radius);
    // Per output row: the row transforms there and back, and the row's share
    // of the column transforms (longer than the picture by the disc).
    const double plane = kPlaneCost * (2.0 * half * std::log2(half) + 2.0 * (half + 1) * columns / height * std::log2(columns));
    return plane < std::min(rowsCost(width, radius, chordsOf(radius)), spectraCost(width, radius));
}

// Does nothing unless setSize ran with Plane forced; the plane calls finishPlaneRow for each
// colour and row it finishes.
void FilterFunctorBloom::runPlane(int threads)
{
    if (!m_plane || m_iChannels <= 0) return;
    m_plane->convolve(m_pSrc, m_iSrcChannels, m_iChannels, threads, finishPlaneRow, this);
}

// Plane sums hold one colour per call, so the stride is 1 and finishRow writes only that colour.
void FilterFunctorBloom::finishPlaneRow(void* context, int colour, int y, const float* sums)
{
    static_cast<FilterFunctorBloom*>(context)->finishRow(y, sums, 1, colour, 1);
}

// Direct or separable disc sums for row y, made from the ring of padded float rows.
const float* FilterFunctorBloom::sumDisc(int y)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int cc = m_iChannels;
    const int r = m_iRadius;
    const int sch = m_iSrcChannels;
    const size_t rowFloats = static_cast<size_t>(w + 2 * r) * cc;
    bool unused = false;
    const size_t outFloats = static_cast<size_t>(w) * cc;
    // m_sums and m_pairs are scratch buffers reused from row to row; their contents are
    // overwritten for each row.
    float* sums = m_sums.get(outFloats, unused);
    // Rows y + dy and y - dy carry the same weights: added first, they are
    // read once per disc row instead of twice.
    float* pairs = m_pairs.get(rowFloats * static_cast<size_t>(r + 1), unused);

    const std::vector<float>& weights = *m_weights;
    const std::vector<int>& chords = *m_chords;
    // Rows outside the picture give null, so a disc that crosses the top or bottom simply skips
    // them.
    auto line = [&](int yy) -> const float* {
        if (yy < 0 || yy >= h) return nullptr;
        // The pads on both sides stay zero: neighbours outside the picture add nothing.
        return m_ring.line(yy, true, [&](int row, float* l) {
            // The ring fills a row once, starting r pixels in so that shifting by any dx in [-r,
            // r] stays inside the line.
            bytesToFloats(l + static_cast<size_t>(r) * cc, m_pSrc + static_cast<size_t>(row) * w * sch, w, sch, cc);
        });
    };
    // pairRows[dy]: row y + dy plus row y - dy (either alone at the picture's
    // edge, null when both are outside).
    std::vector<const float*>& pairRows = m_pairRows;
    // A disc row with chord -1 (dy = r) keeps null and costs nothing.
    pairRows.assign(static_cast<size_t>(r + 1), nullptr);
    for (int dy = 0; dy <= r; ++dy) {
        if (chords[static_cast<size_t>(dy)] < 0) continue;
        // At dy = 0 only row y itself is used, so the centre row is not counted twice.
        const float* above = line(y + dy);
        const float* below = dy > 0 ? line(y - dy) : nullptr;
        const float* both = above ? above : below;
        if (above && below) {
            float* pair = pairs + rowFloats * static_cast<size_t>(dy);
            const float* two[2] = {above, below};
            const float ones[2] = {1.0f, 1.0f};
            // Pairs are summed across the whole padded line, pads included, so shifted reads later
            // see zeros there.
            addWeightedRows(pair, static_cast<int>(rowFloats), two, ones, 2, false);
            both = pair;
        }
        pairRows[static_cast<size_t>(dy)] = both;
    }

    if (m_separable) {
        sumSeparable(y, sums, pairRows.data());
    } else {
        // Rows are given to addWeightedRows in batches of 64; the first batch overwrites sums (add
        // false) and later ones add to it.
        constexpr int kMaxRows = 64;
        const float* rows[kMaxRows];
        float rowWeights[kMaxRows];
        int count = 0;
        bool add = false;
        for (int dy = 0; dy <= r; ++dy) {
            const float* both = pairRows[static_cast<size_t>(dy)];
            if (!both) continue;
            const int chord = chords[static_cast<size_t>(dy)];
            // Example: r = 3, dy = 1 uses dx = -2 .. 2, with weights falloff(dx^2 + 1).
            for (int dx = -chord; dx <= chord; ++dx) {
                const int d2 = dx * dx + dy * dy;
                // Offsets past the capped weights table are farther than the picture's diagonal.
                if (d2 >= static_cast<int>(weights.size())) continue;
                // Moving the start by dx + r pixels makes output pixel x read padded position x +
                // dx + r, which is source pixel x + dx.
                rows[count] = both + static_cast<size_t>(dx + r) * cc;
                rowWeights[count] = weights[static_cast<size_t>(d2)];
                if (++count == kMaxRows) {
                    addWeightedRows(sums, static_cast<int>(outFloats), rows, rowWeights, count, add);
                    count = 0;
                    add = true;
                }
            }
        }
        // Sends the last partial batch, and runs even with no rows so that addWeightedRows is
        // always called at least once with add false.
        if (count > 0 || !add) addWeightedRows(sums, static_cast<int>(outFloats), rows, rowWeights, count, add);
    }
    return sums;
}

// Spectra sums for row y, taken from the current block or from a new block starting at y.
const float* FilterFunctorBloom::sumSpectra(int y)
{
    if (m_iBlockFirst < 0 || y < m_iBlockFirst || y >= m_iBlockFirst + m_iBlockRows) {
        // Rows past the band's end may be made too: each row's sums are the
        // same whichever block makes them.
        m_iBlockFirst = y;
        // The last block of the picture is shorter; sums always leave room for kBlockRows rows.
        m_iBlockRows = std::min(kBlockRows, m_iHeight - y);
        makeSpectraBlock(m_iBlockFirst, m_iBlockRows);
    }
    bool unused = false;
    const size_t outFloats = static_cast<size_t>(m_iWidth) * m_iChannels;
    // Row y lies y - m_iBlockFirst rows into the block.
    return m_sums.get(outFloats * kBlockRows, unused) + outFloats * static_cast<size_t>(y - m_iBlockFirst);
}

// Builds the sums of count output rows from first on, through row spectra and the disc's
// per-offset kernels.
void FilterFunctorBloom::makeSpectraBlock(int first, int count)
{
    const DiscSpectra& spectra = *m_spectra;
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int cc = m_iChannels;
    const int r = m_iRadius;
    const int sch = m_iSrcChannels;
    const int length = spectra.length();
    const size_t binFloats = static_cast<size_t>(spectra.bins()) * 2;
    const size_t lineFloats = binFloats * cc;
    const size_t outFloats = static_cast<size_t>(w) * cc;
    bool unused = false;
    float* sums = m_sums.get(outFloats * kBlockRows, unused);
    // m_pairs holds one spectrum accumulator per output row of the block, one per channel.
    float* block = m_pairs.get(lineFloats * kBlockRows, unused);
    // work takes the transforms' scratch in its first half and one channel of a row's bytes in its
    // second.
    float* work = m_columns.get(static_cast<size_t>(length) * 2, unused);
    float* values = work + length;

    // Rows that reach an output row of the block through the disc (|dy| < r).
    const int low = std::max(0, first - (r - 1));
    const int high = std::min(h - 1, first + count - 1 + (r - 1));
    // Bins in chunks: the block's sums of a chunk stay in the cache while
    // every row's spectrum passes over them.
    constexpr size_t kChunk = 512;
    std::vector<const float*>& lines = m_pairRows;
    lines.assign(static_cast<size_t>(high - low + 1), nullptr);
    // Each source row is transformed once while it stays in the ring, so neighbouring blocks reuse
    // it.
    for (int yy = low; yy <= high; ++yy)
        lines[static_cast<size_t>(yy - low)] = m_ring.line(yy, false, [&](int row, float* line) {
            const unsigned char* p = m_pSrc + static_cast<size_t>(row) * w * sch;
            for (int c = 0; c < cc; ++c) {
                // One channel at a time, from the interleaved bytes into plain floats.
                for (int x = 0; x < w; ++x) values[x] = p[static_cast<size_t>(x) * sch + c];
                spectra.forward(values, w, line + binFloats * c, work);
            }
        });
    // The blocks work per chunk of 512 floats of the spectra.
    for (size_t begin = 0; begin < binFloats; begin += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, binFloats - begin));
        // Reset for each chunk: the first row to reach an output row sets its chunk, the later
        // ones add.
        bool started[kBlockRows] = {};
        // Each row's chunk is read once for all output rows of the block it
        // reaches; every output row still adds its rows in row order.
        for (int yy = low; yy <= high; ++yy) {
            const float* line = lines[static_cast<size_t>(yy - low)] + begin;
            // Output rows b with |yy - (first + b)| <= r - 1. Example: r = 3, first 10, yy 8 gives
            // only b = 0.
            for (int b = std::max(0, yy - first - (r - 1)); b < count && b <= yy - first + (r - 1); ++b) {
                float* acc = block + lineFloats * b + begin;
                // The kernel depends only on |dy|, because the disc is symmetric top to bottom.
                const float* kernel = spectra.row(std::abs(yy - first - b)) + begin;
                for (int c = 0; c < cc; ++c)
                    multiplyAddRow(acc + binFloats * c, line + binFloats * c, kernel, n, started[b]);
                started[b] = true;
            }
        }
    }
    // Each output row and channel is turned back into w values and interleaved by channel like the
    // sumDisc sums.
    for (int b = 0; b < count; ++b)
        for (int c = 0; c < cc; ++c) {
            spectra.inverse(block + lineFloats * b + binFloats * c, work);
            float* out = sums + outFloats * b + c;
            for (int x = 0; x < w; ++x) out[static_cast<size_t>(x) * cc] = work[x];
        }
}

// Writes colours first .. first + colours - 1 of row y; sums holds stride floats per pixel,
// starting at colour first.
void FilterFunctorBloom::finishRow(int y, const float* sums, int stride, int first, int colours)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int r = m_iRadius;
    const int sch = m_iSrcChannels;
    const unsigned char* src = m_pSrc + static_cast<size_t>(y) * w * sch;
    unsigned char* dst = m_pDst + static_cast<size_t>(y) * w * m_iDstChannels;
    // The disc's rows clipped to the picture. Example: y = 1, r = 5 gives dy from -1 to 5 when h
    // is large.
    const int y0 = std::max(-r, -y), y1 = std::min(r, h - 1 - y);
    // Pixels whose disc lies whole inside the row share one weight sum; the
    // others near the ends have their own. The pixel itself (weight 1) is in
    // the sums but is no neighbour.
    const int inFirst = std::min(r, w), inEnd = std::max(inFirst, w - r);
    // Pixels x in [r, w - r) see the whole horizontal span, so one clipped weight serves them all.
    const float interior = inEnd > inFirst ? static_cast<float>(discWeight(-r, r, y0, y1) - 1.0) : 0.0f;
    float edges[kMaxEdge];
    // Example: w = 5, r = 3 gives inFirst 3 and inEnd 3, so edges 0 .. 2 and 3 .. 4 and no
    // interior.
    const int edgeCount[2] = {inFirst, w - inEnd};
    const int edgeStart[2] = {0, inEnd};
    for (int side = 0; side < 2; ++side) {
        // A disc wider than the table of edges (never at the panel's sizes
        // on a picture it fits) takes the per-pixel path in pieces.
        for (int begin = 0; begin < edgeCount[side]; begin += kMaxEdge) {
            // Takes edge pixels in pieces of at most kMaxEdge so the edges array never overflows.
            const int n = std::min(kMaxEdge, edgeCount[side] - begin);
            const int x0 = edgeStart[side] + begin;
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                // Each edge pixel clips the disc at the left and right of the picture, which the
                // interior weight cannot show.
                edges[i] = static_cast<float>(discWeight(std::max(-r, -x), std::min(r, w - 1 - x), y0, y1) - 1.0);
            }
            for (int c = first; c < first + colours; ++c) {
                const size_t at = static_cast<size_t>(x0);
                bloomGlowRow(dst + at * m_iDstChannels + c, m_iDstChannels, src + at * sch + c, sch,
                             sums + at * stride + (c - first), stride, n, edges, 0.0f, m_fBrightness, m_fGain);
            }
        }
    }
    // bloomGlowRow gets null edges and one interior weight for the whole middle stretch.
    if (inEnd > inFirst)
        for (int c = first; c < first + colours; ++c) {
            const size_t at = static_cast<size_t>(inFirst);
            bloomGlowRow(dst + at * m_iDstChannels + c, m_iDstChannels, src + at * sch + c, sch,
                         sums + at * stride + (c - first), stride, inEnd - inFirst, nullptr, interior, m_fBrightness,
                         m_fGain);
        }
}

// Separable sums for one row: a vertical pass per term over the pair rows, then one horizontal
// pass across all the terms.
void FilterFunctorBloom::sumSeparable(int, float* sums, const float* const* pairRows)
{
    const Separable& sep = *m_separable;
    const int r = m_iRadius;
    const int cc = m_iChannels;
    const size_t rowFloats = static_cast<size_t>(m_iWidth + 2 * r) * cc;
    const size_t outFloats = static_cast<size_t>(m_iWidth) * cc;
    bool unused = false;
    // m_columns holds one padded column-sum line per term and is scratch like m_sums.
    float* columns = m_columns.get(rowFloats * static_cast<size_t>(sep.terms), unused);
    constexpr int kMaxRows = 64;
    const float* rows[kMaxRows];
    float rowWeights[kMaxRows];
    // Per term: the column sums of the padded rows with the term's profile.
    for (int k = 0; k < sep.terms; ++k) {
        const float* profile = sep.profiles.data() + static_cast<size_t>(k) * (r + 1);
        float* column = columns + rowFloats * static_cast<size_t>(k);
        int count = 0;
        bool add = false;
        // The profile is even, so each pair row (y + d plus y - d) takes profile[d] once.
        for (int d = 0; d <= r; ++d) {
            // Null pair rows lie wholly outside the picture or outside the disc.
            if (!pairRows[d]) continue;
            rows[count] = pairRows[d];
            rowWeights[count] = profile[d];
            if (++count == kMaxRows) {
                addWeightedRows(column, static_cast<int>(rowFloats), rows, rowWeights, count, add);
                count = 0;
                add = true;
            }
        }
        // Flushes the last batch for this term; it also runs for a term with no rows at all, so
        // the term's column line is written.
        if (count > 0 || !add) addWeightedRows(column, static_cast<int>(rowFloats), rows, rowWeights, count, add);
    }
    // Then along the row, every term with its factor.
    int count = 0;
    bool add = false;
    // All terms feed one sequence of batches, so sums is overwritten once and added to afterwards.
    for (int k = 0; k < sep.terms; ++k) {
        const float* profile = sep.profiles.data() + static_cast<size_t>(k) * (r + 1);
        const float* column = columns + rowFloats * static_cast<size_t>(k);
        for (int dx = -r; dx <= r; ++dx) {
            rows[count] = column + static_cast<size_t>(dx + r) * cc;
            // The factor turns the product of the term's two profiles into that term's share of
            // the disc weight at (dx, dy).
            rowWeights[count] = sep.factors[static_cast<size_t>(k)] * profile[std::abs(dx)];
            if (++count == kMaxRows) {
                addWeightedRows(sums, static_cast<int>(outFloats), rows, rowWeights, count, add);
                count = 0;
                add = true;
            }
        }
    }
    // Sends the last partial batch, or an empty one with add false if no batch was sent.
    if (count > 0 || !add) addWeightedRows(sums, static_cast<int>(outFloats), rows, rowWeights, count, add);
}

// Fills m_parameters with the defaults of every descriptor, base ones included.
LayerBloom::LayerBloom(int id) : LayerFilter(id)
{
    m_iType = 7;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerBloom::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerBloom::getParameterDescriptors()
{
    // Built once; later calls return the cached vector.
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Size", "size", 10.0f, 3.0f, 60.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Brightness", "brightness", 1.0f, 0.0f, 10.0f));
    return m_parameterDescriptors;
}

// Reads the size and brightness, then runs either the in-place plane path or a row pass over a
// copy.
ProcessResult LayerBloom::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply bloom filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    // The cost grows with the disc's area: a stored size beyond the largest
    // the panel offers (60 thousandths) counts as that.
    ParameterMap largestSize;
    // The size at the panel's largest value, turned into pixels, caps the radius.
    nk::set_param("size", largestSize, 60);
    const int largest = relativePixels(largestSize, "size", image, 15, 1 << 20);
    const int radius = relativePixels(m_parameters, "size", image, 15, largest);
    // The brightness falls back to 2.0 when missing, and the gain is always 1.0.
    const float brightness = readFloat(m_parameters, "brightness", 2.0f);
    const int w = image->m_iWidth, h = image->m_iHeight;
    // The plane path writes into the image directly and returns without calling runPass.
    if (FilterFunctorBloom::planeIsCheaper(w, h, radius)) {
        // The plane reads each colour whole before it writes it: no copy.
        FilterFunctorBloom bloom(image->m_pData, image->m_iChannels, image->m_pData, image->m_iChannels, radius,
                                 brightness, 1.0f);
        // The method must be forced before setSize, because setSize builds m_plane only for Plane
        // and also the table that finishRow needs.
        bloom.m_forced = FilterFunctorBloom::Method::Plane;
        bloom.setSize(w, h);
        // Runs the whole convolution on the worker pool's threads and writes every row through
        // finishPlaneRow.
        bloom.runPlane(FilterWorkerPool::threadCount());
        return ProcessDone;
    }
    // Row passes read neighbours up to r rows away, so they read a copy that the rows already
    // written cannot alter.
    const std::shared_ptr<Image> source = copyInBands(*image);
    Image& copy = *source;
    // The functor reads the copy and writes the image; the method is left at its default.
    if (!runPass(image->m_iWidth, image->m_iHeight,
                 FilterFunctorBloom(copy.m_pData, copy.m_iChannels, image->m_pData, image->m_iChannels, radius,
                                    brightness, 1.0f)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
