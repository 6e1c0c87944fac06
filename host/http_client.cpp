#include "host/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

http_client_t::http_client_t(const std::string& host, const std::string& path, std::chrono::milliseconds timeout,
                             std::chrono::milliseconds connect_timeout)
    : m_url("http://" + host + path),
      m_timeout(timeout),
      m_connect_timeout(connect_timeout),
      m_header_target{this, 0},
      m_body_target{this, 1},
      m_status(0)
{
}

size_t http_client_t::write_data(char* data, size_t size, size_t count, void* target)
{
    const size_t n = size * count;
    target_t* t = static_cast<target_t*>(target);
    if (t && t->kind == 1) {
        // No exception may cross libcurl's C frames.
        try {
            t->client->m_body.append(data, n);
        } catch (...) {
            return 0;  // makes libcurl fail the transfer
        }
    }
    return n;
}

void http_client_t::perform()
{
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw std::runtime_error("cannot create a libcurl handle");
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_header_target);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_body_target);
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(rc));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    if (m_status < 200 || m_status >= 300)
        throw std::runtime_error("HTTP status " + std::to_string(m_status));
}
