#include "engine/PictureReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#include <fstream>

#include "engine/pictures/PictureDecoder.h"
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern "C" char** environ;
#endif

namespace inkwave {

namespace {

std::mutex g_mutex;
double g_timeLimitSeconds = 60;

#ifndef _WIN32

using Clock = std::chrono::steady_clock;

// One reader process and its end of the socket.
class ReaderProcess {
public:
    static std::unique_ptr<ReaderProcess> start(std::string& reason)
    {
        const std::string path = pictureReaderPath();
        if (path.empty() || access(path.c_str(), X_OK) != 0) {
            reason = "the picture reader is missing";
            return nullptr;
        }
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            reason = "no picture reader could be started";
            return nullptr;
        }
        // Its socket as its standard input, and none of the host's files:
        // only standard error stays, for the sanitizers' reports.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, ends[1], 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        // Signals as a new program has them, whatever the host blocks or
        // ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string program = path;
        char* argv[] = {&program[0], nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, path.c_str(), &files, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (failed) {
            ::close(ends[0]);
            reason = "no picture reader could be started";
            return nullptr;
        }
        return std::unique_ptr<ReaderProcess>(new ReaderProcess(pid, ends[0]));
    }

    ~ReaderProcess()
    {
        // Nothing of a reader's is worth waiting for.
        ::close(m_socket);
        ::kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    // One request and its answer, within the time limit from now.
    ReplyResult ask(ReaderRequest request, const std::string& text, PictureRows& rows, std::string& reason,
                    double seconds)
    {
        m_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        m_timedOut = false;
        const WriteBytes write = [this](const void* data, size_t n) { return send(data, n); };
        if (!writeRequest(write, request, text)) {
            reason = m_timedOut ? "the picture reader took too long" : "the picture reader ended without an answer";
            return ReplyResult::Broken;
        }
        const ReadBytes read = [this](void* out, size_t n) { return receive(out, n); };
        const ReplyResult result = readReply(read, rows, reason);
        if (result == ReplyResult::Broken && m_timedOut) reason = "the picture reader took too long";
        return result;
    }

private:
    ReaderProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket) {}

    // Waits until the socket is ready for `events`, until the deadline.
    bool ready(short events)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
            if (left <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd p{m_socket, events, 0};
            const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (n < 0 && errno != EINTR) return false;
            if (n > 0) return true;
        }
    }

    // Each call tries the socket first and waits only when it is not ready:
    // a picture's rows come in a few thousand reads.
    bool send(const void* data, size_t n)
    {
        const char* at = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t put = ::send(m_socket, at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!ready(POLLOUT)) return false;
                continue;
            }
            if (put <= 0) return false;
            at += put;
            n -= static_cast<size_t>(put);
        }
        return true;
    }

    bool receive(void* out, size_t n)
    {
        char* at = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::recv(m_socket, at, n, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!ready(POLLIN)) return false;
                continue;
            }
            if (got <= 0) return false;
            at += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    pid_t m_pid;
    int m_socket;
    Clock::time_point m_deadline;
    bool m_timedOut = false;
};

// Readers waiting for the next picture; more than one only while pictures
// are read at once (a preview's read-ahead beside its load).
constexpr size_t kMaxIdleReaders = 2;
std::vector<std::unique_ptr<ReaderProcess>> g_idle;

bool ask(ReaderRequest request, const std::string& text, PictureRows& rows, std::string& reason)
{
    std::unique_ptr<ReaderProcess> reader;
    double seconds;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        seconds = g_timeLimitSeconds;
        if (!g_idle.empty()) {
            reader = std::move(g_idle.back());
            g_idle.pop_back();
        }
    }
    if (!reader && !(reader = ReaderProcess::start(reason))) return false;
    const ReplyResult result = reader->ask(request, text, rows, reason, seconds);
    if (result == ReplyResult::Broken) return false;  // this reader ends here
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_idle.size() < kMaxIdleReaders) g_idle.push_back(std::move(reader));
    return result == ReplyResult::Picture;
}

#else

// No reader process on this platform: the decoders run here, on the file
// read whole.
bool ask(ReaderRequest request, const std::string& text, PictureRows& rows, std::string& reason)
{
    if (request != ReaderRequest::Decode) {
        reason = "not available on this platform";
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::u8path(text);
    if (!fs::is_regular_file(path, ec)) {
        reason = "not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0 || size > (std::uintmax_t(512) << 20)) {
        reason = ec ? "cannot be read" : size == 0 ? "empty file" : "file too large";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        reason = "cannot be read";
        return false;
    }
    DecodedPicture picture;
    if (!decodePicture(bytes.data(), bytes.size(), picture, reason)) return false;
    bytes = std::vector<unsigned char>();
    if (!rows.start(picture.width, picture.height, picture.channels)) {
        reason = "out of memory";
        return false;
    }
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(rows.row(y), picture.row(y), picture.rowBytes());
        rows.rowDone(y);
    }
    return true;
}

#endif

}  // namespace

bool readPictureApart(const std::string& file, PictureRows& rows, std::string& reason)
{
    return ask(ReaderRequest::Decode, file, rows, reason);
}

std::string pictureReaderPath()
{
#ifdef _WIN32
    return std::string();
#else
    // The library this code was linked into; a program's own code answers
    // the program's name as it was started, so that one is asked of the
    // system.
    Dl_info info{};
    std::string module;
    if (dladdr(reinterpret_cast<void*>(&pictureReaderPath), &info) && info.dli_fname) module = info.dli_fname;
    const size_t dot = module.rfind(".so");
    if (module.empty() || module[0] != '/' || dot == std::string::npos || module.find('/', dot) != std::string::npos) {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return std::string();
        module.assign(exe, static_cast<size_t>(n));
    }
    const size_t slash = module.rfind('/');
    return module.substr(0, slash + 1) + "inkwave-picture-reader";
#endif
}

bool sendPictureReaderTestRequest(ReaderRequest request, std::string& reason)
{
    struct NoRows : PictureRows {
        bool start(int, int, int) override { return false; }
        unsigned char* row(int) override { return nullptr; }
    } rows;
    return ask(request, std::string(), rows, reason);
}

double setPictureReaderTimeLimit(double seconds)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const double before = g_timeLimitSeconds;
    g_timeLimitSeconds = seconds;
    return before;
}

size_t idlePictureReaders()
{
#ifdef _WIN32
    return 0;
#else
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_idle.size();
#endif
}

void stopPictureReaders()
{
#ifndef _WIN32
    std::vector<std::unique_ptr<ReaderProcess>> stopping;
    std::lock_guard<std::mutex> lock(g_mutex);
    stopping.swap(g_idle);
#endif
}

}  // namespace inkwave
