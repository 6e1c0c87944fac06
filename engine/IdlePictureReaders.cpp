#include "engine/IdlePictureReaders.h"

#include <mutex>
#include <vector>

#include "engine/PictureReadTurn.h"
#include "engine/PictureReader.h"

namespace inkwave {

#ifndef _WIN32

namespace {

std::mutex g_mutex;
std::vector<std::unique_ptr<PictureReaderProcess>> g_idle;

}  // namespace

std::unique_ptr<PictureReaderProcess> takeIdlePictureReader()
{
    std::vector<std::unique_ptr<PictureReaderProcess>> dead;
    std::unique_ptr<PictureReaderProcess> reader;
    std::lock_guard<std::mutex> lock(g_mutex);
    while (!reader && !g_idle.empty()) {
        std::unique_ptr<PictureReaderProcess> next = std::move(g_idle.back());
        g_idle.pop_back();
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
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_idle.size() < limit) g_idle.push_back(std::move(reader));
}

#endif

void startPictureReaderAhead()
{
#ifndef _WIN32
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_idle.empty()) return;
    }
    if (PictureReadTurn::held() > 0) return;
    // A start costs the host the spawn alone: the reader's own start runs
    // beside the host's work.
    std::string reason;
    std::unique_ptr<PictureReaderProcess> reader = PictureReaderProcess::start(reason);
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
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_idle.size();
#endif
}

std::vector<int> idlePictureReaderIds()
{
    std::vector<int> ids;
#ifndef _WIN32
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& reader : g_idle) ids.push_back(static_cast<int>(reader->id()));
#endif
    return ids;
}

void stopPictureReaders()
{
#ifndef _WIN32
    std::vector<std::unique_ptr<PictureReaderProcess>> stopping;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        stopping.swap(g_idle);
    }
#endif
}

}  // namespace inkwave
