#include "engine/PictureReaderRequest.h"

#include <memory>
#include <mutex>

#include "engine/IdlePictureReaders.h"
#include "engine/PictureReadTurn.h"

namespace inkwave {

namespace {

std::mutex g_mutex;
double g_timeLimitSeconds = 60;

}  // namespace

#ifndef _WIN32

PictureRead askPictureReader(const PictureRequest& request, PictureRows& rows, std::string& reason)
{
    const PictureReadTurn turn;
    double seconds;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        seconds = g_timeLimitSeconds;
    }
    std::unique_ptr<PictureReaderProcess> reader = takeIdlePictureReader();
    const bool kept = reader != nullptr;
    if (!reader && !(reader = PictureReaderProcess::start(reason))) return PictureRead::Failed;
    ReplyResult result = reader->ask(request, rows, reason, seconds);
    if (result == ReplyResult::Broken && kept && reader->endedFromOutside()) {
        // A kept reader that ended while it waited (a signal, the OOM
        // killer) never saw the request: a fresh one gets it.
        reader.reset();
        if (!(reader = PictureReaderProcess::start(reason))) return PictureRead::Failed;
        result = reader->ask(request, rows, reason, seconds);
    }
    if (result == ReplyResult::Broken) return PictureRead::Failed;  // this reader ends here
    keepIdlePictureReader(std::move(reader));
    return result == ReplyResult::Picture ? PictureRead::Picture : PictureRead::Refused;
}

#endif

double setPictureReaderTimeLimit(double seconds)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const double before = g_timeLimitSeconds;
    g_timeLimitSeconds = seconds;
    return before;
}

}  // namespace inkwave
