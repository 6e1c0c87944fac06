#include "engine/FilterWorkerPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <climits>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace inkwave {

namespace {

std::atomic<int> g_iThreadCount{0};
std::atomic<bool> g_bUsePool{true};
std::atomic<int> g_iMaxWorkerThreads{-1};

// Set while a thread runs bands: a pass started from inside a band runs
// serially, so passes never wait on the workers they occupy.
thread_local bool t_bInBand = false;

struct InBand {
    InBand() : m_bWas(t_bInBand) { t_bInBand = true; }
    ~InBand() { t_bInBand = m_bWas; }
    bool m_bWas;
};

constexpr int kMaxPoolWorkers = 256;
// How long an idle worker, or a caller waiting for the last bands, keeps
// polling before it blocks. Passes tend to follow each other closely.
constexpr auto kWorkerSpin = std::chrono::microseconds(200);
constexpr auto kCallerSpin = std::chrono::microseconds(2000);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

template <class Pred>
bool spinUntil(Pred pred, std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i) {
        if (pred()) return true;
        cpuRelax();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) return pred();
    }
}

#if defined(__linux__)
// Workers sleep on the generation word itself. A condition variable's
// broadcast can block the caller until earlier sleepers have left, and the
// caller is the thread whose bands everybody waits for.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");

void sleepWhile(std::atomic<uint32_t>& word, uint32_t value) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wakeAll(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#endif

void runSerially(int bands, FilterWorkerPool::BandTask task, void* context) {
    for (int b = 0; b < bands; ++b) task(context, b);
}

// Called in a band's catch: keeps the exception being handled unless another
// band's came first. A worker must not let it escape (std::terminate ends
// the host); the calling thread rethrows it once every band has finished.
void keepFirstError(std::mutex& mutex, std::exception_ptr& first) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!first) first = std::current_exception();
}

}  // namespace

int FilterWorkerPool::threadCount() {
    const int forced = g_iThreadCount.load();
    if (forced > 0) return forced;
    return usableCpuCount();
}

int FilterWorkerPool::usableCpuCount() {
    // The affinity mask, not the machine: more bands than the cores the
    // process may run on only take turns on them.
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int n = 0;
        for (; process; process &= process - 1) ++n;
        return n;
    }
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n < 1 ? 1 : static_cast<int>(n);
}

void FilterWorkerPool::setThreadCount(int count) { g_iThreadCount.store(count > 0 ? count : 0); }

bool FilterWorkerPool::threadCountIsSet() { return g_iThreadCount.load() > 0; }

bool FilterWorkerPool::usePool() { return g_bUsePool.load(); }

void FilterWorkerPool::setUsePool(bool use) { g_bUsePool.store(use); }

int FilterWorkerPool::maxWorkerThreads() { return g_iMaxWorkerThreads.load(); }

void FilterWorkerPool::setMaxWorkerThreads(int count) { g_iMaxWorkerThreads.store(count < 0 ? -1 : count); }

FilterWorkerPool& FilterWorkerPool::instance() {
    static FilterWorkerPool pool;
    return pool;
}

int FilterWorkerPool::workerCount() {
    FilterWorkerPool& pool = instance();
    std::lock_guard<std::mutex> lock(pool.m_mutex);
    return static_cast<int>(pool.m_workers.size());
}

FilterWorkerPool::~FilterWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_generation.fetch_add(1);
    }
#if defined(__linux__)
    wakeAll(m_generation);
#endif
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
}

void FilterWorkerPool::runBands(int bands, BandTask task, void* context) {
    if (bands <= 1 || t_bInBand) {
        runSerially(bands, task, context);
        return;
    }
    if (usePool() && instance().tryRun(bands, task, context)) return;
    runBandsOnOwnThreads(bands, task, context);
}

void FilterWorkerPool::growTo(int workers) {
    // More workers than usable cores would only take turns; the bands
    // stay the same whoever runs them.
    const int hardware = usableCpuCount();
    int limit = std::min(kMaxPoolWorkers, std::max(1, hardware - 1));
    const int allowed = maxWorkerThreads();
    if (allowed >= 0) limit = std::min(limit, allowed);
    if (workers > limit) workers = limit;
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t generation = m_generation.load();
    while (static_cast<int>(m_workers.size()) < workers) {
        try {
            m_workers.emplace_back(&FilterWorkerPool::workerLoop, this, generation);
        } catch (const std::system_error&) {
            break;  // fewer workers: the calling thread takes the bands left over
        }
    }
}

void FilterWorkerPool::workerLoop(uint32_t seen) {
    t_bInBand = true;
    for (;;) {
        auto woken = [&] { return m_generation.load() != seen || m_bStop.load(); };
        if (!spinUntil(woken, kWorkerSpin)) {
#if defined(__linux__)
            // The caller reads the sleepers after publishing the generation:
            // either it sees this one, or this one sees the new generation.
            ++m_sleepers;
            while (!woken()) sleepWhile(m_generation, seen);
            --m_sleepers;
#else
            std::unique_lock<std::mutex> lk(m_mutex);
            ++m_sleepers;
            m_wake.wait(lk, woken);
            --m_sleepers;
#endif
        }
        BandTask task;
        void* context;
        int bands;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            if (m_bStop.load()) return;
            seen = m_generation.load();
            task = m_task;
            context = m_context;
            bands = m_iBands;
        }
        runClaimedBands(seen, task, context, bands);
    }
}

bool FilterWorkerPool::tryRun(int bands, BandTask task, void* context) {
    std::unique_lock<std::mutex> busy(m_runMutex, std::try_to_lock);
    if (!busy.owns_lock()) return false;  // another thread's pass is using the workers

    growTo(bands - 1);
    InBand inBand;
    uint32_t generation;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_workers.empty()) {
            lock.unlock();
            busy.unlock();
            runSerially(bands, task, context);
            return true;
        }
        m_task = task;
        m_context = context;
        m_iBands = bands;
        generation = m_generation.load() + 1;
        m_pending.store(bands);
        m_claim.store(static_cast<uint64_t>(generation) << 32);
        m_generation.store(generation);
    }
#if defined(__linux__)
    if (m_sleepers.load() > 0) wakeAll(m_generation);
#else
    if (m_sleepers.load() > 0) m_wake.notify_all();
#endif

    auto finished = [this] { return m_pending.load() == 0; };
    auto waitForWorkers = [&] {
        if (!spinUntil(finished, kCallerSpin)) {
            std::unique_lock<std::mutex> lk(m_mutex);
            m_done.wait(lk, finished);
        }
    };
    runClaimedBands(generation, task, context, bands);
    // The workers still use the caller's arrays, even after a band failed.
    waitForWorkers();
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        error = std::exchange(m_firstError, nullptr);
    }
    if (error) std::rethrow_exception(error);
    return true;
}

void FilterWorkerPool::runClaimedBands(uint32_t generation, BandTask task, void* context, int bands) {
    for (;;) {
        uint64_t word = m_claim.load();
        uint32_t band;
        do {
            if (static_cast<uint32_t>(word >> 32) != generation) return;
            band = static_cast<uint32_t>(word);
            if (band >= static_cast<uint32_t>(bands)) return;
        } while (!m_claim.compare_exchange_weak(word, word + 1));

        try {
            task(context, static_cast<int>(band));
        } catch (...) {
            keepFirstError(m_mutex, m_firstError);
            // Before this band counts as finished, so the pass is still this one.
            stopHandingOut(generation, bands);
        }
        finishBand();
    }
}

// No band of the pass is taken any more; those never taken count as finished.
void FilterWorkerPool::stopHandingOut(uint32_t generation, int bands) {
    const uint64_t word = m_claim.exchange(static_cast<uint64_t>(generation) << 32 | static_cast<uint32_t>(bands));
    const uint32_t claimed = std::min(static_cast<uint32_t>(word), static_cast<uint32_t>(bands));
    m_pending.fetch_sub(static_cast<int>(static_cast<uint32_t>(bands) - claimed));
}

void FilterWorkerPool::finishBand() {
    if (m_pending.fetch_sub(1) == 1) {
        { std::lock_guard<std::mutex> lk(m_mutex); }
        m_done.notify_all();
    }
}

void runBandsOnOwnThreads(int bands, FilterWorkerPool::BandTask task, void* context) {
    const int limit = FilterWorkerPool::maxWorkerThreads();
    std::mutex errorMutex;
    std::exception_ptr firstError;
    std::atomic<bool> failed{false};
    // A band that starts after another has failed is skipped.
    const auto runBand = [&](int band) {
        if (failed.load()) return;
        try {
            task(context, band);
        } catch (...) {
            keepFirstError(errorMutex, firstError);
            failed.store(true);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(bands > 0 ? static_cast<size_t>(bands) : 0);
    int band = 0;
    for (; band < bands; ++band) {
        if (limit >= 0 && static_cast<int>(threads.size()) >= limit) break;
        try {
            threads.emplace_back([&runBand, band] {
                t_bInBand = true;
                runBand(band);
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    // Bands no thread could take run here; every started thread is joined
    // before the pass returns, so none outlives the arrays it works on.
    {
        InBand inBand;
        for (; band < bands; ++band) runBand(band);
    }
    for (std::thread& t : threads) t.join();
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace inkwave
