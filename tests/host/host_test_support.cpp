#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace host_test {

namespace {

// rb_protect hands its callback a single VALUE, so the C string pointer travels through it as an
// integer and is cast back here; it stays valid because the caller's std::string outlives the
// call.
VALUE eval_trampoline(VALUE code)
{
    return rb_eval_string(reinterpret_cast<const char*>(code));
}

VALUE protected_eval(const std::string& code, std::string& error)
{
    int state = 0;
    VALUE r = rb_protect(eval_trampoline, reinterpret_cast<VALUE>(code.c_str()), &state);
    // A nonzero state means Ruby raised; the pending exception is read and then cleared so it does
    // not carry over into the next protected call.
    if (state) {
        VALUE err = rb_errinfo();
        rb_set_errinfo(Qnil);
        VALUE text = rb_funcall(err, rb_intern("message"), 0);
        error = std::string(rb_obj_classname(err)) + ": " + std::string(RSTRING_PTR(text), RSTRING_LEN(text));
        return Qnil;
    }
    return r;
}

}  // namespace

void load_standin_api()
{
    // The flag is set before evaluating, so later calls return at once even when the first require
    // failed.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const std::string root = INKWAVE_SOURCE_DIR "/standin/ruby/";
    eval("require 'json'; require '" + root + "standin_host'; require '" + root + "sketchup'");
}

void open_sample_model()
{
    load_standin_api();
    eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; "
         "StandinHost.open_model('" INKWAVE_SOURCE_DIR "/samples/house.json')");
}

unsigned long eval(const std::string& code)
{
    std::string error;
    VALUE r = protected_eval(code, error);
    // EXPECT rather than ASSERT lets the test continue with nil, and the failure message carries
    // the Ruby source.
    EXPECT_EQ(error, "") << "in Ruby: " << code;
    return r;
}

std::string eval_error(const std::string& code)
{
    std::string error;
    protected_eval(code, error);
    return error;
}

std::string eval_string(const std::string& code)
{
    VALUE v = eval(code);
    // Non-strings, including nil after an error, yield a marker text instead of being read as a
    // string.
    if (!RB_TYPE_P(v, T_STRING))
        return "<not a string>";
    return std::string(RSTRING_PTR(v), RSTRING_LEN(v));
}

long long eval_int(const std::string& code)
{
    VALUE v = eval(code);
    // -999999 marks a result that is not an Integer.
    if (!RB_INTEGER_TYPE_P(v))
        return -999999;
    return NUM2LL(v);
}

bool eval_bool(const std::string& code)
{
    // Only the true object counts; other truthy values such as 1 or a string give false.
    return eval(code) == Qtrue;
}

temp_folder_t::temp_folder_t()
{
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("inkwave-host-test-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

temp_folder_t::~temp_folder_t()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

home_t::home_t(const std::string& home)
{
    const char* old = std::getenv("HOME");
    // Whether HOME existed decides if the destructor restores it or unsets it.
    m_had = old != nullptr;
    if (old)
        m_old = old;
    setenv("HOME", home.c_str(), 1);
}

home_t::~home_t()
{
    if (m_had)
        setenv("HOME", m_old.c_str(), 1);
    else
        unsetenv("HOME");
}

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

http_recorder_t::http_recorder_t(int status, bool silent)
    : m_listen(-1), m_port(0), m_status(status), m_silent(silent), m_stop(false)
{
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back the real one for port()
    // and host().
    addr.sin_port = 0;
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(m_listen, 16);
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread(&http_recorder_t::serve, this);
}

http_recorder_t::~http_recorder_t()
{
    // The flag alone stops serve because it polls the listening socket with a 20 ms timeout and
    // rechecks m_stop; connections held in silent mode are closed only after the join.
    m_stop = true;
    m_thread.join();
    for (int fd : m_open)
        close(fd);
    close(m_listen);
}

void http_recorder_t::serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::string request;
        char buffer[4096];
        // Reads until the blank line ending the headers, giving up after 2 seconds without data or
        // when the peer closes; no body is read.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, 2000) <= 0)
                break;
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // The target lies between the first two spaces: "GET /a?b=1 HTTP/1.1" records "/a?b=1".
        const size_t a = request.find(' ');
        const size_t b = request.find(' ', a + 1);
        if (a != std::string::npos && b != std::string::npos) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_targets.push_back(request.substr(a + 1, b - a - 1));
        }
        // A silent server keeps the connection open without answering, so the client waits until
        // its own timeout.
        if (m_silent) {
            m_open.push_back(fd);
            continue;
        }
        const std::string body = "ok";
        const std::string answer = "HTTP/1.1 " + std::to_string(m_status) + " X\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the test
        // process.
        send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(fd);
    }
}

std::vector<std::string> http_recorder_t::targets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy taken under the lock lets the caller inspect it while the server thread keeps
    // appending.
    return m_targets;
}

bool http_recorder_t::wait_for(size_t count, int milliseconds)
{
    // Polls every 5 ms, with one last check after the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (targets().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return targets().size() >= count;
}

std::string percent_decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two hex digits are read in base 16, so "%2F" becomes '/'.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace host_test
