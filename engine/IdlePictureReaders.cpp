#include "engine/IdlePictureReaders.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/PictureReadTurn.h"
#include "engine/PictureReader.h"
#include "engine/SparePictureMemoryFiles.h"

namespace inkwave {

#ifndef _WIN32

namespace {

using Clock = std::chrono::steady_clock;

struct IdleReader {
    std::unique_ptr<PictureReaderProcess> reader;
    Clock::time_point since;
};

// The idle readers, and the thread that ends those idle too long: readers
// hold the memory of the largest picture they read, and a render's burst of
// readers is not needed once it is over. One is kept for the next picture.
// The thread runs only while more than one waits.
struct Idle {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<IdleReader> readers;  // newest last
    double seconds = 10;
    std::thread ender;
    bool enderRunning = false;
    bool closing = false;

    ~Idle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        closing = true;
        lock.unlock();
        changed.notify_all();
        if (ender.joinable()) ender.join();
    }

    // Under the mutex: starts the thread when there is work for it.
    void wake()
    {
        if (readers.size() <= 1 || closing) return;
        if (!enderRunning) {
            if (ender.joinable()) ender.join();  // one that ended
            enderRunning = true;
            ender = std::thread([this] { endIdleReaders(); });
        } else {
            changed.notify_all();
        }
    }

    void endIdleReaders()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!closing && readers.size() > 1) {
            const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            const Clock::time_point due = readers.front().since + wait;
            if (Clock::now() < due) {
                changed.wait_until(lock, due);
                continue;
            }
            // Ended without the lock: a reader's end waits for the system.
            std::unique_ptr<PictureReaderProcess> ending = std::move(readers.front().reader);
            readers.erase(readers.begin());
            ending->dropMemoryFile();
            lock.unlock();
            ending.reset();
            dropSparePictureMemoryFiles();
            lock.lock();
        }
        enderRunning = false;
    }
};

Idle& idle()
{
    static Idle kept;
    return kept;
}

}  // namespace

std::unique_ptr<PictureReaderProcess> takeIdlePictureReader()
{
    std::vector<std::unique_ptr<PictureReaderProcess>> dead;
    std::unique_ptr<PictureReaderProcess> reader;
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    while (!reader && !i.readers.empty()) {
        std::unique_ptr<PictureReaderProcess> next = std::move(i.readers.back().reader);
        i.readers.pop_back();
        if (next->waiting())
            reader = std::move(next);
        else
            dead.push_back(std::move(next));
    }
    return reader;
}

void keepIdlePictureReader(std::unique_ptr<PictureReaderProcess> reader)
{
    const size_t limit = PictureReadTurn::limit();
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    if (i.readers.size() >= limit) return;
    i.readers.push_back(IdleReader{std::move(reader), Clock::now()});
    i.wake();
}

double setPictureReaderIdleTime(double seconds)
{
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    const double before = i.seconds;
    i.seconds = seconds;
    i.changed.notify_all();
    return before;
}

bool endingIdlePictureReaders()
{
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    return i.enderRunning;
}

void pictureMemoryFilesKept(size_t& files, size_t& bytes)
{
    sparePictureMemoryFiles(files, bytes);
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    for (const IdleReader& r : i.readers) {
        if (!r.reader->memoryFileBytes()) continue;
        ++files;
        bytes += r.reader->memoryFileBytes();
    }
}

#else

double setPictureReaderIdleTime(double seconds) { return seconds; }

bool endingIdlePictureReaders() { return false; }

void pictureMemoryFilesKept(size_t& files, size_t& bytes) { files = bytes = 0; }

#endif

void startPictureReaderAhead()
{
#ifndef _WIN32
    {
        Idle& i = idle();
        std::lock_guard<std::mutex> lock(i.mutex);
        if (!i.readers.empty()) return;
    }
    if (PictureReadTurn::held() > 0) return;
    // A start costs the host the spawn alone: the reader's own start runs
    // beside the host's work.
    std::string reason;
    std::unique_ptr<PictureReaderProcess> reader = PictureReaderProcess::start(reason, true);
    if (!reader) return;
    reader->prepare();
    keepIdlePictureReader(std::move(reader));
#endif
}

size_t idlePictureReaders()
{
#ifdef _WIN32
    return 0;
#else
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    return i.readers.size();
#endif
}

std::vector<int> idlePictureReaderIds()
{
    std::vector<int> ids;
#ifndef _WIN32
    Idle& i = idle();
    std::lock_guard<std::mutex> lock(i.mutex);
    for (const auto& r : i.readers) ids.push_back(static_cast<int>(r.reader->id()));
#endif
    return ids;
}

void stopPictureReaders()
{
#ifndef _WIN32
    std::vector<IdleReader> stopping;
    {
        Idle& i = idle();
        std::lock_guard<std::mutex> lock(i.mutex);
        stopping.swap(i.readers);
    }
#endif
}

}  // namespace inkwave
