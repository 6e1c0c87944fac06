#include "engine/pictures/PictureReaderProtocol.h"

#include <vector>

namespace inkwave {

namespace {

bool writeU32(const WriteBytes& write, std::uint32_t v) { return write(&v, sizeof v); }
bool readU32(const ReadBytes& read, std::uint32_t& v) { return read(&v, sizeof v); }

ReplyResult broken(std::string& reason, const char* why)
{
    reason = why;
    return ReplyResult::Broken;
}

}  // namespace

bool writeRequest(const WriteBytes& write, ReaderRequest kind, const std::string& text)
{
    return text.size() <= kMaxRequestText && writeU32(write, kRequestMagic) &&
           writeU32(write, static_cast<std::uint32_t>(kind)) && writeU32(write, static_cast<std::uint32_t>(text.size())) &&
           (text.empty() || write(text.data(), text.size()));
}

bool readRequest(const ReadBytes& read, ReaderRequest& kind, std::string& text)
{
    std::uint32_t magic, k, length;
    if (!readU32(read, magic) || magic != kRequestMagic || !readU32(read, k) || !readU32(read, length) ||
        length > kMaxRequestText)
        return false;
    text.assign(length, '\0');
    if (length && !read(&text[0], length)) return false;
    kind = static_cast<ReaderRequest>(k);
    return true;
}

bool writePictureReply(const WriteBytes& write, const DecodedPicture& picture)
{
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyPicture) &&
           writeU32(write, static_cast<std::uint32_t>(picture.width)) &&
           writeU32(write, static_cast<std::uint32_t>(picture.height)) &&
           writeU32(write, static_cast<std::uint32_t>(picture.channels)) && write(picture.pixels.get(), picture.bytes());
}

bool writeRefusalReply(const WriteBytes& write, const std::string& reason)
{
    const std::string text = reason.substr(0, kMaxReasonText);
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyRefused) &&
           writeU32(write, static_cast<std::uint32_t>(text.size())) && (text.empty() || write(text.data(), text.size()));
}

ReplyResult readReply(const ReadBytes& read, PictureRows& rows, std::string& reason)
{
    std::uint32_t magic, status;
    if (!readU32(read, magic)) return broken(reason, "the picture reader ended without an answer");
    if (magic != kReplyMagic || !readU32(read, status)) return broken(reason, "the picture reader answered nonsense");
    if (status == kReplyRefused) {
        std::uint32_t length;
        if (!readU32(read, length) || length > kMaxReasonText)
            return broken(reason, "the picture reader answered nonsense");
        std::string text(length, '\0');
        if (length && !read(&text[0], length)) return broken(reason, "the picture reader ended without an answer");
        reason = text.empty() ? std::string("refused") : text;
        return ReplyResult::Refused;
    }
    std::uint32_t width, height, channels;
    if (status != kReplyPicture || !readU32(read, width) || !readU32(read, height) || !readU32(read, channels))
        return broken(reason, "the picture reader answered nonsense");
    // Checked before a byte is allocated for it: the reader may be anything.
    if (!pictureSizeAllowed(width, height) || (channels != 1 && channels != 3 && channels != 4))
        return broken(reason, "the picture reader answered a size out of the bound");
    if (!rows.start(static_cast<int>(width), static_cast<int>(height), static_cast<int>(channels))) {
        // The rows are still on their way: the stream cannot be used again.
        return broken(reason, "out of memory");
    }
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    for (int y = 0; y < static_cast<int>(height); ++y) {
        if (!read(rows.row(y), rowBytes)) return broken(reason, "the picture reader ended in the middle of a picture");
        rows.rowDone(y);
    }
    return ReplyResult::Picture;
}

}  // namespace inkwave
