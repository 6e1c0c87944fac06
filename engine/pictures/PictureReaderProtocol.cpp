#include "engine/pictures/PictureReaderProtocol.h"

#include <cstring>
#include <vector>

namespace inkwave {

namespace {

bool writeU32(const WriteBytes& write, std::uint32_t v) { return write(&v, sizeof v); }
bool readU32(const ReadBytes& read, std::uint32_t& v) { return read(&v, sizeof v); }

bool writeText(const WriteBytes& write, const std::string& text)
{
    return writeU32(write, static_cast<std::uint32_t>(text.size())) && (text.empty() || write(text.data(), text.size()));
}

// A text of at most `limit` bytes.
bool readText(const ReadBytes& read, std::string& text, size_t limit)
{
    std::uint32_t length;
    if (!readU32(read, length) || length > limit) return false;
    text.assign(length, '\0');
    return !length || read(&text[0], length);
}

ReplyResult broken(std::string& reason, const char* why)
{
    reason = why;
    return ReplyResult::Broken;
}

}  // namespace

bool writeRequest(const WriteBytes& write, const PictureRequest& request)
{
    return request.text.size() <= kMaxRequestText && request.fitWidth >= 0 && request.fitHeight >= 0 &&
           writeU32(write, kRequestMagic) && writeU32(write, static_cast<std::uint32_t>(request.kind)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fitWidth)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fitHeight)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fit)) && writeText(write, request.text);
}

bool readRequest(const ReadBytes& read, PictureRequest& request)
{
    std::uint32_t magic, kind, fitWidth, fitHeight, fit;
    if (!readU32(read, magic) || magic != kRequestMagic || !readU32(read, kind) || !readU32(read, fitWidth) ||
        !readU32(read, fitHeight) || fitWidth > kMaxPictureSide || fitHeight > kMaxPictureSide ||
        !readU32(read, fit) || fit > static_cast<std::uint32_t>(PictureFit::ExactCropped) ||
        !readText(read, request.text, kMaxRequestText))
        return false;
    request.kind = static_cast<ReaderRequest>(kind);
    request.fit = static_cast<PictureFit>(fit);
    request.fitWidth = static_cast<int>(fitWidth);
    request.fitHeight = static_cast<int>(fitHeight);
    return true;
}

bool writePictureHeader(const WriteBytes& write, const DecodedPicture& picture)
{
    return writePictureHeader(write, picture.width, picture.height, picture.channels, picture.warning);
}

bool writePictureHeader(const WriteBytes& write, int width, int height, int channels, const std::string& warning)
{
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyPicture) &&
           writeU32(write, static_cast<std::uint32_t>(width)) && writeU32(write, static_cast<std::uint32_t>(height)) &&
           writeU32(write, static_cast<std::uint32_t>(channels)) && writeText(write, warning.substr(0, kMaxReasonText));
}

bool writePictureRows(const WriteBytes& write, const DecodedPicture& picture)
{
    return write(picture.pixels.get(), picture.bytes());
}

bool writeRefusalReply(const WriteBytes& write, const std::string& reason)
{
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyRefused) &&
           writeText(write, reason.substr(0, kMaxReasonText));
}

ReplyResult readReply(const ReadBytes& read, PictureRows& rows, std::string& reason, const WriteBytes& write,
                      const SharePixels& share)
{
    std::uint32_t magic, status;
    if (!readU32(read, magic)) return broken(reason, "the picture reader ended without an answer");
    if (magic != kReplyMagic || !readU32(read, status)) return broken(reason, "the picture reader answered nonsense");
    if (status == kReplyRefused) {
        std::string text;
        if (!readText(read, text, kMaxReasonText)) return broken(reason, "the picture reader answered nonsense");
        reason = text.empty() ? std::string("refused") : text;
        return ReplyResult::Refused;
    }
    std::uint32_t width, height, channels;
    if (status != kReplyPicture || !readU32(read, width) || !readU32(read, height) || !readU32(read, channels))
        return broken(reason, "the picture reader answered nonsense");
    // Checked before a byte is allocated for it: the reader may be anything.
    if (!pictureSizeAllowed(width, height) || (channels != 1 && channels != 3 && channels != 4))
        return broken(reason, "the picture reader answered a size out of the bound");
    std::string warning;
    if (!readText(read, warning, kMaxReasonText)) return broken(reason, "the picture reader answered nonsense");
    if (!rows.start(static_cast<int>(width), static_cast<int>(height), static_cast<int>(channels))) {
        // The reader waits for the host's word: it cannot be used again.
        return broken(reason, "out of memory");
    }
    rows.warning = warning;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const unsigned char* shared = nullptr;
    if (write) {
        shared = share ? share(rowBytes * height) : nullptr;
        if (!shared && !writeU32(write, kPixelsInRows))
            return broken(reason, "the picture reader ended in the middle of a picture");
    }
    if (shared) {
        std::uint32_t filled;
        if (!readU32(read, filled)) return broken(reason, "the picture reader ended in the middle of a picture");
        if (filled != kSharedFilled) return broken(reason, "the picture reader answered nonsense");
        for (int y = 0; y < static_cast<int>(height); ++y) {
            std::memcpy(rows.row(y), shared + rowBytes * y, rowBytes);
            rows.rowDone(y);
        }
        return ReplyResult::Picture;
    }
    for (int y = 0; y < static_cast<int>(height); ++y) {
        if (!read(rows.row(y), rowBytes)) return broken(reason, "the picture reader ended in the middle of a picture");
        rows.rowDone(y);
    }
    return ReplyResult::Picture;
}

}  // namespace inkwave
