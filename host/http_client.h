// One synchronous HTTP GET through libcurl, bounded by a connect and a total
// time-out, so that no request can keep the caller (or the process at quit)
// waiting.
#pragma once

#include <chrono>
#include <string>

class http_client_t
{
public:
    // host may carry a port ("127.0.0.1:8080"); path starts with "/".
    http_client_t(const std::string& host, const std::string& path, std::chrono::milliseconds timeout,
                  std::chrono::milliseconds connect_timeout = std::chrono::milliseconds(3000));

    // Performs the request; throws std::runtime_error on a transfer failure
    // or an HTTP status that is not a success (2xx).
    void perform();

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
    long m_status;
};
