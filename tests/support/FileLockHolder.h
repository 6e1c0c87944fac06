// Another program holding an exclusive lock on a file, as `flock -x <file>
// sleep ...` holds it: the flock tool and its command run in a process group
// of their own, which the holder's end kills.
#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Watchdog.h"

extern char** environ;

namespace test_support {

class FileLockHolder
{
public:
    explicit FileLockHolder(const std::filesystem::path& file) : m_file(file)
    {
        // Spawned, not forked: a window test's process has threads.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::string path = file.string();
        char* arguments[] = {const_cast<char*>("flock"), const_cast<char*>("-x"), &path[0],
                             const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        if (posix_spawnp(&m_pid, "flock", nullptr, &attributes, arguments, environ) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
    }
    // Ends when the lock is free: the command keeps it after the tool is
    // gone, until its own end.
    ~FileLockHolder()
    {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGKILL);
        if (!m_ended)
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        Watchdog watchdog("a lock let go by another program");
        while (lockedByAnother()) ::usleep(1000);
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    // Waits until the lock is held; false when the holder ended first.
    bool waitUntilHeld()
    {
        Watchdog watchdog("a lock taken by another program");
        while (running()) {
            if (lockedByAnother()) return true;
            ::usleep(1000);
        }
        return false;
    }
    // The holder runs and holds the lock still.
    bool stillHolding() { return running() && lockedByAnother(); }

private:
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
    bool lockedByAnother() const
    {
        const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }

    std::filesystem::path m_file;
    pid_t m_pid = -1;
    bool m_ended = false;
};

}  // namespace test_support
