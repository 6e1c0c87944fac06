#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace inkwave {

// Band workers shared by every Filter pass. Threads are started once and kept
// waiting between passes, because starting and joining them costs as much as a
// whole pass over a full-HD picture. A pass hands out its bands; the calling
// thread takes bands too and returns only when every band has finished, so no
// band outlives the pass. A band that throws, on whichever thread, ends the
// handing out; the bands already taken finish, and the pass rethrows the
// first exception in the calling thread.
class FilterWorkerPool {
public:
    using BandTask = void (*)(void* context, int band);

    // Bands per pass: the override when set, else usableCpuCount().
    static int threadCount();
    // CPUs the process may run on (its affinity mask; at least 1).
    static int usableCpuCount();
    // 0 restores the default (usableCpuCount).
    static void setThreadCount(int count);
    // Whether a count was set: passes then run exactly that many bands
    // (tests compare bands; benchmarks time a fixed count). Otherwise a pass
    // too small to gain from every thread takes fewer (Filter::doWork()).
    static bool threadCountIsSet();
    // Whether passes use the persistent workers (true) or start and join
    // their own threads each time (false).
    static bool usePool();
    static void setUsePool(bool use);
    // Upper bound on the worker threads a pass may start (-1: no bound). A
    // start beyond it fails as if the system had refused the thread; the
    // pass then runs the remaining bands on the calling thread.
    static int maxWorkerThreads();
    static void setMaxWorkerThreads(int count);

    // Runs task(context, b) for every b in [0, bands) and returns when all have
    // finished. Never throws for want of threads: bands no worker can take run
    // on the calling thread. When a band throws, the bands not yet started are
    // skipped and the first exception is rethrown once the others have
    // finished.
    static void runBands(int bands, BandTask task, void* context);

    // Worker threads currently kept by the pool.
    static int workerCount();

private:
    FilterWorkerPool() = default;
    ~FilterWorkerPool();
    static FilterWorkerPool& instance();

    bool tryRun(int bands, BandTask task, void* context);
    void growTo(int workers);
    void workerLoop(uint32_t seenGeneration);
    void runClaimedBands(uint32_t generation, BandTask task, void* context, int bands);
    void finishBand();
    void stopHandingOut(uint32_t generation, int bands);

    std::mutex m_runMutex;  // one pass at a time through the pool
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_bStop{false};

    // Current job. The claim word holds the generation in its high half and
    // the next unclaimed band in its low half, so a late worker can never take
    // a band of a later pass with the task of an earlier one.
    std::atomic<uint64_t> m_claim{0};
    std::atomic<uint32_t> m_generation{0};
    std::atomic<int> m_pending{0};
    std::atomic<int> m_sleepers{0};
    std::exception_ptr m_firstError;  // of the current pass; under m_mutex
    BandTask m_task = nullptr;
    void* m_context = nullptr;
    int m_iBands = 0;
};

// Starts and joins one thread per band for a single pass. A thread that cannot
// be started ends the starting: the threads already running are joined and
// the remaining bands run on the calling thread. A band that throws skips the
// bands not yet started; the first exception is rethrown after the joins.
void runBandsOnOwnThreads(int bands, FilterWorkerPool::BandTask task, void* context);

}  // namespace inkwave
