/*
 * Counts the picture readings in progress against one limit for the whole process. Each
 * PictureReadTurn waits in its constructor until fewer than the limit are held, and gives its turn
 * back in its destructor. The limit is worked out from the cores and memory when first needed and
 * kept in g_readLimit until setPictureReadLimit or setMemoryFolders replaces or clears it; all
 * waiters then look again.
 */
#include "engine/PictureReadTurn.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/PictureReader.h"
#include "engine/ProcessMemoryLimit.h"

#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

namespace inkwave {

namespace {

std::mutex g_mutex;
std::condition_variable g_turn;
size_t g_readLimit = 0;  // 0: from the machine
size_t g_reading = 0;
std::string g_processFolder, g_cgroupFolder;  // empty: the system's

// Under g_mutex.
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
    // is what a large picture takes, in the memory this process may use
    // (its cgroup's, where it has a limit).
    const std::uint64_t memory = (g_processFolder.empty() ? processMemoryLimit()
                                                          : processMemoryLimit(g_processFolder, g_cgroupFolder)) /
                                 (std::uint64_t(768) << 20);
    // For example, 8 cores and 3 GB of memory allowed give min(8, 3072 MB / 768 MB = 4) = 4
    // readers; under 768 MB the quotient is 0 and the max still gives 1.
    return static_cast<size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(cores, memory)));
#endif
}

// Under g_mutex.
size_t readLimit() { return g_readLimit ? g_readLimit : (g_readLimit = machineReadLimit()); }

}  // namespace

PictureReadTurn::PictureReadTurn()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate calls readLimit on each wake-up, so a limit raised or cleared by the setters
    // lets waiters through once they are notified.
    g_turn.wait(lock, [] { return g_reading < readLimit(); });
    ++g_reading;
}

PictureReadTurn::~PictureReadTurn()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        --g_reading;
    }
    // Notified after the lock is released; one turn freed lets one waiter in.
    g_turn.notify_one();
}

size_t PictureReadTurn::limit()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return readLimit();
}

size_t PictureReadTurn::held()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reading;
}

void PictureReadTurn::setMemoryFolders(const std::string& processFolder, const std::string& cgroupFolder)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_processFolder = processFolder;
        g_cgroupFolder = cgroupFolder;
        g_readLimit = 0;
    }
    g_turn.notify_all();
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

}  // namespace inkwave
