// The reader's requests and counts that only tests and benchmarks use.
#include "engine/PictureReader.h"
#include "engine/PictureReaderProcess.h"
#include "engine/PictureReaderRequest.h"

namespace inkwave {

bool sendPictureReaderTestRequest(ReaderRequest request, std::string& reason)
{
    // Rows that take no pixels: start refuses every size and row gives no memory, since these
    // requests are sent to see how a reader fails and what reason comes back.
    struct NoRows : PictureRows {
        bool start(int, int, int) override { return false; }
        unsigned char* row(int) override { return nullptr; }
    } rows;
    PictureRequest r;
    // Only the kind is set; name, fit and size stay as a default-made PictureRequest has them.
    r.kind = request;
    return askPictureReader(r, rows, reason) == PictureRead::Picture;
}

#ifndef _WIN32
void setPictureReaderStepHook(std::function<void(PictureReaderStep, int)> hook)
{
    PictureReaderProcess::setStepHook(std::move(hook));
}
size_t pictureReadersStarted() { return PictureReaderProcess::started(); }
size_t pictureReaderRequests() { return PictureReaderProcess::requests(); }
size_t pictureReadersAlive() { return PictureReaderProcess::alive(); }
size_t mostPictureReadersAlive() { return PictureReaderProcess::mostAlive(); }
void resetPictureReaderCounts() { PictureReaderProcess::resetCounts(); }
#else
// Without a reader process the hook is dropped and every count reads zero.
void setPictureReaderStepHook(std::function<void(PictureReaderStep, int)>) {}
size_t pictureReadersStarted() { return 0; }
size_t pictureReaderRequests() { return 0; }
size_t pictureReadersAlive() { return 0; }
size_t mostPictureReadersAlive() { return 0; }
void resetPictureReaderCounts() {}
#endif

}  // namespace inkwave
