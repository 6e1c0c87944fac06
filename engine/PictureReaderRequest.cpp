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
    using Ending = PictureReaderProcess::Ending;
    ReplyResult result = reader->ask(request, rows, reason, seconds, kept);
    Ending ending = result == ReplyResult::Broken ? reader->ending(reason) : Ending::Otherwise;
    if (ending == Ending::FromOutside) {
        // Ended from outside (a signal, the OOM killer) or found stopped, at
        // any step of its answer: once more, to a fresh reader. A reader's
        // own fault is not asked again.
        reader.reset();
        if (!(reader = PictureReaderProcess::start(reason))) return PictureRead::Failed;
        result = reader->ask(request, rows, reason, seconds, false);
        ending = result == ReplyResult::Broken ? reader->ending(reason) : Ending::Otherwise;
    }
    // This reader ends here; one that ended by its own fault crashed on the
    // file (a reader ended from outside twice says nothing of it).
    if (result == ReplyResult::Broken) return ending == Ending::OwnFault ? PictureRead::Crashed : PictureRead::Failed;
    keepIdlePictureReader(std::move(reader));
    return result == ReplyResult::Picture   ? PictureRead::Picture
           : result == ReplyResult::Refused ? PictureRead::Refused
                                            : PictureRead::Failed;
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
