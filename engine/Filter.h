#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/FilterWorkerPool.h"

namespace inkwave {

// Row bands of a pass: `threads` bands of height / threads rows, the last one
// taking the remainder. Each band is clamped to the rows the margins leave,
// [top, height - bottom); a band outside them comes back empty (first >= end).
inline std::vector<std::pair<int, int>> filterBands(int height, int threads, int marginTop,
                                                    int marginBottom) {
    std::vector<std::pair<int, int>> bands;
    if (threads < 1) threads = 1;
    bands.reserve(static_cast<size_t>(threads));
    const int band = height / threads;
    const int lowest = marginTop;
    const int highest = height - marginBottom;
    int previousEnd = 0;
    for (int i = 0; i < threads; ++i) {
        int first = previousEnd;
        int end = (i == threads - 1) ? highest : previousEnd + band;
        previousEnd += band;
        first = std::max(first, lowest);
        end = std::min(end, highest);
        if (end < first) end = first;
        bands.emplace_back(first, end);
    }
    return bands;
}

// Work a band should at least hold for its thread to pay: waking a worker,
// and the pass waiting for the last band, cost tens to hundreds of
// microseconds (more on a busy machine).
constexpr double kFilterBandNanoseconds = 100e3;

// Bands for a pass of `pixels` at `nsPerPixel` (0: not known yet, every
// thread) on up to `threads`: enough that each holds kFilterBandNanoseconds.
inline int bandsForWork(int threads, double pixels, double nsPerPixel) {
    if (threads <= 1 || !(nsPerPixel > 0.0)) return threads < 1 ? 1 : threads;
    const double bands = pixels * nsPerPixel / kFilterBandNanoseconds;
    return bands >= threads ? threads : (bands < 1.0 ? 1 : static_cast<int>(bands));
}

// Pieces a band may be cut into so that threads share a pass's rows as they
// come free; a piece keeps at least kFilterPieceMinRows rows and
// kFilterPieceRowsPerOverlap times the rows its functor prepares again.
constexpr int kFilterPiecesPerBand = 4;
constexpr int kFilterPieceMinRows = 8;
constexpr int kFilterPieceRowsPerOverlap = 8;

// Pieces of rows for a pass of `height` rows on `bands` threads whose functor
// prepares `overlapRows` rows again at each piece (-1: one piece a band).
inline int piecesForPass(int bands, int height, int overlapRows, double pixels, double nsPerPixel) {
    if (overlapRows < 0 || bands < 2) return bands;
    const int byWork = bandsForWork(kFilterPiecesPerBand * bands, pixels, nsPerPixel);
    const int byRows = height / std::max(kFilterPieceMinRows, kFilterPieceRowsPerOverlap * overlapRows);
    return std::max(bands, std::min(byWork, byRows));
}

// Runs a functor over every pixel of a width x height pass, in horizontal
// bands of rows, one band per usable CPU, each band with its own copy of
// the functor. Reducing functors merge their band copies into m_functor, in
// band order, after all bands have finished. Passes under 40 rows, or on a
// single thread, run on the calling thread. Without a set thread count, a
// pass whose work (measured on the earlier passes of the same functor type)
// is too small to gain from every thread runs fewer bands; every functor
// gives the same result for any number of bands. A functor that states its
// band overlap (bandOverlapRows) and reduces nothing has its rows cut into
// more pieces than bands, taken by the band copies as they come free.
template <class F>
class Filter {
public:
    Filter(int width, int height, const F& functor)
        : m_iWidth(width), m_iHeight(height), m_functor(functor) {
        m_functor.setSize(width, height);
    }

    bool doWork() {
        const int threads = FilterWorkerPool::threadCount();
        if (FilterWorkerPool::threadCountIsSet()) return doWork(threads);
        return doWork(bandsForWork(threads, pixels(), nsPerPixel().load(std::memory_order_relaxed)));
    }

    bool doWork(int threads) {
        const int n = threads < 1 ? 1 : threads;
        std::atomic<int64_t> work{0};
        if (n >= 2 && m_iHeight > 39) {
            holdCopies(n);
            const std::vector<std::pair<int, int>> bands =
                filterBands(m_iHeight, piecesFor(n), m_functor.m_iMarginTop, m_functor.m_iMarginBottom);
            std::atomic<int> next{0};
            Pass pass{this, &bands, &work, &next};
            FilterWorkerPool::runBands(n, &Filter::runBand, &pass);
            for (int i = 0; i < n; ++i) m_functor.combine(m_functors[i], i);
        } else {
            holdCopies(1);
            timedSolve(m_functor.m_iMarginTop, m_iHeight - m_functor.m_iMarginBottom, 0, work);
            m_functor.combine(m_functors[0], 0);
        }
        learn(work.load());
        return true;
    }

    // Rows firstRow .. endRow - 1 with the band's copy.
    void solve(int firstRow, int endRow, int band) {
        if (firstRow >= endRow) return;
        if constexpr (std::is_copy_assignable<F>::value) {
            // A local copy lets the compiler keep the functor's fields in
            // registers: writes through its byte arrays cannot alias a local.
            F f(m_functors[band]);
            run(f, firstRow, endRow);
            m_functors[band] = f;
        } else {
            run(m_functors[band], firstRow, endRow);
        }
    }

    int m_iWidth;
    int m_iHeight;
    F m_functor;
    std::vector<F> m_functors;

private:
    struct Pass {
        Filter* filter;
        const std::vector<std::pair<int, int>>* bands;
        std::atomic<int64_t>* work;  // nanoseconds spent in the bands
        std::atomic<int>* next;      // the next piece to take, when there are more pieces than bands
    };

    // Band b runs with copy b. With more pieces than bands each band takes
    // pieces until none is left, so a thread that starts late (a busy
    // machine) leaves its share to the threads already running.
    static void runBand(void* context, int band) {
        Pass* pass = static_cast<Pass*>(context);
        const std::vector<std::pair<int, int>>& pieces = *pass->bands;
        if (pieces.size() == pass->filter->m_functors.size()) {
            pass->filter->timedSolve(pieces[band].first, pieces[band].second, band, *pass->work);
            return;
        }
        for (int p = pass->next->fetch_add(1); p < static_cast<int>(pieces.size()); p = pass->next->fetch_add(1))
            pass->filter->timedSolve(pieces[p].first, pieces[p].second, band, *pass->work);
    }

    // Pieces of rows for a pass on `bands` threads: one a band, unless the
    // functor gives the same bytes whichever rows its copies take (no
    // reduction, overlap known) and the measured work fills more pieces of
    // kFilterBandNanoseconds whose overlap stays a small share of their rows.
    int piecesFor(int bands) const {
        return piecesForPass(bands, m_iHeight, isReducer() ? -1 : m_functor.bandOverlapRows(), pixels(),
                             nsPerPixel().load(std::memory_order_relaxed));
    }

    static constexpr bool isReducer() {
        return !std::is_same<decltype(&F::combine), void (FilterFunctor::*)(const FilterFunctor&, int)>::value;
    }

    void timedSolve(int firstRow, int endRow, int band, std::atomic<int64_t>& work) {
        const auto start = std::chrono::steady_clock::now();
        solve(firstRow, endRow, band);
        const auto spent = std::chrono::steady_clock::now() - start;
        work.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(), std::memory_order_relaxed);
    }

    double pixels() const { return static_cast<double>(m_iWidth) * static_cast<double>(m_iHeight); }

    // The work per pixel of this functor type: the largest of the recent
    // passes (a heavier setting raises it at once, lighter ones lower it
    // slowly), so a pass is never cut into fewer bands than its work wants
    // for long.
    static std::atomic<double>& nsPerPixel() {
        static std::atomic<double> estimate{0.0};
        return estimate;
    }

    void learn(int64_t nanoseconds) {
        if (pixels() < 1.0) return;
        const double measured = static_cast<double>(nanoseconds) / pixels();
        std::atomic<double>& estimate = nsPerPixel();
        const double decayed = estimate.load(std::memory_order_relaxed) * 0.9;
        estimate.store(measured > decayed ? measured : decayed, std::memory_order_relaxed);
    }

    void holdCopies(int n) {
        while (static_cast<int>(m_functors.size()) < n) m_functors.push_back(m_functor);
        while (static_cast<int>(m_functors.size()) > n) m_functors.pop_back();
    }

    void run(F& f, int firstRow, int endRow) {
        const int width = m_iWidth;
        const int x0 = f.m_iMarginLeft;
        const int x1 = width - f.m_iMarginRight;
        for (int y = firstRow; y < endRow; ++y) {
            const int row = y * width;
            for (int x = x0; x < x1; ++x) f(x, y, row + x);
        }
    }
};

}  // namespace inkwave
