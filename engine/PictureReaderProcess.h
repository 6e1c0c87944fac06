// One picture reader process and the host's end of its socket: started in a
// session of its own with none of the host's files, asked one request at a
// time within a deadline, and killed when it goes. A reader found stopped
// while the host waits on it is killed at once: it would never answer.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/PictureMemoryFile.h"
#include "engine/PictureReader.h"
#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

class PictureReaderProcess {
public:
    // A new reader, or null with the reason. One started ahead of the
    // pictures faults in its working memory while nothing waits for it.
    static std::unique_ptr<PictureReaderProcess> start(std::string& reason, bool ahead = false);
    ~PictureReaderProcess();
    PictureReaderProcess(const PictureReaderProcess&) = delete;
    PictureReaderProcess& operator=(const PictureReaderProcess&) = delete;

    pid_t id() const { return m_pid; }

    // Hands a spare memory file to a reader started ahead, for it to map
    // while no picture waits; nothing is answered.
    void prepare();

    // False when the reader is gone while it waited (its end of the socket
    // closed): it cannot take a request.
    bool waiting() const;

    // One request and its answer, within the time limit from now. A reader
    // that waited idle must take the request within a short time, or it is
    // ended and the answer is Broken.
    ReplyResult ask(const PictureRequest& request, PictureRows& rows, std::string& reason, double seconds,
                    bool wasIdle);

    // How a reader ended, after a Broken answer: from outside (a signal of
    // the terminal's or the system's, the OOM killer), found stopped, or not
    // taking the request while idle, at any step of the answer: the request
    // deserves a fresh reader. By its own fault (an abort, a crash, its own
    // limits, an exit before its whole answer: the reason then says how it
    // ended): the file crashed it. Otherwise out of time, or still alive.
    enum class Ending { FromOutside, OwnFault, Otherwise };
    Ending ending(std::string& reason);

    // Ends the reader without keeping its memory file for another.
    void dropMemoryFile() { m_keepMemoryFile = false; }
    size_t memoryFileBytes() const { return m_shared.bytes; }

    // For tests: called at each step of a request.
    static void setStepHook(std::function<void(PictureReaderStep, int)> hook);

    // Readers started so far, requests sent so far, readers alive now, and the most alive at once since
    // the counts were reset.
    static size_t started() { return s_started; }
    static size_t requests() { return s_requests; }
    static size_t alive() { return s_alive; }
    static size_t mostAlive() { return s_mostAlive; }
    static void resetCounts();

private:
    using Clock = std::chrono::steady_clock;

    PictureReaderProcess(pid_t pid, int socket);

    // Waits until the socket is ready for `events`, until the deadline or
    // until the reader is found stopped.
    bool ready(short events);
    // Waits until an idle reader took the request it was sent (none of it
    // is left in the socket); false when it did not in a short time.
    bool takes();
    // True (and the reader killed) when it was found stopped; notes its end
    // when it has ended.
    bool foundStopped();
    // The reader's end, waited for a while after its socket closed.
    bool reap();
    void reached(PictureReaderStep step);
    // Each call tries the socket first and waits only when it is not ready.
    bool send(const void* data, size_t n, int file = -1);
    bool receive(void* out, size_t n);
    // A memory file of the host's for the pixels, sent with the word that
    // asks for it filled.
    const unsigned char* offerShared(size_t bytes);

    pid_t m_pid;
    int m_socket;
    Clock::time_point m_deadline;
    bool m_timedOut = false;
    bool m_reaped = false;
    bool m_ended = false;       // its socket closed
    bool m_stopped = false;     // found stopped, and killed
    bool m_didNotTake = false;  // idle, and did not take the request
    bool m_keepMemoryFile = true;
    int m_status = 0;
    size_t m_received = 0;
    PictureMemoryFile m_shared;

    static std::atomic<size_t> s_started, s_alive, s_mostAlive, s_requests;
    static std::atomic<bool> s_hooked;
};

}  // namespace inkwave
