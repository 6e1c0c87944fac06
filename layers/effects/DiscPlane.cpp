#include "layers/effects/DiscPlane.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/FilterWorkerPool.h"

namespace inkwave {

namespace {

constexpr int L = LaneFft::kLanes;

// Runs task(i) for i in [0, count) on up to `threads` workers, each taking
// the next index as it finishes one. Which worker does which index never
// changes a result: each index writes its own part.
template <class Task>
void forTasks(int threads, int count, Task&& task)
{
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    struct Context {
        std::atomic<int> next{0};
        int count;
        Task* task;
    } context;
    context.count = count;
    context.task = &task;
    FilterWorkerPool::runBands(std::min(threads, count), [](void* c, int) {
        Context& x = *static_cast<Context*>(c);
        for (int i = x.next++; i < x.count; i = x.next++) (*x.task)(i);
    }, &context);
}

// Per-thread room for the lanes of one transform (re, im and the transform's
// work space) and one picture row.
float* threadScratch(size_t floats)
{
    thread_local std::vector<float> scratch;
    if (scratch.size() < floats) scratch.assign(floats, 0.0f);
    return scratch.data();
}

// The spectrum rows of the picture, one colour at a time. The last one used
// is kept: a 4K picture's takes tens of megabytes, which the allocator would
// otherwise map and fault in on every run.
std::mutex spareMutex;
std::vector<float>& spare()
{
    static std::vector<float> kept;
    return kept;
}

std::vector<float> takePlane(size_t floats)
{
    std::vector<float> plane;
    {
        std::lock_guard<std::mutex> lock(spareMutex);
        plane.swap(spare());
    }
    if (plane.size() != floats) {
        plane.clear();
        plane.shrink_to_fit();
        plane.resize(floats);
    }
    return plane;
}

void givePlane(std::vector<float>&& plane)
{
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spare().size() < plane.size()) spare().swap(plane);
}

std::mutex keptMutex;
// The last few spectra made, newest first, within a byte budget.
std::vector<std::shared_ptr<const DiscPlane>>& kept()
{
    static std::vector<std::shared_ptr<const DiscPlane>> list;
    return list;
}
constexpr size_t kKeptPlanes = 4;

}  // namespace

int DiscPlane::rowLengthFor(int width, int radius)
{
    // Outputs 0 .. width - 1 read inputs up to radius - 1 either side; the
    // ones outside the row must land on zeros.
    const int least = std::max(width + radius - 1, 2);
    return 2 * LaneFft::smoothAtLeast((least + 1) / 2);
}

int DiscPlane::columnLengthFor(int height, int radius)
{
    return LaneFft::smoothAtLeast(std::max(height + radius - 1, 1));
}

namespace {

int wholeLanes(int n)
{
    return (n + L - 1) / L * L;
}

}  // namespace

DiscPlane::DiscPlane(int width, int height, int radius, const std::vector<std::vector<float>>& rows)
    : m_iWidth(width),
      m_iHeight(height),
      m_iRadius(radius),
      m_iHalf(rowLengthFor(width, radius) / 2),
      m_iHalfLanes(wholeLanes(m_iHalf)),
      m_iBins(m_iHalf + 1),
      m_iStride(wholeLanes(m_iHalf + 1)),
      m_iColumnLength(columnLengthFor(height, radius)),
      m_rows(m_iHalf),
      m_columns(m_iColumnLength)
{
    // The disc's rows |dy| = d, each wrapped around its row (dx and -dx),
    // taken along the rows; then every frequency's column, with the rows
    // -d placed at the column's end, taken along the columns.
    const int count = static_cast<int>(rows.size());
    const int length = 2 * m_iHalf;
    // The rows' spectra; forwardRows writes every value that is read.
    std::unique_ptr<float[]> spectra(new float[static_cast<size_t>(wholeLanes(std::max(count, 1))) * 2 * m_iStride]);
    // Made on the workers too: a new radius on a 4K picture would otherwise
    // cost its run some 15 ms more.
    const int threads = FilterWorkerPool::threadCount();
    const size_t scratchSize = scratchFloats();
    forTasks(threads, (count + L - 1) / L, [&](int batch) {
        forwardRows(batch * L, count, spectra.get(),
                    [&](int y, float* line) {
                        const std::vector<float>& w = rows[static_cast<size_t>(y)];
                        std::fill(line, line + length, 0.0f);
                        for (size_t dx = 0; dx < w.size(); ++dx) {
                            line[dx] = w[dx];
                            if (dx > 0) line[static_cast<size_t>(length) - dx] = w[dx];
                        }
                    },
                    threadScratch(scratchSize));
    });
    // Every value is written by one of the strips below, which also take
    // the first touch of its pages.
    m_kernel.reset(new float[static_cast<size_t>(m_iColumnLength) * m_iStride]);
    // Forward row and column transforms give 2 x the true spectrum here (the
    // real rows' unpacking doubles it); a run multiplies by 2 x 2 x half the
    // row length x the column length on its way through and back.
    const float scale = 1.0f / (4.0f * static_cast<float>(length) * static_cast<float>(m_iColumnLength));
    forTasks(threads, m_iStride / L, [&](int strip) {
        float* re = threadScratch(scratchSize);
        float* im = re + m_columns.partFloats();
        float* work = im + m_columns.partFloats();
        std::fill(re, re + 2 * m_columns.partFloats(), 0.0f);
        for (int d = 0; d < count; ++d) {
            const float* from = spectra.get() + static_cast<size_t>(d) * 2 * m_iStride + static_cast<size_t>(strip) * L;
            std::copy(from, from + L, re + static_cast<size_t>(d) * L);
            if (d > 0) std::copy(from, from + L, re + static_cast<size_t>(m_iColumnLength - d) * L);
        }
        m_columns.forward(re, im, work);
        for (int ky = 0; ky < m_iColumnLength; ++ky)
            for (int j = 0; j < L; ++j)
                m_kernel[static_cast<size_t>(ky) * m_iStride + static_cast<size_t>(strip) * L + j] =
                    re[static_cast<size_t>(ky) * L + j] * scale;
    });
}

size_t DiscPlane::lanePart() const
{
    return static_cast<size_t>(std::max(std::max(m_iStride, m_iHalfLanes), m_iColumnLength)) * L;
}

size_t DiscPlane::scratchFloats() const
{
    // Lanes re, im, the transforms' work (two parts), a spectrum (two parts);
    // 16 rows of even and of odd values; one picture row.
    return 6 * lanePart() + 2 * static_cast<size_t>(L) * m_iHalfLanes + 2 * static_cast<size_t>(m_iHalfLanes);
}

DiscPlane::Scratch DiscPlane::split(float* scratch) const
{
    const size_t part = lanePart();
    const size_t rows = static_cast<size_t>(L) * m_iHalfLanes;
    return {scratch, scratch + part, scratch + 2 * part, scratch + 4 * part, scratch + 5 * part,
            scratch + 6 * part, scratch + 6 * part + rows, scratch + 6 * part + 2 * rows};
}

template <class Fill>
void DiscPlane::forwardRows(int first, int rows, float* plane, Fill&& fill, float* scratch) const
{
    const int half = m_iHalf;
    const int laneRows = m_iHalfLanes;
    const Scratch lanes = split(scratch);
    float *re = lanes.re, *im = lanes.im, *work = lanes.work, *outRe = lanes.spectrumRe, *outIm = lanes.spectrumIm;
    float *evens = lanes.evens, *odds = lanes.odds, *line = lanes.line;
    // Row y's value pairs (2n, 2n + 1) as one complex value: a real row of
    // 2 x half values through a complex transform of half.
    for (int b = 0; b < L; ++b) {
        const int y = first + b;
        if (y < rows)
            fill(y, line);
        else
            std::fill(line, line + 2 * half, 0.0f);
        float* e = evens + static_cast<size_t>(b) * laneRows;
        float* o = odds + static_cast<size_t>(b) * laneRows;
        for (int n = 0; n < half; ++n) {
            e[n] = line[2 * n];
            o[n] = line[2 * n + 1];
        }
        std::fill(e + half, e + laneRows, 0.0f);
        std::fill(o + half, o + laneRows, 0.0f);
    }
    for (int n = 0; n < laneRows; n += L) {
        LaneFft::transposeSquare(evens + n, static_cast<size_t>(laneRows), re + static_cast<size_t>(n) * L, L);
        LaneFft::transposeSquare(odds + n, static_cast<size_t>(laneRows), im + static_cast<size_t>(n) * L, L);
    }
    m_rows.forwardReal(re, im, work, outRe, outIm);
    std::fill(outRe + static_cast<size_t>(m_iBins) * L, outRe + static_cast<size_t>(m_iStride) * L, 0.0f);
    std::fill(outIm + static_cast<size_t>(m_iBins) * L, outIm + static_cast<size_t>(m_iStride) * L, 0.0f);
    float* to = plane + static_cast<size_t>(first) * 2 * m_iStride;
    for (int k = 0; k < m_iStride; k += L) {
        LaneFft::transposeSquare(outRe + static_cast<size_t>(k) * L, L, to + k, 2 * static_cast<size_t>(m_iStride));
        LaneFft::transposeSquare(outIm + static_cast<size_t>(k) * L, L, to + m_iStride + k,
                                 2 * static_cast<size_t>(m_iStride));
    }
}

void DiscPlane::columns(int strip, float* plane, float* scratch) const
{
    const int rows = m_iHeight;
    const size_t part = m_columns.partFloats();
    float* re = scratch;
    float* im = re + part;
    float* work = im + part;
    const size_t offset = static_cast<size_t>(strip) * L;
    for (int y = 0; y < rows; ++y) {
        const float* r = plane + static_cast<size_t>(y) * 2 * m_iStride + offset;
        std::memcpy(re + static_cast<size_t>(y) * L, r, L * sizeof(float));
        std::memcpy(im + static_cast<size_t>(y) * L, r + m_iStride, L * sizeof(float));
    }
    std::fill(re + static_cast<size_t>(rows) * L, re + part, 0.0f);
    std::fill(im + static_cast<size_t>(rows) * L, im + part, 0.0f);
    m_columns.forward(re, im, work);
    const float* kernel = m_kernel.get() + offset;
    for (int ky = 0; ky < m_iColumnLength; ++ky) {
        const float* k = kernel + static_cast<size_t>(ky) * m_iStride;
        float* a = re + static_cast<size_t>(ky) * L;
        float* b = im + static_cast<size_t>(ky) * L;
        for (int j = 0; j < L; ++j) {
            a[j] *= k[j];
            b[j] *= k[j];
        }
    }
    m_columns.inverse(re, im, work);
    for (int y = 0; y < rows; ++y) {
        float* r = plane + static_cast<size_t>(y) * 2 * m_iStride + offset;
        std::memcpy(r, re + static_cast<size_t>(y) * L, L * sizeof(float));
        std::memcpy(r + m_iStride, im + static_cast<size_t>(y) * L, L * sizeof(float));
    }
}

void DiscPlane::inverseRows(int first, const float* plane, float* scratch) const
{
    const int laneRows = m_iHalfLanes;
    const Scratch lanes = split(scratch);
    float *re = lanes.re, *im = lanes.im, *work = lanes.work, *inRe = lanes.spectrumRe, *inIm = lanes.spectrumIm;
    float *evens = lanes.evens, *odds = lanes.odds;
    const float* from = plane + static_cast<size_t>(first) * 2 * m_iStride;
    for (int k = 0; k < m_iStride; k += L) {
        LaneFft::transposeSquare(from + k, 2 * static_cast<size_t>(m_iStride), inRe + static_cast<size_t>(k) * L, L);
        LaneFft::transposeSquare(from + m_iStride + k, 2 * static_cast<size_t>(m_iStride),
                                 inIm + static_cast<size_t>(k) * L, L);
    }
    m_rows.inverseReal(inRe, inIm, re, im, work);
    for (int n = 0; n < laneRows; n += L) {
        LaneFft::transposeSquare(re + static_cast<size_t>(n) * L, L, evens + n, static_cast<size_t>(laneRows));
        LaneFft::transposeSquare(im + static_cast<size_t>(n) * L, L, odds + n, static_cast<size_t>(laneRows));
    }
}

void DiscPlane::convolve(const unsigned char* pixels, int channels, int colours, int threads, RowSink sink,
                         void* context) const
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    const int half = m_iHalf;
    const int laneRows = m_iHalfLanes;
    const int batches = (h + L - 1) / L;
    std::vector<float> plane = takePlane(static_cast<size_t>(batches) * L * 2 * m_iStride);
    const size_t scratch = scratchFloats();
    const int strips = m_iStride / L;
    for (int c = 0; c < colours; ++c) {
        forTasks(threads, batches, [&](int batch) {
            forwardRows(batch * L, h, plane.data(),
                        [&](int y, float* line) {
                            const unsigned char* p = pixels + static_cast<size_t>(y) * w * channels + c;
                            for (int x = 0; x < w; ++x) line[x] = static_cast<float>(p[static_cast<size_t>(x) * channels]);
                            std::fill(line + w, line + 2 * half, 0.0f);
                        },
                        threadScratch(scratch));
        });
        forTasks(threads, strips, [&](int strip) { columns(strip, plane.data(), threadScratch(scratch)); });
        forTasks(threads, batches, [&](int batch) {
            const Scratch lanes = split(threadScratch(scratch));
            inverseRows(batch * L, plane.data(), lanes.re);
            const float* evens = lanes.evens;
            const float* odds = lanes.odds;
            float* line = lanes.line;
            for (int b = 0; b < L && batch * L + b < h; ++b) {
                const float* e = evens + static_cast<size_t>(b) * laneRows;
                const float* o = odds + static_cast<size_t>(b) * laneRows;
                for (int n = 0; 2 * n < w; ++n) {
                    line[2 * n] = e[n];
                    line[2 * n + 1] = o[n];
                }
                sink(context, c, batch * L + b, line);
            }
        });
    }
    givePlane(std::move(plane));
}

std::shared_ptr<const DiscPlane> DiscPlane::find(int width, int height, int radius)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    for (const auto& p : kept())
        if (p->m_iWidth == width && p->m_iHeight == height && p->m_iRadius == radius) return p;
    return nullptr;
}

std::shared_ptr<const DiscPlane> DiscPlane::keep(std::shared_ptr<const DiscPlane> plane)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    auto& list = kept();
    // Another thread may have made the same triple meanwhile: share its copy.
    for (const auto& p : list)
        if (p->m_iWidth == plane->m_iWidth && p->m_iHeight == plane->m_iHeight && p->m_iRadius == plane->m_iRadius)
            return p;
    list.insert(list.begin(), plane);
    if (list.size() > kKeptPlanes) list.pop_back();
    return plane;
}

}  // namespace inkwave
