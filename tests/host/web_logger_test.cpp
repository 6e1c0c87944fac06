#include "foundation/Base64.h"
#include "host/http_client.h"
#include "host/url_encode.h"
#include "host/web_logger.h"
#include "host_test_support.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

using namespace host_test;
using namespace std::chrono;

namespace {

// The fields of a recorded request "/log.php?encdata=...".
std::map<std::string, std::string> fields_of(const std::string& target)
{
    const std::string prefix = "/log.php?encdata=";
    EXPECT_EQ(target.compare(0, prefix.size(), prefix), 0) << target;
    const std::string query = nk::security::base64ToString(percent_decode(target.substr(prefix.size())));
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        EXPECT_NE(eq, std::string::npos) << pair;
        EXPECT_EQ(fields.count(pair.substr(0, eq)), 0u) << "field given twice: " << pair;
        fields[pair.substr(0, eq)] = percent_decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return fields;
}

}  // namespace

TEST(WebLogger, EventsReachTheServiceInOrderWithTheirFields)
{
    http_recorder_t recorder;
    {
        web_logger_t logger(recorder.host(), "/log.php");
        logger.log(web_logger_t::event_t("init", "Inkwave", "1.0.22", "abc123", "16.1.1451 Mac 1.0.22 P"));
        logger.log(web_logger_t::event_t("file", "Inkwave", "1.0.22", "abc123", "x&mid=forged&et=evil"));
        logger.log(web_logger_t::event_t("iapi", "Inkwave", "1.0.22", "abc123", "caf\xC3\xA9 +/="));
    }  // the destructor sends what is queued
    const auto targets = recorder.targets();
    ASSERT_EQ(targets.size(), 3u);
    auto first = fields_of(targets[0]);
    EXPECT_EQ(first["et"], "init");
    EXPECT_EQ(first["pn"], "Inkwave");
    EXPECT_EQ(first["pv"], "1.0.22");
    EXPECT_EQ(first["mid"], "abc123");
    EXPECT_EQ(first["ep"], "16.1.1451 Mac 1.0.22 P");
    // A value cannot add or rewrite fields.
    auto second = fields_of(targets[1]);
    EXPECT_EQ(second.size(), 5u);
    EXPECT_EQ(second["et"], "file");
    EXPECT_EQ(second["mid"], "abc123");
    EXPECT_EQ(second["ep"], "x&mid=forged&et=evil");
    EXPECT_EQ(fields_of(targets[2])["ep"], "caf\xC3\xA9 +/=");
}

TEST(WebLogger, WithoutAServiceNothingIsSent)
{
    web_logger_t logger("", "/log.php");
    EXPECT_FALSE(logger.enabled());
    logger.log(web_logger_t::event_t("init", "Inkwave", "1.0.22", "m", ""));
}

TEST(WebLogger, AnUnreachableServiceNeitherBlocksNorStopsLaterEvents)
{
    // A port that nobody listens on (a recorder that is gone).
    std::string dead_host;
    {
        http_recorder_t gone;
        dead_host = gone.host();
    }
    {
        web_logger_t logger(dead_host, "/log.php", milliseconds(500), milliseconds(200));
        for (int i = 0; i < 3; ++i)
            logger.log(web_logger_t::event_t("init", "Inkwave", "1.0.22", "m", std::to_string(i)));
    }
    // A service that takes requests and never answers: a request would take
    // ten minutes, so the caller returns only if `log` leaves the sending to
    // the worker, and the logger ends only if quitting cancels the request.
    http_recorder_t silent(200, true);
    {
        test_support::Watchdog watchdog("logging to a silent service");
        web_logger_t logger(silent.host(), "/log.php", minutes(10), milliseconds(200), milliseconds(200));
        for (int i = 0; i < 3; ++i)
            logger.log(web_logger_t::event_t("e", "Inkwave", "1.0.22", "m", std::to_string(i)));
        EXPECT_TRUE(silent.wait_for(1));
    }
    // Requests that end at their time-out do not stop the next event.
    http_recorder_t slow(200, true);
    {
        web_logger_t logger(slow.host(), "/log.php", milliseconds(300), milliseconds(200));
        logger.log(web_logger_t::event_t("a", "Inkwave", "1.0.22", "m", ""));
        logger.log(web_logger_t::event_t("b", "Inkwave", "1.0.22", "m", ""));
        EXPECT_TRUE(slow.wait_for(2));
    }
    EXPECT_EQ(slow.targets().size(), 2u);
}

TEST(HttpClient, StatusAndTimeOuts)
{
    http_recorder_t ok(200);
    http_client_t good(ok.host(), "/log.php?x=1", milliseconds(30000));
    EXPECT_NO_THROW(good.perform());
    EXPECT_EQ(good.status(), 200);
    EXPECT_EQ(good.body(), "ok");

    for (int status : {404, 500}) {
        http_recorder_t failing(status);
        http_client_t client(failing.host(), "/log.php", milliseconds(30000));
        EXPECT_THROW(client.perform(), std::runtime_error) << status;
        EXPECT_EQ(client.status(), status);
    }

    // A service that never answers: the request ends at its time-out.
    http_recorder_t silent(200, true);
    http_client_t hanging(silent.host(), "/log.php", milliseconds(300));
    test_support::Watchdog watchdog("a request to a silent service with a 0.3 s time-out");
    EXPECT_THROW(hanging.perform(), std::runtime_error);
}

TEST(UrlEncode, EscapesWhatMayNotStandAndKeepsEscapes)
{
    EXPECT_EQ(url_encode("http://example.com/help.php?pn=Ink wave&pv=1.0.22"),
              "http://example.com/help.php?pn=Ink%20wave&pv=1.0.22");
    EXPECT_EQ(url_encode("http://example.com/a%41b"), "http://example.com/a%41b");
    EXPECT_EQ(percent_encode("a b&c=d/\xC3\xA9~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

namespace {

// A server on 127.0.0.1 that answers every request with an endless body.
class endless_server_t
{
public:
    endless_server_t()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_listen, 4);
        m_thread = std::thread([this]() {
            const int c = accept(m_listen, nullptr, nullptr);
            if (c < 0) return;
            char request[4096];
            recv(c, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
            send(c, head.data(), head.size(), MSG_NOSIGNAL);
            const std::string chunk(65536, 'z');
            while (!m_stop && send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0)
                m_sent += chunk.size();
            close(c);
        });
    }
    ~endless_server_t()
    {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sent{0};

private:
    int m_listen;
    int m_port;
    std::thread m_thread;
};

}  // namespace

// Quitting gives queued events `quit_wait` in all, the request under way
// included, even against a service that takes requests and never answers:
// each request here would take ten minutes, so the logger ends only because
// quitting cancels the one under way, and the rest are dropped unsent.
TEST(WebLogger, QuittingCancelsTheRequestUnderWayAndDropsTheRest)
{
    http_recorder_t silent(200, true);
    {
        test_support::Watchdog watchdog("quitting against a silent service");
        web_logger_t logger(silent.host(), "/log.php", minutes(10), milliseconds(3000), milliseconds(500));
        for (int i = 0; i < 12; ++i)
            logger.log(web_logger_t::event_t("e" + std::to_string(i), "Inkwave", "1.0.22", "m", ""));
        EXPECT_TRUE(silent.wait_for(1));
    }
    EXPECT_EQ(silent.targets().size(), 1u);
}

// A response body is kept up to a few KB; an endless one ends the request
// (instead of reading until the time-out: the server would have sent
// gigabytes by then).
TEST(HttpClient, ResponseBodyIsCappedAndAnEndlessOneEndsTheRequest)
{
    endless_server_t endless;
    {
        http_client_t client(endless.host(), "/log.php", milliseconds(30000));
        EXPECT_NO_THROW(client.perform());
        EXPECT_EQ(client.body().size(), http_client_t::max_body);
    }
    // What the server could send before the client closed: the body cap and
    // the sockets' buffers.
    EXPECT_LT(endless.m_sent.load(), size_t(64) << 20);
}

TEST(HttpClient, ServiceAddressMayCarryItsScheme)
{
    EXPECT_EQ(http_client_t::make_url("127.0.0.1:8080", "/log.php?x=1"), "http://127.0.0.1:8080/log.php?x=1");
    EXPECT_EQ(http_client_t::make_url("https://events.example.com", "/log.php"), "https://events.example.com/log.php");
    EXPECT_EQ(http_client_t::make_url("https://events.example.com/", "/log.php"), "https://events.example.com/log.php");
    EXPECT_EQ(http_client_t::make_url("http://h", "/p"), "http://h/p");
    // An https service that is not there fails like any other (no plain-HTTP retry).
    http_client_t client("https://127.0.0.1:1", "/log.php", milliseconds(1000));
    EXPECT_EQ(client.url(), "https://127.0.0.1:1/log.php");
    EXPECT_THROW(client.perform(), std::runtime_error);
}
