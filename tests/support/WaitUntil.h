// Waits for what an action must cause where no event announces it (another
// process's state, a file's), as pumpUntil does for windows: looks again
// and again until it holds, for a minute at the most.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// True once `done` holds; false when it still does not after `limit`.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test_support
