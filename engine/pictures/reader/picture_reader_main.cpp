// The picture reader: decodes pictures from outside for the host, one after
// another, in a process of its own. A decoder's fault here costs the host one
// picture, never the user's model. It talks to the host over the socket it
// was given as its standard input (see PictureReaderProtocol.h) and runs
// under hard limits it sets itself before reading a byte: address space,
// CPU time for each picture, no file written, no core dumped.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/pictures/AddressSanitizer.h"
#include "engine/pictures/PictureReaderProtocol.h"
#include "engine/pictures/reader/PictureAnswer.h"


namespace {

using namespace inkwave;

#if !INKWAVE_ADDRESS_SANITIZER
// Room for the largest picture allowed (64 Mpx as RGBA, 256 MB), the file
// mapped beside it, and the decoders' own working memory (a progressive
// JPEG of that size keeps its coefficients whole, about 400 MB), but not
// for the gigabytes a hostile file asks for.
constexpr rlim_t kAddressSpace = rlim_t(1536) << 20;
#endif
// Files larger than this are not mapped (an uncompressed picture at the
// bound is 256 MB).
constexpr off_t kMaxFileBytes = off_t(512) << 20;
constexpr size_t kKeptFileBytes = size_t(40) << 20;
// CPU seconds for one picture; the host's clock gives up sooner.
constexpr rlim_t kCpuSecondsAPicture = 60;

#if INKWAVE_ADDRESS_SANITIZER
}  // namespace
// The address-space limit cannot coexist with the sanitizer's shadow
// memory: the sanitizer's own allocator bounds a sanitized reader instead.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=1536:allocator_may_return_null=1:max_allocation_size_mb=768:detect_leaks=0";
}
namespace {
#endif

void setLimits()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &none);  // writes nothing but its answers
#if !INKWAVE_ADDRESS_SANITIZER
    const rlimit space{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &space);
#endif
    const rlimit files{16, 16};
    setrlimit(RLIMIT_NOFILE, &files);
}

// Each picture gets its own CPU seconds: the soft limit (SIGXCPU, which ends
// the process) moves forward from what was used so far.
void allowCpuForOnePicture()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1) + kCpuSecondsAPicture;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
    setrlimit(RLIMIT_CPU, &cpu);
}

// The memory file the host sent last (-1: none); any before it is closed.
int g_receivedFile = -1;

void keepReceivedFile(msghdr& message)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            if (g_receivedFile >= 0) ::close(g_receivedFile);
            g_receivedFile = fd;
        }
    }
}

bool readAll(int fd, void* out, size_t n)
{
    char* at = static_cast<char*>(out);
    while (n > 0) {
        iovec part{at, n};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        keepReceivedFile(message);
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t n)
{
    const char* at = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t put = ::write(fd, at, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// What became of a file: decoded, refused by the decoder (its content), or
// not read at all (which says nothing of its content).
enum class FileRead { Decoded, Refused, Unread };

// The file, read whole, decoded for the request; never a FIFO, device or
// folder, whose opening or reading could block or never end (O_NONBLOCK
// keeps the opening itself from waiting for a FIFO's writer). `identity` is
// the opened file's, as it was before it was read; a file that changes
// while read is read again.
FileRead decodeFile(const std::string& path, const PictureRequest& request, PictureAnswer& answer,
                    PictureFileIdentity& identity, std::string& reason)
{
    // The host resolves the name against its current folder: this one's
    // may be another.
    if (path.empty() || path[0] != '/') {
        reason = "not an absolute name";
        return FileRead::Unread;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return FileRead::Unread;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return FileRead::Unread;
    }
    if (st.st_size > kMaxFileBytes) {
        ::close(fd);
        reason = "file too large";
        return FileRead::Unread;
    }
    // Read whole into memory kept from picture to picture (up to a 4K
    // picture's file): mapping a file afresh for each picture costs more
    // than copying it.
    static std::vector<unsigned char> kept;
    std::vector<unsigned char> large;
    size_t size = 0;
    bool read = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        identity = pictureFileIdentityOf(st);
        if (st.st_size == 0) {
            ::close(fd);
            reason = "empty file";
            return FileRead::Refused;
        }
        if (st.st_size > kMaxFileBytes) break;
        size = static_cast<size_t>(st.st_size);
        std::vector<unsigned char>& bytes = size <= kKeptFileBytes ? kept : large;
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            break;
        }
        size_t at = 0;
        for (; at < size;) {
            const ssize_t got = ::pread(fd, bytes.data() + at, size - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            at += static_cast<size_t>(got);
        }
        // Read whole and unchanged: its size and times as before.
        const bool whole = at == size;
        if (fstat(fd, &st) != 0) break;
        read = whole && pictureFileIdentityOf(st) == identity;
    }
    ::close(fd);
    if (!read) {
        reason = "cannot be read";
        return FileRead::Unread;
    }
    std::vector<unsigned char>& bytes = size <= kKeptFileBytes ? kept : large;
    bool ok = false;
    try {
        ok = answer.decode(bytes.data(), size, request, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return ok ? FileRead::Decoded : FileRead::Refused;
}

// The host's memory file, mapped: kept while the host sends the same one,
// so that its pages are not mapped afresh for each picture.
struct SharedMapping {
    dev_t device = 0;
    ino_t inode = 0;
    size_t bytes = 0;
    unsigned char* at = nullptr;
} g_shared;

// Writes a byte in every page (volatile: a compiler would drop a memset of
// memory freed right after), so that the system gives them now.
void touchPages(void* memory, size_t bytes)
{
    volatile unsigned char* at = static_cast<volatile unsigned char*>(memory);
    for (size_t i = 0; i < bytes; i += 4096) at[i] = 0;
}

// Maps the memory file the host sent last, whole, unless it is the one
// mapped already; false when there is none or it holds fewer than `bytes`.
// Its pages are faulted in now only when `warm` (while no picture waits).
bool mapShared(size_t bytes, bool warm)
{
    const int fd = g_receivedFile;
    g_receivedFile = -1;
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) >= bytes;
    const size_t size = ok ? static_cast<size_t>(st.st_size) : 0;
    if (ok && (st.st_dev != g_shared.device || st.st_ino != g_shared.inode || g_shared.bytes != size)) {
        if (g_shared.at) munmap(g_shared.at, g_shared.bytes);
        g_shared = SharedMapping();
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | (warm ? MAP_POPULATE : 0), fd, 0);
        if (at != MAP_FAILED) {
            g_shared = SharedMapping{st.st_dev, st.st_ino, size, static_cast<unsigned char*>(at)};
            if (warm) touchPages(g_shared.at, size);
        }
    }
    ::close(fd);
    return ok && g_shared.at;
}

// The pixels go in the memory file the host sent (scaled straight into it),
// or through the socket; false when the host asked for them in a memory file
// it did not send, or one too small (the host then gets no answer).
bool answerPicture(const ReadBytes& read, const WriteBytes& write, const PictureAnswer& answer,
                   const PictureFileIdentity& file)
{
    std::uint32_t way;
    if (!writePictureHeader(write, answer.width(), answer.height(), answer.channels(), answer.warning(), file) ||
        !read(&way, sizeof way))
        return false;
    if (way == kPixelsInRows && !answer.scaled()) return writePictureRows(write, answer.picture());
    if (way != kPixelsInRows && (way != kPixelsShared || !mapShared(answer.bytes(), false))) return false;
    // The host waits for the pixels: a scaling without memory ends this
    // reader, and the host's reading with it.
    try {
        if (way == kPixelsShared) {
            answer.writeRows(g_shared.at);
            if (g_shared.bytes > kKeptPictureMemoryBytes) {
                munmap(g_shared.at, g_shared.bytes);
                g_shared = SharedMapping();
            }
            const std::uint32_t filled = kSharedFilled;
            return write(&filled, sizeof filled);
        }
        std::unique_ptr<unsigned char[]> rows(new unsigned char[answer.bytes()]);
        answer.writeRows(rows.get());
        return write(rows.get(), answer.bytes());
    } catch (const std::exception&) {
        return false;
    }
}

[[noreturn]] void spinForEver()
{
    for (volatile unsigned long n = 0;; n = n + 1) {
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setLimits();
    // Pictures of a run are often of one size: their blocks are kept for
    // the next picture instead of being mapped afresh, page by page, each
    // time; only what lies past 64 MB goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The pages a 4K picture's decoding takes, faulted in now when the host
    // started this reader ahead of the pictures (none waits): a page's first
    // touch costs more than its decoding. Not for a reader started for a
    // waiting picture, which would wait for them. No more: the first picture
    // would wait for the rest.
    constexpr size_t kWarmBytes = size_t(40) << 20;
    const bool ahead = argc > 1 && std::strcmp(argv[1], "--warm") == 0;
    if (void* warm = ahead ? std::malloc(kWarmBytes) : nullptr) {
        touchPages(warm, kWarmBytes);
        std::free(warm);
    }
    std::signal(SIGPIPE, SIG_IGN);  // a host gone is a failed write, then the end
    // The socket to the host is the standard input.
    const ReadBytes read = [](void* out, size_t n) { return readAll(0, out, n); };
    const WriteBytes write = [](const void* data, size_t n) { return writeAll(0, data, n); };
    for (;;) {
        PictureRequest request;
        if (!readRequest(read, request)) return 0;
        allowCpuForOnePicture();
        PictureAnswer answer;
        std::string reason;
        switch (request.kind) {
        case ReaderRequest::Decode: {
            PictureFileIdentity file;
            const FileRead done = decodeFile(request.text, request, answer, file, reason);
            // A reduction that fails wants memory: it says nothing of the content.
            const bool reduced = done == FileRead::Decoded && answer.reduce(reason);
            if (reduced) {
                if (!answerPicture(read, write, answer, file)) return 0;
            } else if (!(done == FileRead::Refused ? writeRefusalReply(write, reason, file)
                                                   : writeUnreadReply(write, reason))) {
                return 0;
            }
            break;
        }
        case ReaderRequest::Prepare: mapShared(0, true); break;
        case ReaderRequest::TestAbort: std::abort();
        case ReaderRequest::TestExhaustMemory: {
            // Takes memory a block at a time, touching it, as a decoder gone
            // wrong would: the limit ends it.
            std::vector<char*> blocks;
            for (;;) {
                char* block = static_cast<char*>(std::malloc(64 << 20));
                if (!block) break;
                std::memset(block, 1, 64 << 20);
                blocks.push_back(block);
            }
            if (!writeUnreadReply(write, "out of memory")) return 0;
            for (char* block : blocks) std::free(block);
            break;
        }
        case ReaderRequest::TestSpin: spinForEver();
        default:
            if (!writeUnreadReply(write, "unknown request")) return 0;
            break;
        }
    }
}
