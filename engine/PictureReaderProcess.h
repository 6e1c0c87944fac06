// One picture reader process and the host's end of its socket: started in a
// session of its own with none of the host's files, asked one request at a
// time within a deadline, and killed when it goes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "engine/PictureMemoryFile.h"
#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

class PictureReaderProcess {
public:
    // A new reader, or null with the reason.
    static std::unique_ptr<PictureReaderProcess> start(std::string& reason);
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

    // One request and its answer, within the time limit from now.
    ReplyResult ask(const PictureRequest& request, PictureRows& rows, std::string& reason, double seconds);

    // True when the last request's answer ended before its first byte, in
    // its time, and the reader was ended from outside (a signal of the
    // terminal's or the system's, not a fault of its own): it was gone or
    // going before it read the request.
    bool endedFromOutside();

    // Readers started so far, alive now, and the most alive at once since
    // the counts were reset.
    static size_t started() { return s_started; }
    static size_t alive() { return s_alive; }
    static size_t mostAlive() { return s_mostAlive; }
    static void resetCounts();

private:
    using Clock = std::chrono::steady_clock;

    PictureReaderProcess(pid_t pid, int socket);

    // Waits until the socket is ready for `events`, until the deadline.
    bool ready(short events);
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
    size_t m_received = 0;
    PictureMemoryFile m_shared;

    static std::atomic<size_t> s_started, s_alive, s_mostAlive;
};

}  // namespace inkwave
