#pragma once

#include <algorithm>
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

// Runs a functor over every pixel of a width x height pass, in horizontal
// bands of rows, one band per usable CPU, each band with its own copy of
// the functor. Reducing functors merge their band copies into m_functor, in
// band order, after all bands have finished. Passes under 40 rows, or on a
// single thread, run on the calling thread.
template <class F>
class Filter {
public:
    Filter(int width, int height, const F& functor)
        : m_iWidth(width), m_iHeight(height), m_functor(functor) {
        m_functor.setSize(width, height);
    }

    bool doWork() { return doWork(FilterWorkerPool::threadCount()); }

    bool doWork(int threads) {
        const int n = threads < 1 ? 1 : threads;
        if (n >= 2 && m_iHeight > 39) {
            holdCopies(n);
            const std::vector<std::pair<int, int>> bands =
                filterBands(m_iHeight, n, m_functor.m_iMarginTop, m_functor.m_iMarginBottom);
            Pass pass{this, &bands};
            FilterWorkerPool::runBands(n, &Filter::runBand, &pass);
            for (int i = 0; i < n; ++i) m_functor.combine(m_functors[i], i);
        } else {
            holdCopies(1);
            solve(m_functor.m_iMarginTop, m_iHeight - m_functor.m_iMarginBottom, 0);
            m_functor.combine(m_functors[0], 0);
        }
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
    };

    static void runBand(void* context, int band) {
        Pass* pass = static_cast<Pass*>(context);
        const std::pair<int, int>& rows = (*pass->bands)[band];
        pass->filter->solve(rows.first, rows.second, band);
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
