#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <new>
#if defined(__linux__)
#include <sched.h>
#endif
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Filter.h"
#include "engine/FilterWorkerPool.h"
#include "ThrowingBands.h"

using namespace inkwave;

namespace {

// Counts the visits of every pixel and records, per band copy, the rows it
// saw; combine collects the band copies in the order the filter merges them.
struct RecordingFunctor : FilterFunctor {
    int* visits = nullptr;
    int firstRow = INT_MAX;
    int lastRow = -1;
    long pixels = 0;
    std::vector<std::pair<int, int>>* merged = nullptr;
    std::vector<int>* mergeOrder = nullptr;

    void operator()(int x, int y, int i) {
        ASSERT_EQ(i, y * m_iWidth + x);
        ++visits[i];
        firstRow = std::min(firstRow, y);
        lastRow = std::max(lastRow, y);
        ++pixels;
    }
    void combine(const FilterFunctor& other, int band) override {
        const auto& o = static_cast<const RecordingFunctor&>(other);
        merged->emplace_back(o.firstRow, o.lastRow);
        mergeOrder->push_back(band);
        pixels += o.pixels;
    }
};

// Sums one channel over the image: a reducer.
struct SumFunctor : FilterFunctor {
    unsigned long long sum = 0;
    SumFunctor(unsigned char* src) : FilterFunctor(src, 1, nullptr, 0) {}
    void operator()(int, int, int i) { sum += m_pSrc[i]; }
    void combine(const FilterFunctor& other, int) override { sum += static_cast<const SumFunctor&>(other).sum; }
};

struct Pass {
    std::vector<int> visits;
    std::vector<std::pair<int, int>> merged;
    std::vector<int> order;
    long pixels = 0;
};

Pass runRecording(int width, int height, int threads, int left = 0, int top = 0, int right = 0, int bottom = 0) {
    Pass pass;
    pass.visits.assign(static_cast<size_t>(width) * height, 0);
    RecordingFunctor f;
    f.visits = pass.visits.data();
    f.merged = &pass.merged;
    f.mergeOrder = &pass.order;
    f.m_iMarginLeft = left;
    f.m_iMarginTop = top;
    f.m_iMarginRight = right;
    f.m_iMarginBottom = bottom;
    Filter<RecordingFunctor> filter(width, height, f);
    EXPECT_TRUE(filter.doWork(threads));
    EXPECT_EQ(static_cast<int>(filter.m_functors.size()), threads >= 2 && height >= 40 ? threads : 1);
    pass.pixels = filter.m_functor.pixels;
    return pass;
}

// Every pixel inside the margins visited exactly once, none outside.
void expectCoverage(const Pass& pass, int width, int height, int left, int top, int right, int bottom) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && x < width - right && y >= top && y < height - bottom;
            ASSERT_EQ(pass.visits[static_cast<size_t>(y) * width + x], inside ? 1 : 0) << x << "," << y;
        }
}

class FilterThreads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { FilterWorkerPool::setUsePool(GetParam()); }
    void TearDown() override {
        FilterWorkerPool::setUsePool(true);
        FilterWorkerPool::setMaxWorkerThreads(-1);
        FilterWorkerPool::setThreadCount(0);
    }
};

}  // namespace

TEST(FilterBands, SplitsRowsEvenlyAndGivesTheRemainderToTheLastBand) {
    using Bands = std::vector<std::pair<int, int>>;
    EXPECT_EQ(filterBands(100, 3, 0, 0), (Bands{{0, 33}, {33, 66}, {66, 100}}));
    EXPECT_EQ(filterBands(40, 8, 0, 0),
              (Bands{{0, 5}, {5, 10}, {10, 15}, {15, 20}, {20, 25}, {25, 30}, {30, 35}, {35, 40}}));
    // Margins clamp every band, not only the first and the last.
    const Bands clamped = filterBands(100, 4, 30, 30);
    ASSERT_EQ(clamped.size(), 4u);
    EXPECT_GE(clamped[0].first, clamped[0].second);
    EXPECT_EQ(clamped[1], std::make_pair(30, 50));
    EXPECT_EQ(clamped[2], std::make_pair(50, 70));
    EXPECT_GE(clamped[3].first, clamped[3].second);
    // More threads than rows: only the last band has rows.
    EXPECT_EQ(filterBands(3, 4, 0, 1), (Bands{{0, 0}, {0, 0}, {0, 0}, {0, 2}}));
}

TEST_P(FilterThreads, HundredRowsOnThreeThreadsRunThreeBandsMergedInOrder) {
    const Pass pass = runRecording(7, 100, 3);
    expectCoverage(pass, 7, 100, 0, 0, 0, 0);
    EXPECT_EQ(pass.merged, (std::vector<std::pair<int, int>>{{0, 32}, {33, 65}, {66, 99}}));
    EXPECT_EQ(pass.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pass.pixels, 700);
}

TEST_P(FilterThreads, ThirtyNineRowsStayOnTheCallingThreadFortyRowsAreSplit) {
    const Pass small = runRecording(5, 39, 8);
    expectCoverage(small, 5, 39, 0, 0, 0, 0);
    EXPECT_EQ(small.merged, (std::vector<std::pair<int, int>>{{0, 38}}));
    EXPECT_EQ(small.order, (std::vector<int>{0}));

    const Pass forty = runRecording(5, 40, 8);
    expectCoverage(forty, 5, 40, 0, 0, 0, 0);
    ASSERT_EQ(forty.merged.size(), 8u);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(forty.merged[b], std::make_pair(b * 5, b * 5 + 4));

    const Pass single = runRecording(5, 100, 1);
    EXPECT_EQ(single.merged, (std::vector<std::pair<int, int>>{{0, 99}}));
}

TEST_P(FilterThreads, MarginsAreNeverVisitedOnEitherPath) {
    struct Case { int width, height, threads, left, top, right, bottom; };
    const Case cases[] = {
        {9, 39, 8, 0, 0, 1, 1},  {9, 100, 4, 0, 0, 1, 1}, {9, 100, 1, 2, 3, 1, 1},
        // Top and bottom margins deeper than a band (band height 12).
        {6, 100, 8, 1, 30, 0, 30}, {6, 100, 8, 0, 95, 0, 10},
        // More threads than rows.
        {4, 50, 64, 0, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.threads);
        const Pass pass = runRecording(c.width, c.height, c.threads, c.left, c.top, c.right, c.bottom);
        expectCoverage(pass, c.width, c.height, c.left, c.top, c.right, c.bottom);
    }
}

TEST_P(FilterThreads, ReducerDeliversTheSameResultOnOneThreadAndOnMany) {
    const int width = 33, height = 97;
    std::vector<unsigned char> data(static_cast<size_t>(width) * height);
    unsigned long long expected = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + 3);
        expected += data[i];
    }
    for (int threads : {1, 2, 3, 8, 200}) {
        Filter<SumFunctor> filter(width, height, SumFunctor(data.data()));
        filter.doWork(threads);
        EXPECT_EQ(filter.m_functor.sum, expected) << threads << " threads";
    }
    Filter<SumFunctor> small(width, 39, SumFunctor(data.data()));
    small.doWork(8);
    ASSERT_EQ(small.m_functors.size(), 1u);
    EXPECT_EQ(small.m_functor.sum, small.m_functors[0].sum);
    EXPECT_GT(small.m_functor.sum, 0u);
}

TEST_P(FilterThreads, WorkersThatCannotStartLeaveTheirBandsToTheCallingThread) {
    for (int allowed : {0, 1, 2}) {
        SCOPED_TRACE(allowed);
        FilterWorkerPool::setMaxWorkerThreads(allowed);
        const Pass pass = runRecording(8, 100, 6, 0, 0, 1, 1);
        expectCoverage(pass, 8, 100, 0, 0, 1, 1);
        EXPECT_EQ(pass.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(pass.merged.front(), std::make_pair(0, 15));
        EXPECT_EQ(pass.merged.back(), std::make_pair(80, 98));
    }
}

TEST_P(FilterThreads, PassesFromSeveralThreadsAtOnceAllComplete) {
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&failures] {
            for (int k = 0; k < 20; ++k) {
                const Pass pass = runRecording(16, 64, 4);
                if (pass.pixels != 16 * 64 ||
                    std::any_of(pass.visits.begin(), pass.visits.end(), [](int v) { return v != 1; }))
                    ++failures;
            }
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_P(FilterThreads, APassStartedInsideABandRunsToCompletion) {
    struct Outer : FilterFunctor {
        std::atomic<long>* inner = nullptr;
        void operator()(int, int, int) {
            Filter<SumFunctor> nested(4, 50, SumFunctor(nullptr));
            nested.m_functor.m_iMarginRight = 4;  // visits nothing, reads nothing
            nested.doWork(4);
            ++*inner;
        }
    };
    std::atomic<long> inner{0};
    Outer outer;
    outer.inner = &inner;
    Filter<Outer> filter(2, 40, outer);
    filter.doWork(4);
    EXPECT_EQ(inner.load(), 80);
}

TEST_P(FilterThreads, ABandThrowingOnAWorkerFailsThePassInTheCallerAndTheNextPassRuns) {
    const struct {
        const char* what;
        std::function<void()> raise;
    } cases[] = {
        {"std::bad_alloc", [] { throw std::bad_alloc(); }},
        {"scratch plane", [] { throw std::runtime_error("scratch plane"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::BandFault fault;
        fault.raise = c.raise;
        std::string caught;
        try {
            test::runPassThatThrowsOnWorkers(fault);
        } catch (const std::exception& e) {
            caught = e.what();
        }
        EXPECT_TRUE(fault.raised.load()) << "no band ran on a worker";
        EXPECT_EQ(caught, c.what);

        // The workers are free again and the next pass covers every pixel.
        const Pass pass = runRecording(7, 100, 3);
        expectCoverage(pass, 7, 100, 0, 0, 0, 0);
        EXPECT_EQ(pass.order, (std::vector<int>{0, 1, 2}));
    }
}

INSTANTIATE_TEST_SUITE_P(PoolAndOwnThreads, FilterThreads, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Pool" : "OwnThreads";
                         });

TEST(FilterThreadCount, DefaultsToTheHardwareAndCanBeSet) {
    const int hardware = FilterWorkerPool::threadCount();
    EXPECT_GE(hardware, 1);
    FilterWorkerPool::setThreadCount(3);
    EXPECT_EQ(FilterWorkerPool::threadCount(), 3);
    const Pass pass = [] {
        Pass p;
        p.visits.assign(100, 0);
        RecordingFunctor f;
        f.visits = p.visits.data();
        f.merged = &p.merged;
        f.mergeOrder = &p.order;
        Filter<RecordingFunctor> filter(1, 100, f);
        filter.doWork();
        return p;
    }();
    EXPECT_EQ(pass.order.size(), 3u);
    FilterWorkerPool::setThreadCount(0);
    EXPECT_EQ(FilterWorkerPool::threadCount(), hardware);
}

#if defined(__linux__)
// Under a two-CPU mask on a bigger machine, eight bands would take turns.
TEST(FilterThreadCount, DefaultFollowsTheAffinityMaskNotTheMachine) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(FilterWorkerPool::threadCount(), CPU_COUNT(&original));
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &original)) CPU_SET(cpu, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int masked = FilterWorkerPool::threadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(masked, CPU_COUNT(&two));
    FilterWorkerPool::setThreadCount(5);
    EXPECT_EQ(FilterWorkerPool::threadCount(), 5);  // an explicit count still wins
    FilterWorkerPool::setThreadCount(0);
}
#endif

TEST(FilterBandsForWork, FollowTheWorkUpToTheThreads) {
    const double band = kFilterBandNanoseconds;  // the work a band should hold
    const struct {
        int threads;
        double pixels, nsPerPixel;
        int bands;
    } cases[] = {
        {8, 1e6, 0.0, 8},                   // not measured yet: every thread
        {8, 1e6, 0.5 * band / 1e6, 1},      // half a band's work in all: one band
        {8, 1e6, 3.5 * band / 1e6, 3},      // three and a half: three bands
        {8, 1e6, 100.0 * band / 1e6, 8},    // plenty: every thread
        {1, 1e6, 100.0 * band / 1e6, 1},    // one thread stays one
        {0, 1e6, 100.0 * band / 1e6, 1},
        {8, 0.0, 1.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bandsForWork(c.threads, c.pixels, c.nsPerPixel), c.bands) << c.pixels << " " << c.nsPerPixel;
}

namespace {

// A pass of no work at all, counting its bands.
struct IdleFunctor : FilterFunctor {
    void operator()(int, int, int) {}
};

}  // namespace

// Without a set thread count a pass too small to gain from more bands runs
// on one; a set count is kept exactly (tests and benchmarks rely on it).
TEST(FilterBandsForWork, SmallPassesTakeOneBandUnlessACountIsSet) {
    FilterWorkerPool::setThreadCount(0);
    if (FilterWorkerPool::threadCount() < 2) GTEST_SKIP() << "one CPU";
    Filter<IdleFunctor> first(8, 40, IdleFunctor());
    first.doWork();  // measures the work
    Filter<IdleFunctor> second(8, 40, IdleFunctor());
    second.doWork();
    EXPECT_EQ(second.m_functors.size(), 1u);
    FilterWorkerPool::setThreadCount(4);
    Filter<IdleFunctor> counted(8, 40, IdleFunctor());
    counted.doWork();
    EXPECT_EQ(counted.m_functors.size(), 4u);
    FilterWorkerPool::setThreadCount(0);
}

TEST(FilterPieces, FollowTheWorkAndTheOverlapWithAtLeastOneABand) {
    const double band = kFilterBandNanoseconds;
    struct Case { int bands, height, overlap; double pixels, nsPerPixel; int pieces; };
    const Case cases[] = {
        {8, 1080, -1, 2e6, 2.0, 8},        // overlap unknown (or a reducer): one a band
        {1, 1080, 0, 2e6, 2.0, 1},         // one thread
        {8, 1080, 0, 2e6, 0.0, 32},        // work not measured yet: up to four a band
        {8, 1080, 0, 1e6, 20 * band / 1e6, 20},  // as many as the work fills
        {8, 1080, 0, 1e6, 4 * band / 1e6, 8},    // never fewer than the bands
        {8, 1080, 6, 2e6, 2.0, 22},        // rows prepared again stay an eighth of a piece's
        {8, 1080, 132, 2e6, 2.0, 8},       // a large reach keeps one a band
        {8, 100, 0, 1e6, 2.0, 12},         // pieces of at least eight rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(piecesForPass(c.bands, c.height, c.overlap, c.pixels, c.nsPerPixel), c.pieces)
            << c.bands << " " << c.height << " " << c.overlap << " " << c.nsPerPixel;
}

namespace {

// Counts the visits of every pixel; gives the same bytes whatever rows its
// copies take, so its bands are cut into pieces that the threads share.
struct VisitFunctor : FilterFunctor {
    int* visits = nullptr;
    void operator()(int, int, int i) { ++visits[i]; }
    int bandOverlapRows() const { return 0; }
};

}  // namespace

TEST_P(FilterThreads, PiecesSharedByTheThreadsVisitEveryPixelOnce) {
    const int width = 3, height = 700;
    for (int threads : {2, 8}) {
        std::vector<int> visits(static_cast<size_t>(width) * height, 0);
        VisitFunctor f;
        f.visits = visits.data();
        f.m_iMarginTop = 5;
        f.m_iMarginBottom = 7;
        Filter<VisitFunctor> filter(width, height, f);
        ASSERT_TRUE(filter.doWork(threads));
        EXPECT_EQ(static_cast<int>(filter.m_functors.size()), threads);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(visits[static_cast<size_t>(y) * width + x], y >= 5 && y < height - 7 ? 1 : 0)
                    << threads << " threads " << x << "," << y;
    }
}
