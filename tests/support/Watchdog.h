// Ends the test program when a step hangs (an open() waiting on a pipe for
// ever), so that the hang is a failure with its name instead of a test that
// never returns. Only a real hang trips it: the limit is far above any
// normal run of the step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace test_support {

class Watchdog
{
public:
    // The message goes to the standard error of now: a test may capture
    // the one it has while the step runs.
    explicit Watchdog(std::string what, std::chrono::milliseconds limit = std::chrono::seconds(60))
        : m_what("hung: " + what + "\n"), m_errors(::dup(2)), m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_released; })) {
                  (void)!::write(m_errors >= 0 ? m_errors : 2, m_what.data(), m_what.size());
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_done.notify_one();
        m_thread.join();
        if (m_errors >= 0) ::close(m_errors);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_what;
    int m_errors;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::thread m_thread;
};

}  // namespace test_support
