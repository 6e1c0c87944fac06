#pragma once

// A pass whose bands fail on the worker threads only: the faults a band meets
// there (no memory for its scratch, a library's error) must reach the thread
// that started the pass.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/Filter.h"
#include "engine/FilterFunctor.h"

namespace inkwave {
namespace test {

struct BandFault {
    std::thread::id caller = std::this_thread::get_id();
    std::function<void()> raise;         // throws the fault
    std::atomic<bool> raised{false};     // a worker's band has thrown
    std::atomic<int> callerPixels{0};
};

// Throws from every pixel visited on another thread than the caller's. The
// caller's own bands wait (a minute at most, for a worker that a loaded
// machine starts late) until a worker has thrown, so that a pool fast enough
// to leave every band to the caller cannot hide
// the worker's fault.
struct ThrowOnWorkerFunctor : FilterFunctor {
    BandFault* fault = nullptr;

    void operator()(int, int, int) {
        if (std::this_thread::get_id() != fault->caller) {
            fault->raised.store(true);
            fault->raise();
            return;
        }
        ++fault->callerPixels;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fault->raised.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

// Runs a pass of 8 bands over 8 x 200 pixels that fails on the workers.
inline void runPassThatThrowsOnWorkers(BandFault& fault) {
    ThrowOnWorkerFunctor functor;
    functor.fault = &fault;
    Filter<ThrowOnWorkerFunctor> filter(8, 200, functor);
    filter.doWork(8);
}

}  // namespace test
}  // namespace inkwave
