#include "engine/PictureReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fstream>

#include "engine/PictureRescale.h"
#include "engine/pictures/PictureDecoder.h"
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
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

// Pictures read at once: a reader may take its address-space limit while it
// decodes, and each uses a core; the callers beyond the limit wait.
size_t g_readLimit = 0;  // 0: from the machine
size_t g_reading = 0;
std::condition_variable g_turn;

std::atomic<size_t> g_started{0}, g_alive{0}, g_mostAlive{0};

size_t machineReadLimit()
{
#ifdef _WIN32
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t cores = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 0;
    if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
    // A reader's limit is 1.5 GB of address space; half of that resident
    // is what a large picture takes.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const size_t memory = pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * pageSize / (size_t(768) << 20) : 1;
    return std::max<size_t>(1, std::min(cores, memory));
#endif
}

size_t readLimit() { return g_readLimit ? g_readLimit : (g_readLimit = machineReadLimit()); }

// One turn to read, held for the whole of one picture.
class ReadTurn {
public:
    ReadTurn()
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_turn.wait(lock, [] { return g_reading < readLimit(); });
        ++g_reading;
    }
    ~ReadTurn()
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            --g_reading;
        }
        g_turn.notify_one();
    }
    ReadTurn(const ReadTurn&) = delete;
    ReadTurn& operator=(const ReadTurn&) = delete;
};

#ifndef _WIN32

using Clock = std::chrono::steady_clock;

// The pixels' memory file a reader fills, kept for the next picture up to
// this size (a 4K RGBA picture); a larger one goes when its picture is read.
constexpr size_t kKeptSharedBytes = size_t(40) << 20;

// A memory file for pixels, sealed at its size, and the host's mapping.
struct SharedFile {
    int file = -1;
    const unsigned char* at = nullptr;
    size_t bytes = 0;
};

void closeShared(SharedFile& shared)
{
    if (shared.at) munmap(const_cast<unsigned char*>(shared.at), shared.bytes);
    if (shared.file >= 0) ::close(shared.file);
    shared = SharedFile();
}

// Memory files of readers that ended, for the next readers: their pages
// are in place already. Only an ended reader's: no reader sees another's.
constexpr size_t kSpareSharedFiles = 2;
std::mutex g_spareMutex;
std::vector<SharedFile> g_spareShared;

// A spare memory file of at least `bytes` (the largest for 0), or none.
SharedFile spareShared(size_t bytes)
{
    std::lock_guard<std::mutex> lock(g_spareMutex);
    auto found = g_spareShared.end();
    for (auto it = g_spareShared.begin(); it != g_spareShared.end(); ++it)
        if (it->bytes >= bytes && (found == g_spareShared.end() || (bytes == 0 && it->bytes > found->bytes)))
            found = it;
    if (found == g_spareShared.end()) return SharedFile();
    const SharedFile shared = *found;
    g_spareShared.erase(found);
    return shared;
}

void keepSpareShared(SharedFile& shared)
{
    if (!shared.at) return;
    std::lock_guard<std::mutex> lock(g_spareMutex);
    if (g_spareShared.size() < kSpareSharedFiles && shared.bytes <= kKeptSharedBytes) {
        g_spareShared.push_back(shared);
        shared = SharedFile();
    }
}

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
        if (!m_reaped) {
            ::kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        // Ended: its memory file may serve another reader.
        keepSpareShared(m_shared);
        closeShared(m_shared);
        --g_alive;
    }

    pid_t id() const { return m_pid; }

    // Hands a spare memory file to a reader started ahead, for it to map
    // while no picture waits; nothing is answered.
    void prepare()
    {
        m_shared = spareShared(0);
        if (!m_shared.at) return;
        PictureRequest request;
        request.kind = ReaderRequest::Prepare;
        m_deadline = Clock::now() + std::chrono::seconds(1);
        int file = m_shared.file;
        const WriteBytes write = [this, &file](const void* data, size_t n) {
            const bool sent = send(data, n, file);
            file = -1;
            return sent;
        };
        if (!writeRequest(write, request)) closeShared(m_shared);
    }

    // False when the reader is gone while it waited (its end of the socket
    // closed): it cannot take a request.
    bool waiting() const
    {
        pollfd p{m_socket, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }

    // One request and its answer, within the time limit from now.
    ReplyResult ask(const PictureRequest& request, PictureRows& rows, std::string& reason, double seconds)
    {
        m_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        m_timedOut = false;
        m_received = 0;
        const WriteBytes write = [this](const void* data, size_t n) { return send(data, n); };
        if (!writeRequest(write, request)) {
            reason = m_timedOut ? "the picture reader took too long" : "the picture reader ended without an answer";
            return ReplyResult::Broken;
        }
        const ReadBytes read = [this](void* out, size_t n) { return receive(out, n); };
        const SharePixels share = [this](size_t bytes) { return offerShared(bytes); };
        const ReplyResult result = readReply(read, rows, reason, write, share);
        if (result == ReplyResult::Broken && m_timedOut) reason = "the picture reader took too long";
        if (m_shared.bytes > kKeptSharedBytes) closeShared(m_shared);
        return result;
    }

    // True when the last request's answer ended before its first byte, in
    // its time, and the reader was ended from outside (a signal of the
    // terminal's or the system's, not a fault of its own): it was gone or
    // going before it read the request.
    bool endedFromOutside()
    {
        if (m_received != 0 || m_timedOut) return false;
        int status = 0;
        // It closed its socket: it is ending, or lying.
        for (int i = 0; i < 200 && !m_reaped; ++i) {
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid)
                m_reaped = true;
            else if (ended < 0 && errno != EINTR)
                return false;
            else
                usleep(1000);
        }
        if (!m_reaped || !WIFSIGNALED(status)) return false;
        const int signal = WTERMSIG(status);
        return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT;
    }

private:
    ReaderProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket)
    {
        ++g_started;
        const size_t alive = ++g_alive;
        size_t most = g_mostAlive.load();
        while (alive > most && !g_mostAlive.compare_exchange_weak(most, alive)) {
        }
    }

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

    // Each call tries the socket first and waits only when it is not ready.
    bool send(const void* data, size_t n, int file = -1)
    {
        const char* at = static_cast<const char*>(data);
        while (n > 0) {
            iovec part{const_cast<char*>(at), n};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            if (file >= 0) {
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                cmsghdr* c = CMSG_FIRSTHDR(&message);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(sizeof(int));
                std::memcpy(CMSG_DATA(c), &file, sizeof file);
            }
            const ssize_t put = ::sendmsg(m_socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!ready(POLLOUT)) return false;
                continue;
            }
            if (put <= 0) return false;
            file = -1;  // sent with the first byte
            at += put;
            n -= static_cast<size_t>(put);
        }
        return true;
    }

    bool receive(void* out, size_t n)
    {
        char* at = static_cast<char*>(out);
        while (n > 0) {
            // recv takes no files: any the reader sends are closed unseen.
            const ssize_t got = ::recv(m_socket, at, n, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!ready(POLLIN)) return false;
                continue;
            }
            if (got <= 0) return false;
            m_received += static_cast<size_t>(got);
            at += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    // A memory file of the host's for the pixels, sealed at its size before
    // the reader has it (a reader cannot shrink it under the host's reading
    // nor grow it), and sent with the word that asks for it filled.
    const unsigned char* offerShared(size_t bytes)
    {
        if (m_shared.bytes < bytes) {
            closeShared(m_shared);
            m_shared = spareShared(bytes);
        }
        if (!m_shared.at) {
            const int file = memfd_create("inkwave-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            if (file < 0) return nullptr;
            void* at = MAP_FAILED;
            if (ftruncate(file, static_cast<off_t>(bytes)) == 0 &&
                fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
                at = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, file, 0);
            if (at == MAP_FAILED) {
                ::close(file);
                return nullptr;
            }
            m_shared = SharedFile{file, static_cast<const unsigned char*>(at), bytes};
        }
        const std::uint32_t way = kPixelsShared;
        if (!send(&way, sizeof way, m_shared.file)) {
            // Nothing or part of the word went: the reader is not asked again.
            closeShared(m_shared);
            return nullptr;
        }
        return m_shared.at;
    }

    pid_t m_pid;
    int m_socket;
    Clock::time_point m_deadline;
    bool m_timedOut = false;
    bool m_reaped = false;
    size_t m_received = 0;
    SharedFile m_shared;
};

// Readers waiting for the next picture: as many as are read at once.
std::vector<std::unique_ptr<ReaderProcess>> g_idle;

// An idle reader that is still there, or none; the dead ones end here.
std::unique_ptr<ReaderProcess> takeIdleReader()
{
    std::vector<std::unique_ptr<ReaderProcess>> dead;
    std::unique_ptr<ReaderProcess> reader;
    std::lock_guard<std::mutex> lock(g_mutex);
    while (!reader && !g_idle.empty()) {
        std::unique_ptr<ReaderProcess> next = std::move(g_idle.back());
        g_idle.pop_back();
        if (next->waiting())
            reader = std::move(next);
        else
            dead.push_back(std::move(next));
    }
    return reader;
}

PictureRead ask(const PictureRequest& request, PictureRows& rows, std::string& reason)
{
    const ReadTurn turn;
    double seconds;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        seconds = g_timeLimitSeconds;
    }
    std::unique_ptr<ReaderProcess> reader = takeIdleReader();
    const bool kept = reader != nullptr;
    if (!reader && !(reader = ReaderProcess::start(reason))) return PictureRead::Failed;
    ReplyResult result = reader->ask(request, rows, reason, seconds);
    if (result == ReplyResult::Broken && kept && reader->endedFromOutside()) {
        // A kept reader that ended while it waited (a signal, the OOM
        // killer) never saw the request: a fresh one gets it.
        reader.reset();
        if (!(reader = ReaderProcess::start(reason))) return PictureRead::Failed;
        result = reader->ask(request, rows, reason, seconds);
    }
    if (result == ReplyResult::Broken) return PictureRead::Failed;  // this reader ends here
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_idle.size() < readLimit()) g_idle.push_back(std::move(reader));
    }
    return result == ReplyResult::Picture ? PictureRead::Picture : PictureRead::Refused;
}

#else

// No reader process on this platform: the decoders run here, on the file
// read whole.
PictureRead ask(const PictureRequest& request, PictureRows& rows, std::string& reason)
{
    if (request.kind != ReaderRequest::Decode) {
        reason = "not available on this platform";
        return PictureRead::Failed;
    }
    const ReadTurn turn;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::u8path(request.text);
    if (!fs::is_regular_file(path, ec)) {
        reason = "not a regular file";
        return PictureRead::Refused;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0 || size > (std::uintmax_t(512) << 20)) {
        reason = ec ? "cannot be read" : size == 0 ? "empty file" : "file too large";
        return PictureRead::Refused;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        reason = "cannot be read";
        return PictureRead::Refused;
    }
    // A picture for an exact size comes whole: the caller scales it.
    const bool cover = request.fit == PictureFit::Cover;
    DecodedPicture picture;
    if (!decodePicture(bytes.data(), bytes.size(), picture, reason, cover ? request.fitWidth : 0,
                       cover ? request.fitHeight : 0))
        return PictureRead::Refused;
    bytes = std::vector<unsigned char>();
    if (cover && !reducePictureToFit(picture, request.fitWidth, request.fitHeight, reason)) return PictureRead::Failed;
    if (!rows.start(picture.width, picture.height, picture.channels)) {
        reason = "out of memory";
        return PictureRead::Failed;
    }
    rows.warning = picture.warning;
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(rows.row(y), picture.row(y), picture.rowBytes());
        rows.rowDone(y);
    }
    return PictureRead::Picture;
}

#endif

}  // namespace

PictureRead readPictureApart(const std::string& file, PictureRows& rows, std::string& reason, int fitWidth,
                             int fitHeight, PictureFit fit)
{
    PictureRequest request;
    // Resolved here and now: the reader's current folder is not the host's.
    try {
        const std::filesystem::path path = std::filesystem::u8path(file);
        std::error_code ec;
        request.text = path.is_absolute() ? file : std::filesystem::absolute(path, ec).u8string();
        if (ec || file.empty()) {
            reason = "cannot be opened (no such file)";
            return PictureRead::Refused;
        }
    } catch (const std::exception&) {
        reason = "not a file name";
        return PictureRead::Refused;
    }
    // A side past the bound (a poster-size render) is past every picture's:
    // nothing is reduced.
    if (fitWidth > 0 && fitHeight > 0 && fitWidth <= kMaxPictureSide && fitHeight <= kMaxPictureSide) {
        request.fitWidth = fitWidth;
        request.fitHeight = fitHeight;
        request.fit = fit;
    }
    return ask(request, rows, reason);
}

void startPictureReaderAhead()
{
#ifndef _WIN32
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_idle.empty() || g_reading > 0) return;
    }
    // A start costs the host the spawn alone: the reader's own start runs
    // beside the host's work.
    std::string reason;
    std::unique_ptr<ReaderProcess> reader = ReaderProcess::start(reason);
    if (!reader) return;
    reader->prepare();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_idle.size() < readLimit()) g_idle.push_back(std::move(reader));
#endif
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
    PictureRequest r;
    r.kind = request;
    return ask(r, rows, reason) == PictureRead::Picture;
}

double setPictureReaderTimeLimit(double seconds)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const double before = g_timeLimitSeconds;
    g_timeLimitSeconds = seconds;
    return before;
}

size_t setPictureReadLimit(size_t readers)
{
    size_t before;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        before = readLimit();
        g_readLimit = readers;
    }
    g_turn.notify_all();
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

std::vector<int> idlePictureReaderIds()
{
    std::vector<int> ids;
#ifndef _WIN32
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& reader : g_idle) ids.push_back(static_cast<int>(reader->id()));
#endif
    return ids;
}

size_t pictureReadersStarted() { return g_started; }
size_t pictureReadersAlive() { return g_alive; }
size_t mostPictureReadersAlive() { return g_mostAlive; }

void resetPictureReaderCounts()
{
    g_started = 0;
    g_mostAlive = g_alive.load();
}

void stopPictureReaders()
{
#ifndef _WIN32
    std::vector<std::unique_ptr<ReaderProcess>> stopping;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        stopping.swap(g_idle);
    }
#endif
}

}  // namespace inkwave
