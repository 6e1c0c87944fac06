// No exception leaves an event handler or a deferred call into the
// toolkit's C frames.
#pragma once

#include <utility>

namespace inkwave {

// Logs an exception that a handler caught (call only inside a catch block).
void logHandlerException(const char* where);

// Runs `body` and keeps any exception inside: logged, never rethrown.
template <class F>
void guarded(const char* where, F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (...) {
        logHandlerException(where);
    }
}

}  // namespace inkwave
