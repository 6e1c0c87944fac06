// One synchronous HTTP GET through libcurl, bounded by a connect and a total
// time-out, so that no request can keep the caller (or the process at quit)
// waiting.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class http_client_t
{
public:
    // Largest response body kept; a longer one ends the transfer there.
    static constexpr size_t max_body = 4096;

    // host may carry a port ("127.0.0.1:8080") and a scheme ("https://...";
    // plain HTTP without one); path starts with "/".
    http_client_t(const std::string& host, const std::string& path, std::chrono::milliseconds timeout,
                  std::chrono::milliseconds connect_timeout = std::chrono::milliseconds(3000));

    // Performs the request; throws std::runtime_error on a transfer failure
    // or an HTTP status that is not a success (2xx). `cancel`, asked every
    // few milliseconds, ends the request early (a failure) when it answers true.
    void perform(const std::function<bool()>& cancel = std::function<bool()>());

    // The address of a request to `path` on `host` (see the constructor).
    static std::string make_url(const std::string& host, const std::string& path);

    const std::string& url() const { return m_url; }
    const std::string& body() const { return m_body; }
    long status() const { return m_status; }

    // libcurl write callback: kind 1 collects the body, kind 0 (headers) drops.
    struct target_t
    {
        http_client_t* client;
        int kind;
    };
    static size_t write_data(char* data, size_t size, size_t count, void* target);

private:
    std::string m_url;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_connect_timeout;
    target_t m_header_target;
    target_t m_body_target;
    std::string m_body;
    bool m_body_cut;
    long m_status;
};
