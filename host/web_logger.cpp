/*
 * Sends usage events from one worker thread. The constructor starts process_queue; log appends a
 * copy under the mutex and wakes the worker. The destructor sets m_stop and a quit deadline, then
 * joins. The worker takes one event at a time under the lock and sends it outside the lock, so log
 * never waits for the network. The deadline both ends the loop and cancels a request in flight.
 */
#include "host/web_logger.h"

#include "host/http_client.h"
#include "foundation/Base64.h"
#include "host/url_encode.h"

#include <exception>
#include <memory>

namespace {

long long steady_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

web_logger_t::web_logger_t(const std::string& host, const std::string& page, std::chrono::milliseconds timeout,
                           std::chrono::milliseconds connect_timeout, std::chrono::milliseconds quit_wait)
    : m_stop(false),
      m_host(host),
      m_page(page),
      m_enabled(!host.empty()),
      m_timeout(timeout),
      m_connect_timeout(connect_timeout),
      m_quit_wait(quit_wait),
      m_quit_deadline(0)
{
    // Started in the body, after every member is initialised, since process_queue reads them at
    // once.
    m_worker = std::thread(&web_logger_t::process_queue, this);
}

web_logger_t::~web_logger_t()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // Set under the same lock as m_stop so the waking worker sees both together. With
        // quit_wait 1500 ms the deadline is now plus 1.5e9 ns.
        m_quit_deadline = steady_now() + std::chrono::duration_cast<std::chrono::nanoseconds>(m_quit_wait).count();
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void web_logger_t::log(const event_t& event)
{
    if (!m_enabled)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
    }
    m_wake.notify_one();
}

std::string web_logger_t::request_path(const std::string& page, const event_t& event)
{
    const std::string query = "et=" + percent_encode(event.type) + "&pn=" + percent_encode(event.product_name) +
                              "&pv=" + percent_encode(event.product_version) +
                              "&mid=" + percent_encode(event.machine_id) + "&ep=" + percent_encode(event.extra);
    // Base64 may hold "+", "/" and "=": escaped so the query stays one value.
    return page + "?encdata=" + percent_encode(nk::security::stringToBase64(query));
}

void web_logger_t::process_queue()
{
    for (;;) {
        std::unique_ptr<event_t> event;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // When stopping with an empty queue the worker returns here, whatever the deadline.
            while (m_queue.empty()) {
                if (m_stop)
                    return;
                m_wake.wait(lock);
            }
            if (m_stop && steady_now() >= m_quit_deadline) {
                m_queue.clear();  // out of time at quit: the rest is dropped
                return;
            }
            event.reset(new event_t(m_queue.front()));
            m_queue.pop_front();
        }
        try {
            http_client_t client(m_host, request_path(m_page, *event), m_timeout, m_connect_timeout);
            // The abort test reads the atomic deadline without the lock. Because 0 means running,
            // a request is cut short only after the destructor has set the deadline and it has
            // passed.
            client.perform([this]() {
                const long long deadline = m_quit_deadline;
                return deadline != 0 && steady_now() >= deadline;
            });
        } catch (const std::exception&) {
            // A lost usage event is not the user's concern.
        } catch (...) {
        }
    }
}
