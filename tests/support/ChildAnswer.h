// Runs a piece of a test in a child process and brings back what it says:
// for what must run as another user, or may hang (the piece sets an alarm,
// which ends the child instead of the test program).
#pragma once

#include <cerrno>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

struct ChildAnswer
{
    std::string text;         // what `work` answered; empty when no child ran
    bool signalled = false;   // the child died by a signal before it answered
};

inline ChildAnswer answerFromChild(const std::function<std::string()>& work)
{
    ChildAnswer result;
    int pipe[2];
    if (::pipe(pipe) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const std::string answer = work();
        (void)!::write(pipe[1], answer.data(), answer.size());
        _exit(0);
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        return result;
    }
    char buffer[512];
    // The host's interpreter interrupts calls with its timer signal.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR) break;
        if (n > 0) result.text.append(buffer, n);
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.signalled = WIFSIGNALED(status);
    return result;
}

}  // namespace test_support
