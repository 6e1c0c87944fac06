/*
 * Implements a single GET. The constructor fixes the URL and time-outs. perform drives libcurl's
 * multi interface in short polls so that a cancel callback can stop it, and write_data keeps the
 * body in m_body up to max_body bytes while dropping headers. A transfer error, a cancel or a
 * non-2xx status becomes std::runtime_error; a body cut at the limit does not.
 */
#include "host/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

http_client_t::http_client_t(const std::string& host, const std::string& path, std::chrono::milliseconds timeout,
                             std::chrono::milliseconds connect_timeout)
    : m_url(make_url(host, path)),
      m_timeout(timeout),
      m_connect_timeout(connect_timeout),
      m_header_target{this, 0},
      m_body_target{this, 1},
      m_body_cut(false),
      m_status(0)
{
}

std::string http_client_t::make_url(const std::string& host, const std::string& path)
{
    std::string base = host;
    const bool has_scheme = base.compare(0, 7, "http://") == 0 || base.compare(0, 8, "https://") == 0;
    if (!has_scheme)
        base = "http://" + base;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

size_t http_client_t::write_data(char* data, size_t size, size_t count, void* target)
{
    // Returning n tells libcurl the data was taken; headers arrive here with kind 0 and are
    // counted but not kept.
    const size_t n = size * count;
    target_t* t = static_cast<target_t*>(target);
    if (t && t->kind == 1) {
        std::string& body = t->client->m_body;
        // The body is of no use past a few KB: an endless one must not grow
        // without bound, nor keep the request open.
        if (body.size() + n > max_body) {
            // Example: with 4000 bytes kept and 200 arriving, only 96 are appended, filling the
            // body to exactly 4096; the 0 return makes libcurl stop with CURLE_WRITE_ERROR.
            body.append(data, max_body - body.size());
            t->client->m_body_cut = true;
            return 0;  // ends the transfer
        }
        body.append(data, n);
    }
    return n;
}

void http_client_t::perform(const std::function<bool()>& cancel)
{
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
    // The deleters free both handles on every path out, the throws below included.
    if (!curl || !multi)
        throw std::runtime_error("cannot create a libcurl handle");
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when other
    // threads run in the process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Redirects are followed at most five times, and only to HTTP or HTTPS addresses.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_header_target);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_body_target);

    // Driven step by step, so that a cancel is seen within a few milliseconds.
    curl_multi_add_handle(multi.get(), h);
    CURLcode rc = CURLE_OK;
    bool cancelled = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        bool done = false;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                rc = msg->data.result;
                done = true;
            }
        }
        // If running reaches 0 without a DONE message, rc stays CURLE_OK.
        if (done || running == 0)
            break;
        if (cancel && cancel()) {
            cancelled = true;
            break;
        }
        // Waits at most 20 ms for activity, which bounds how late a cancel is noticed.
        curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
    }
    // The easy handle leaves the multi handle before either is freed; multi is freed first because
    // it was declared last.
    curl_multi_remove_handle(multi.get(), h);
    if (cancelled)
        throw std::runtime_error("request cancelled");
    // A body cut at its limit is not a failure.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && m_body_cut))
        throw std::runtime_error(curl_easy_strerror(rc));
    // The status is read even for a cut body, so a cut error page still fails as non-2xx.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    if (m_status < 200 || m_status >= 300)
        throw std::runtime_error("HTTP status " + std::to_string(m_status));
}
