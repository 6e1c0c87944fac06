#include "layers/effects/DiscSpectra.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include <kiss_fftr.h>

namespace inkwave {

namespace {

// A forward and an inverse real transform of one length. A plan writes into
// its own buffer while it runs, so plans are kept per thread, never shared.
struct Plan {
    int length = 0;
    kiss_fftr_cfg forward = nullptr;
    kiss_fftr_cfg inverse = nullptr;

    explicit Plan(int n) : length(n), forward(kiss_fftr_alloc(n, 0, nullptr, nullptr)), inverse(kiss_fftr_alloc(n, 1, nullptr, nullptr)) {}
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan()
    {
        kiss_fftr_free(forward);
        kiss_fftr_free(inverse);
    }
};

const Plan& planFor(int length)
{
    // A few lengths per thread: the picture's width rarely changes.
    thread_local std::vector<std::unique_ptr<Plan>> plans;
    for (size_t i = 0; i < plans.size(); ++i)
        if (plans[i]->length == length) {
            std::rotate(plans.begin(), plans.begin() + static_cast<long>(i), plans.begin() + static_cast<long>(i) + 1);
            return *plans.front();
        }
    if (plans.size() >= 4) plans.pop_back();
    plans.insert(plans.begin(), std::make_unique<Plan>(length));
    if (!plans.front()->forward || !plans.front()->inverse) {
        plans.erase(plans.begin());
        throw std::bad_alloc();
    }
    return *plans.front();
}

std::mutex keptMutex;
// The last few spectra made, newest first.
std::vector<std::shared_ptr<const DiscSpectra>>& kept()
{
    static std::vector<std::shared_ptr<const DiscSpectra>> list;
    return list;
}

}  // namespace

int DiscSpectra::lengthFor(int width, int radius)
{
    // Outputs 0..width-1 read inputs -radius..width-1+radius; the ones
    // outside the row must land on the zeros after it.
    return static_cast<int>(kiss_fftr_next_fast_size_real(std::max(width + radius, 2)));
}

DiscSpectra::DiscSpectra(int length, int radius, const std::vector<std::vector<float>>& rows)
    : m_iLength(length), m_iRadius(radius)
{
    const int n = bins();
    m_spectra.assign(static_cast<size_t>(radius) * 2 * n, 0.0f);
    std::vector<float> row(static_cast<size_t>(length));
    std::vector<float> work(static_cast<size_t>(length));
    std::vector<float> spectrum(static_cast<size_t>(2 * n));
    const float scale = 1.0f / static_cast<float>(length);
    for (int d = 0; d < radius; ++d) {
        // The row centred on index 0, its left half wrapped to the end.
        std::fill(row.begin(), row.end(), 0.0f);
        const std::vector<float>& weights = rows[static_cast<size_t>(d)];
        for (size_t dx = 0; dx < weights.size() && static_cast<int>(dx) < length / 2; ++dx) {
            row[dx] = weights[dx];
            if (dx > 0) row[static_cast<size_t>(length) - dx] = weights[dx];
        }
        forward(row.data(), length, spectrum.data(), work.data());
        float* out = m_spectra.data() + static_cast<size_t>(d) * 2 * n;
        for (int k = 0; k < n; ++k) out[2 * k] = out[2 * k + 1] = spectrum[static_cast<size_t>(2 * k)] * scale;
    }
}

void DiscSpectra::forward(const float* values, int count, float* spectrum, float* work) const
{
    const float* in = values;
    if (count < m_iLength) {
        std::memcpy(work, values, static_cast<size_t>(count) * sizeof(float));
        std::fill(work + count, work + m_iLength, 0.0f);
        in = work;
    }
    kiss_fftr(planFor(m_iLength).forward, in, reinterpret_cast<kiss_fft_cpx*>(spectrum));
}

void DiscSpectra::inverse(const float* spectrum, float* out) const
{
    kiss_fftri(planFor(m_iLength).inverse, reinterpret_cast<const kiss_fft_cpx*>(spectrum), out);
}

std::shared_ptr<const DiscSpectra> DiscSpectra::find(int length, int radius)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    for (const auto& s : kept())
        if (s->m_iLength == length && s->m_iRadius == radius) return s;
    return nullptr;
}

std::shared_ptr<const DiscSpectra> DiscSpectra::keep(std::shared_ptr<const DiscSpectra> spectra)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    auto& list = kept();
    // Another thread may have made the same pair meanwhile: share its copy.
    for (const auto& s : list)
        if (s->m_iLength == spectra->m_iLength && s->m_iRadius == spectra->m_iRadius) return s;
    list.insert(list.begin(), spectra);
    if (list.size() > 4) list.pop_back();
    return spectra;
}

}  // namespace inkwave
