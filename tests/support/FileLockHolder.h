// Another program holding an exclusive lock on a whole file: flock's, as
// `flock -x <file> sleep ...` holds it, or a record lock of lockf (fcntl),
// as most programs that lock a file they have open hold it. The holder is a
// child process that ends with the test's process however that ends (a
// watchdog, a crash, a kill): it waits on a pipe whose writing end only the
// test keeps. It keeps nothing else of the test's, its output least of all.
#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Watchdog.h"

namespace test_support {

class FileLockHolder
{
public:
    enum class Kind { Flock, Record };

    explicit FileLockHolder(const std::filesystem::path& file, Kind kind = Kind::Flock) : m_file(file), m_kind(kind)
    {
        const std::string path = file.string();
        int ready[2], life[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(life, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // The child makes system calls only, which a fork of a process with
        // threads (a window test's) may.
        m_pid = ::fork();
        if (m_pid == 0) holdUntilTheTestEnds(path.c_str(), kind, life[0], ready[1], null);
        ::close(ready[1]);
        ::close(life[0]);
        if (null >= 0) ::close(null);
        m_ready = ready[0];
        m_life = life[1];
        if (m_pid < 0) {
            m_pid = -1;
            release();
        }
    }
    // Ends when the lock is free: a reaped holder has closed the file.
    ~FileLockHolder()
    {
        release();
        if (m_pid <= 0 || m_ended) return;
        ::kill(m_pid, SIGKILL);  // it may still be waiting for the lock
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    // Waits until the lock is held; false when the holder ended first.
    bool waitUntilHeld()
    {
        if (m_ready < 0) return false;
        Watchdog watchdog("a lock taken by another program");
        char byte;
        long got;
        while ((got = ::read(m_ready, &byte, 1)) < 0 && errno == EINTR) {
        }
        ::close(m_ready);
        m_ready = -1;
        return got == 1;
    }
    // The holder runs and holds the lock still.
    bool stillHolding() { return running() && lockedByAnother(m_file, m_kind); }

    // Whether a process other than this one holds a lock of the kind on the file.
    static bool lockedByAnother(const std::filesystem::path& file, Kind kind)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool locked;
        if (kind == Kind::Flock) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        } else {
            struct flock whole = wholeFile();
            locked = ::fcntl(fd, F_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
        }
        ::close(fd);
        return locked;
    }

    // Returns once no other process holds a lock of the kind on the file:
    // asks for a shared one and waits for it (a test's watchdog bounds the wait).
    static void waitUntilFree(const std::filesystem::path& file, Kind kind)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (kind == Kind::Flock) {
            while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
            }
        } else {
            struct flock shared = wholeFile();
            shared.l_type = F_RDLCK;
            while (::fcntl(fd, F_SETLKW, &shared) != 0 && errno == EINTR) {
            }
        }
        ::close(fd);  // and with it the lock taken here
    }

private:
    // The holder's whole life, in the child: the lock, then the wait for the
    // test's end (the pipe's end of file). Standard input is that pipe,
    // standard output and error go nowhere, the rest is closed.
    [[noreturn]] static void holdUntilTheTestEnds(const char* path, Kind kind, int life, int ready, int null)
    {
        if (null < 0 || ::dup2(life, 0) != 0 || ::dup2(null, 1) != 1 || ::dup2(null, 2) != 2 || ::dup2(ready, 3) != 3)
            ::_exit(1);
#ifdef SYS_close_range
        (void)::syscall(SYS_close_range, 4u, ~0u, 0u);
#endif
        const int fd =
            ::open(path, (kind == Kind::Flock ? O_RDONLY : O_RDWR) | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) ::_exit(1);
        if (kind == Kind::Flock) {
            while (::flock(fd, LOCK_EX) != 0)
                if (errno != EINTR) ::_exit(1);
        } else {
            struct flock whole = wholeFile();
            while (::fcntl(fd, F_SETLKW, &whole) != 0)
                if (errno != EINTR) ::_exit(1);
        }
        if (::write(3, "1", 1) != 1) ::_exit(1);
        char byte;
        while (::read(0, &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }

    // A write lock from the start to any end of the file.
    static struct flock wholeFile()
    {
        struct flock whole{};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        return whole;
    }
    void release()
    {
        if (m_ready >= 0) ::close(m_ready);
        if (m_life >= 0) ::close(m_life);
        m_ready = m_life = -1;
    }
    bool running()
    {
        if (m_pid <= 0 || m_ended) return false;
        int status = 0;
        pid_t done;
        while ((done = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (done == m_pid) m_ended = true;
        return !m_ended;
    }
    std::filesystem::path m_file;
    Kind m_kind;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_ready = -1;  // a byte comes when the lock is held; the end of file when the holder ended first
    int m_life = -1;   // the holder ends when this closes, with the test's process at the latest
};

}  // namespace test_support
