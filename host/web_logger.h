// Sends usage events to the web service without blocking the caller: `log`
// queues a copy; one worker thread sends the events in order, each as one
// HTTP GET bounded by time-outs. Failures are dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class web_logger_t
{
public:
    struct event_t
    {
        event_t(const std::string& type, const std::string& product_name, const std::string& product_version,
                const std::string& machine_id, const std::string& extra)
            : type(type), product_name(product_name), product_version(product_version), machine_id(machine_id),
              extra(extra) {}
        event_t(const event_t&) = default;

        std::string type;             // "et"
        std::string product_name;     // "pn"
        std::string product_version;  // "pv"
        std::string machine_id;       // "mid"
        std::string extra;            // "ep"
    };

    // An empty host disables the logger: events are dropped, nothing is sent.
    // The host may be an address with its scheme ("https://...").
    web_logger_t(const std::string& host, const std::string& page,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                 std::chrono::milliseconds connect_timeout = std::chrono::milliseconds(3000),
                 std::chrono::milliseconds quit_wait = std::chrono::milliseconds(1500));
    // Sends what is still queued for at most `quit_wait` in all (the request
    // under way included), then drops the rest: quitting the host never
    // waits longer for the web service.
    virtual ~web_logger_t();

    web_logger_t(const web_logger_t&) = delete;
    web_logger_t& operator=(const web_logger_t&) = delete;

    virtual void log(const event_t& event);

    bool enabled() const { return m_enabled; }

    // The request path of an event: page "?encdata=" and the Base64 of the
    // query, each value percent-encoded first so that no value can add or
    // rewrite fields.
    static std::string request_path(const std::string& page, const event_t& event);

private:
    void process_queue();

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop;
    std::list<event_t> m_queue;
    std::string m_host;
    std::string m_page;
    bool m_enabled;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_connect_timeout;
    std::chrono::milliseconds m_quit_wait;
    // Steady-clock time (ns) after which nothing more is sent; 0 while running.
    std::atomic<long long> m_quit_deadline;
};
