/*
 * Starts one reader process and talks to it over a Unix socket pair. start spawns the reader in
 * its own session with its socket as standard input. ask writes a request, makes every later send
 * and receive wait against one deadline, and lets readReply offer a sealed memory file for the
 * pixels. When a reply breaks, ending tells a reader ended from outside from one timed out and one
 * at fault. The destructor kills and reaps what is left. Static counters record readers started,
 * alive, most alive and requests.
 */
#include "engine/PictureReaderProcess.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/PictureReader.h"
#include "engine/SparePictureMemoryFiles.h"
#include "engine/pictures/SendWithFile.h"

extern "C" char** environ;

namespace inkwave {

namespace {

// An idle reader takes a request in microseconds; one that has not in this
// time is stopped, frozen or starved, and a fresh one is quicker.
constexpr auto kTakeTime = std::chrono::seconds(2);
// How often a waiting host looks whether its reader was stopped.
constexpr long long kLookMilliseconds = 100;

}  // namespace

std::atomic<size_t> PictureReaderProcess::s_started{0}, PictureReaderProcess::s_alive{0},
    PictureReaderProcess::s_mostAlive{0}, PictureReaderProcess::s_requests{0};
std::atomic<bool> PictureReaderProcess::s_hooked{false};

namespace {

std::mutex g_hookMutex;
std::function<void(PictureReaderStep, int)> g_hook;

}  // namespace

std::unique_ptr<PictureReaderProcess> PictureReaderProcess::start(std::string& reason, bool ahead)
{
    const std::string path = pictureReaderPath();
    // A missing or non-executable program is caught before any socket is made, so it gets its own
    // reason.
    if (path.empty() || access(path.c_str(), X_OK) != 0) {
        reason = "the picture reader is missing";
        return nullptr;
    }
    int ends[2];
    // SOCK_CLOEXEC keeps the host's end out of other programs; the reader still gets its end,
    // because dup2 onto descriptor 0 clears close-on-exec.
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
    // ignores, and a session of its own: a terminal's Ctrl-C or hang-up
    // reaches the host's process group, never a reader.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string program = path, warm = "--warm";
    char* argv[] = {&program[0], ahead ? &warm[0] : nullptr, nullptr};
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
    return std::unique_ptr<PictureReaderProcess>(new PictureReaderProcess(pid, ends[0]));
}

PictureReaderProcess::PictureReaderProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket)
{
    ++s_started;
    const size_t alive = ++s_alive;
    size_t most = s_mostAlive.load();
    // Lock-free maximum: a failed compare_exchange_weak reloads most, and the loop ends once the
    // stored value is at least alive.
    while (alive > most && !s_mostAlive.compare_exchange_weak(most, alive)) {
    }
}

PictureReaderProcess::~PictureReaderProcess()
{
    // Nothing of a reader's is worth waiting for.
    ::close(m_socket);
    // SIGKILL, then a blocking waitpid retried on EINTR, so no zombie stays. A reader already
    // reaped is not signalled, since its pid may belong to another process by then.
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Ended: its memory file may serve another reader.
    if (m_keepMemoryFile) keepSparePictureMemoryFile(m_shared);
    closePictureMemoryFile(m_shared);
    --s_alive;
}

void PictureReaderProcess::resetCounts()
{
    s_started = 0;
    // The high-water mark restarts from the readers alive now, not from zero.
    s_mostAlive = s_alive.load();
}

void PictureReaderProcess::prepare()
{
    m_shared = takeSparePictureMemoryFile(0);
    if (!m_shared.at) return;
    PictureRequest request;
    request.kind = ReaderRequest::Prepare;
    m_deadline = Clock::now() + std::chrono::seconds(1);
    int file = m_shared.file;
    // The descriptor goes with the first send only; clearing it keeps later pieces of the request
    // from carrying it again.
    const WriteBytes write = [this, &file](const void* data, size_t n) {
        const bool sent = send(data, n, file);
        file = -1;
        return sent;
    };
    if (!writeRequest(write, request)) closePictureMemoryFile(m_shared);
}

bool PictureReaderProcess::waiting() const
{
    pollfd p{m_socket, POLLIN, 0};
    // A zero-timeout poll: true while nothing is readable, that is, the reader has sent no bytes
    // and not closed its end.
    return poll(&p, 1, 0) == 0;
}

ReplyResult PictureReaderProcess::ask(const PictureRequest& request, PictureRows& rows, std::string& reason,
                                      double seconds, bool wasIdle)
{
    m_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    m_timedOut = false;
    m_received = 0;
    reached(PictureReaderStep::Idle);
    ++s_requests;
    const WriteBytes write = [this](const void* data, size_t n) { return send(data, n); };
    // takes is checked only for a reader that was idle, so one that is stopped or starved is found
    // within seconds rather than at the deadline.
    if (!writeRequest(write, request) || (wasIdle && !takes())) {
        reason = m_timedOut     ? "the picture reader took too long"
                 : m_didNotTake ? "the picture reader did not take the request"
                 : m_stopped    ? "the picture reader was found stopped"
                                : "the picture reader ended without an answer";
        return ReplyResult::Broken;
    }
    const ReadBytes read = [this](void* out, size_t n) { return receive(out, n); };
    const SharePixels share = [this](size_t bytes) { return offerShared(bytes); };
    const ReplyResult result = readReply(read, rows, reason, write, share);
    if (result == ReplyResult::Broken && m_timedOut) reason = "the picture reader took too long";
    if (result == ReplyResult::Broken && m_stopped) reason = "the picture reader was found stopped";
    // A memory file larger than kKeptPictureMemoryBytes is not kept after the request; offerShared
    // gets a new one next time.
    if (m_shared.bytes > kKeptPictureMemoryBytes) closePictureMemoryFile(m_shared);
    return result;
}

PictureReaderProcess::Ending PictureReaderProcess::ending(std::string& reason)
{
    if (m_stopped || m_didNotTake) return Ending::FromOutside;
    // A timeout, a socket error other than the reader ending, or a child that cannot be reaped
    // gives Otherwise, with no status to read.
    if (m_timedOut || !m_ended || !reap()) return Ending::Otherwise;
    if (WIFSIGNALED(m_status)) {
        const int signal = WTERMSIG(m_status);
        // Kill, terminate, interrupt, hang-up and quit come from outside the reader; any other
        // signal, such as SIGSEGV or SIGABRT, is named in the reason as its own fault.
        if (signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT)
            return Ending::FromOutside;
        const char* name = strsignal(signal);
        reason += std::string(" (") + (name ? name : "signal " + std::to_string(signal)) + ")";
    }
    // Its own fault: an abort, a crash, one of its limits, or an exit
    // before its whole answer (a sanitizer's report ends it so).
    return Ending::OwnFault;
}

bool PictureReaderProcess::reap()
{
    // Its socket closed: it is ending, or lying.
    for (int i = 0; i < 5000 && !m_reaped; ++i) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_reaped = true;
            m_status = status;
        } else if (ended < 0 && errno != EINTR) {
            return false;
        } else {
            usleep(1000);
        }
    }
    return m_reaped;
}

bool PictureReaderProcess::foundStopped()
{
    if (m_reaped || m_stopped) return m_stopped;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG | WUNTRACED) != m_pid) return false;
    // Ended rather than stopped: the status is kept as reap keeps it, so the pid is not waited for
    // twice.
    if (!WIFSTOPPED(status)) {
        m_reaped = true;
        m_status = status;
        return false;
    }
    ::kill(m_pid, SIGKILL);
    m_stopped = true;
    return true;
}

bool PictureReaderProcess::takes()
{
    const auto giveUp = std::min(m_deadline, Clock::now() + kTakeTime);
    for (;;) {
        int queued = 0;
        // SIOCOUTQ gives the bytes still queued to send; zero means the reader has read the whole
        // request. An ioctl failure is taken as taken.
        if (ioctl(m_socket, SIOCOUTQ, &queued) != 0 || queued == 0) return true;
        // An answer (or the socket's end) says it took it.
        pollfd p{m_socket, POLLIN, 0};
        if (poll(&p, 1, 2) > 0) return true;
        if (foundStopped()) return false;
        if (Clock::now() >= giveUp) {
            // Reaching the request's own deadline is a timeout. If kTakeTime (2 s) runs out first,
            // the reader is alive but left the request unread, so it is killed and flagged for
            // replacement.
            if (giveUp == m_deadline) {
                m_timedOut = true;
            } else {
                ::kill(m_pid, SIGKILL);
                m_didNotTake = true;
            }
            return false;
        }
    }
}

bool PictureReaderProcess::ready(short events)
{
    for (;;) {
        // Each poll waits at most kLookMilliseconds (100 ms), so a stopped reader is found within
        // about that time of being stopped.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        if (left <= 0) {
            m_timedOut = true;
            return false;
        }
        pollfd p{m_socket, events, 0};
        const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, kLookMilliseconds)));
        if (n < 0 && errno != EINTR) return false;
        if (n > 0) return true;
        if (foundStopped()) return false;
    }
}

void PictureReaderProcess::setStepHook(std::function<void(PictureReaderStep, int)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
    s_hooked = static_cast<bool>(g_hook);
}

void PictureReaderProcess::reached(PictureReaderStep step)
{
    if (!s_hooked.load(std::memory_order_relaxed)) return;
    std::function<void(PictureReaderStep, int)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        // Copied under the lock and called outside it: the hook may call setStepHook itself, and a
        // replacement never destroys a hook being run.
        hook = g_hook;
    }
    if (hook) hook(step, static_cast<int>(m_pid));
}

bool PictureReaderProcess::send(const void* data, size_t n, int file)
{
    const char* at = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE to the host;
        // MSG_DONTWAIT leaves the waiting to ready and its deadline.
        const ssize_t put = sendWithFile(m_socket, at, n, file, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!ready(POLLOUT)) return false;
            continue;
        }
        if (put <= 0) {
            // Only EPIPE and ECONNRESET mark the reader as ended, which lets ending reap it; other
            // errors leave m_ended as it was.
            m_ended = m_ended || errno == EPIPE || errno == ECONNRESET;
            return false;
        }
        file = -1;  // sent with the first byte
        at += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool PictureReaderProcess::receive(void* out, size_t n)
{
    char* at = static_cast<char*>(out);
    while (n > 0) {
        // recv takes no files: any the reader sends are closed unseen.
        const ssize_t got = ::recv(m_socket, at, n, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!ready(POLLIN)) return false;
            continue;
        }
        if (got <= 0) {
            m_ended = m_ended || got == 0 || errno == ECONNRESET;
            return false;
        }
        // Fires once, on the receive that takes the total to four bytes or more. Example: 2 bytes
        // before and 6 now gives 2 < 4 and 8 >= 4, so it fires; the next receive starts at 8 and
        // does not.
        if (m_received < 4 && m_received + static_cast<size_t>(got) >= 4) reached(PictureReaderStep::Answering);
        m_received += static_cast<size_t>(got);
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Sealed at its size before the reader has it (a reader cannot shrink it
// under the host's reading nor grow it).
const unsigned char* PictureReaderProcess::offerShared(size_t bytes)
{
    // A held file too small is closed, and a spare is taken for bytes; one large enough is reused
    // as it is.
    if (m_shared.bytes < bytes) {
        closePictureMemoryFile(m_shared);
        m_shared = takeSparePictureMemoryFile(bytes);
    }
    // With no spare, a new sealed file of exactly bytes is made; if that fails, null is returned
    // with nothing sent.
    if (!m_shared.at) {
        m_shared = createPictureMemoryFile(bytes);
        if (!m_shared.at) return nullptr;
    }
    reached(PictureReaderStep::Shared);
    const std::uint32_t way = kPixelsShared;
    if (!send(&way, sizeof way, m_shared.file)) {
        // Nothing or part of the word went: the reader is not asked again.
        closePictureMemoryFile(m_shared);
        return nullptr;
    }
    return m_shared.at;
}

}  // namespace inkwave
#endif
