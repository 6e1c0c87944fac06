// Real write failures for the tests of saving: while a FileSizeLimit lives,
// no file of the process can grow past the given size. A write across the
// limit is cut short and the next one fails with EFBIG, as a full disk fails
// one (SIGXFSZ, which would end the process, is ignored meanwhile).
// killedWriting runs a save in a child process that the signal ends instead.
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Runs `save` while no file may grow past `bytes` (0: no limit) and
// answers what it answered.
inline bool underSizeLimit(rlim_t bytes, const std::function<bool()>& save)
{
    if (bytes == 0) return save();
    FileSizeLimit limit(bytes);
    return save();
}

// Runs `save` in a child whose files may not grow past `bytes`, with SIGXFSZ
// at its default action: the child dies by the signal in the middle of the
// write, as a save killed midway. The signal the child died of, or 0.
inline int killedWriting(rlim_t bytes, const std::function<void()>& save)
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limited{};
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        save();
        _exit(0);
    }
    int status = 0;
    if (child < 0) return 0;
    // A host's timer signal (Ruby's) may interrupt the wait.
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child) return 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace test_support
