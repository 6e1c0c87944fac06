// Feeds arbitrary bytes to the host's side of the picture reader, as what a
// reader gone wrong might answer: sizes and lengths that lie, answers cut
// short, refusals of any length. The host allocates only what the bound
// allows and only after the size is checked, and reads nothing past an
// answer's end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/pictures/PictureReaderProtocol.h"

namespace {

class Rows : public inkwave::PictureRows {
public:
    bool start(int width, int height, int channels) override
    {
        if (!inkwave::pictureSizeAllowed(width, height)) abort();
        m_rowBytes = static_cast<size_t>(width) * channels;
        m_height = height;
        // One row is kept: the bound allows pictures of 256 MB, more than a
        // fuzz run should touch for each input.
        m_row.reset(new unsigned char[m_rowBytes]);
        return true;
    }
    unsigned char* row(int y) override
    {
        if (y < 0 || y >= m_height) abort();
        return m_row.get();
    }

private:
    size_t m_rowBytes = 0;
    int m_height = 0;
    std::unique_ptr<unsigned char[]> m_row;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    const inkwave::ReadBytes read = [&](void* out, size_t n) {
        if (n > size - at) return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    };
    Rows rows;
    std::string reason;
    const inkwave::ReplyResult result = inkwave::readReply(read, rows, reason);
    if (result != inkwave::ReplyResult::Picture && reason.empty()) abort();
    if ((result == inkwave::ReplyResult::Refused || result == inkwave::ReplyResult::Unread) &&
        reason.size() > inkwave::kMaxReasonText)
        abort();
    return 0;
}
