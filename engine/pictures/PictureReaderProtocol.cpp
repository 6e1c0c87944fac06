/*
 * Reads and writes the messages between the host and the picture reader process over byte streams
 * given as ReadBytes and WriteBytes callbacks. The host sends a request with writeRequest and the
 * reader takes it with readRequest. The reader answers with a picture header followed by its
 * pixels, a refusal, or an unread reply, and readReply parses any of these on the host's side.
 * readReply checks every magic, length and size before it allocates anything. When a `write`
 * callback is given, it also tells the reader whether the pixels go into shared memory or come
 * through the stream. File identities travel as five 64-bit words and can also be taken from the
 * file system, so the host can compare them.
 */
#include "engine/pictures/PictureReaderProtocol.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

namespace inkwave {

namespace {

// Numbers go raw, in the machine's own byte order, exactly four bytes each.
bool writeU32(const WriteBytes& write, std::uint32_t v) { return write(&v, sizeof v); }
bool readU32(const ReadBytes& read, std::uint32_t& v) { return read(&v, sizeof v); }

bool writeIdentity(const WriteBytes& write, const PictureFileIdentity& file)
{
    // The five fields are written in a fixed order that readIdentity reads back. The signed times
    // are cast to unsigned and back, so any value, negative ones too, comes back unchanged.
    const std::uint64_t words[] = {file.device, file.inode, file.size,
                                   static_cast<std::uint64_t>(file.modifiedNanoseconds),
                                   static_cast<std::uint64_t>(file.changedNanoseconds)};
    return write(words, sizeof words);
}

bool readIdentity(const ReadBytes& read, PictureFileIdentity& file)
{
    std::uint64_t words[5];
    if (!read(words, sizeof words)) return false;
    file.device = words[0];
    file.inode = words[1];
    file.size = words[2];
    file.modifiedNanoseconds = static_cast<std::int64_t>(words[3]);
    file.changedNanoseconds = static_cast<std::int64_t>(words[4]);
    return true;
}

bool writeText(const WriteBytes& write, const std::string& text)
{
    // A 32-bit length, then the bytes. An empty text writes only its length, matching readText,
    // which reads nothing for a length of 0. Callers cut the text to its bound first.
    return writeU32(write, static_cast<std::uint32_t>(text.size())) && (text.empty() || write(text.data(), text.size()));
}

// A text of at most `limit` bytes.
bool readText(const ReadBytes& read, std::string& text, size_t limit)
{
    std::uint32_t length;
    // The length is checked against `limit` before anything is allocated. A claimed length such as
    // 0xFFFFFFFF therefore fails without any memory being taken.
    if (!readU32(read, length) || length > limit) return false;
    text.assign(length, '\0');
    return !length || read(&text[0], length);
}

// Sets the reason and answers Broken, so every failure in readReply fits in one return.
ReplyResult broken(std::string& reason, const char* why)
{
    reason = why;
    return ReplyResult::Broken;
}

}  // namespace

bool operator==(const PictureFileIdentity& a, const PictureFileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedNanoseconds == b.changedNanoseconds;
}

bool operator<(const PictureFileIdentity& a, const PictureFileIdentity& b)
{
    // Compares the same five fields as operator== lexicographically, so the two operators agree
    // and an identity can key an ordered map.
    return std::tie(a.device, a.inode, a.size, a.modifiedNanoseconds, a.changedNanoseconds) <
           std::tie(b.device, b.inode, b.size, b.modifiedNanoseconds, b.changedNanoseconds);
}

bool pictureFileIdentity(const std::string& file, PictureFileIdentity& identity)
{
#ifdef _WIN32
    // No inode nor change time here: the size and modification time.
    namespace fs = std::filesystem;
    // The error_code overloads report a missing file without throwing. The try block catches what
    // path conversion may throw. Device, inode and change time stay 0 from the reset, and the
    // modification time is the file clock's tick count in whatever unit that clock uses.
    std::error_code timeError, sizeError;
    try {
        const fs::path path = fs::u8path(file);
        const auto modified = fs::last_write_time(path, timeError);
        const std::uintmax_t size = fs::file_size(path, sizeError);
        if (timeError || sizeError) return false;
        identity = PictureFileIdentity();
        identity.size = size;
        identity.modifiedNanoseconds = static_cast<std::int64_t>(modified.time_since_epoch().count());
    } catch (const std::exception&) {
        return false;
    }
    return true;
#else
    struct stat st {};
    // stat follows symbolic links, so this is the identity of the file a link points to.
    if (::stat(file.c_str(), &st) != 0) return false;
    identity = pictureFileIdentityOf(st);
    return true;
#endif
}

#ifndef _WIN32
PictureFileIdentity pictureFileIdentityOf(const struct stat& st)
{
    PictureFileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds times 10^9 plus nanoseconds: 2 s and 5 ns give 2000000005.
    identity.modifiedNanoseconds = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.changedNanoseconds = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return identity;
}
#endif

bool writeRequest(const WriteBytes& write, const PictureRequest& request)
{
    // An over-long text or a negative fit size is refused before any byte is written, so no
    // partial request reaches the stream.
    return request.text.size() <= kMaxRequestText && request.fitWidth >= 0 && request.fitHeight >= 0 &&
           writeU32(write, kRequestMagic) && writeU32(write, static_cast<std::uint32_t>(request.kind)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fitWidth)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fitHeight)) &&
           writeU32(write, static_cast<std::uint32_t>(request.fit)) && writeText(write, request.text);
}

bool readRequest(const ReadBytes& read, PictureRequest& request)
{
    std::uint32_t magic, kind, fitWidth, fitHeight, fit;
    // The checks short-circuit, so each field is read only once the ones before it have passed. A
    // fit side may be at most kMaxPictureSide, and fit may be at most ExactCropped (2).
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

bool writePictureHeader(const WriteBytes& write, const DecodedPicture& picture, const PictureFileIdentity& file)
{
    return writePictureHeader(write, picture.width, picture.height, picture.channels, picture.warning, file);
}

bool writePictureHeader(const WriteBytes& write, int width, int height, int channels, const std::string& warning,
                        const PictureFileIdentity& file)
{
    // The field order is magic, status, width, height, channels, warning, identity, which is the
    // order readReply reads them in. The warning is cut to kMaxReasonText so readReply's limit
    // accepts it.
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyPicture) &&
           writeU32(write, static_cast<std::uint32_t>(width)) && writeU32(write, static_cast<std::uint32_t>(height)) &&
           writeU32(write, static_cast<std::uint32_t>(channels)) &&
           writeText(write, warning.substr(0, kMaxReasonText)) && writeIdentity(write, file);
}

bool writePictureRows(const WriteBytes& write, const DecodedPicture& picture)
{
    // All rows go in one write, width x height x channels bytes, which readReply takes row by row.
    return write(picture.pixels.get(), picture.bytes());
}

bool writeRefusalReply(const WriteBytes& write, const std::string& reason, const PictureFileIdentity& file)
{
    // A refusal carries the file's identity and an unread reply does not. readReply reads the
    // identity only for kReplyRefused.
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyRefused) &&
           writeText(write, reason.substr(0, kMaxReasonText)) && writeIdentity(write, file);
}

bool writeUnreadReply(const WriteBytes& write, const std::string& reason)
{
    return writeU32(write, kReplyMagic) && writeU32(write, kReplyUnread) &&
           writeText(write, reason.substr(0, kMaxReasonText));
}

ReplyResult readReply(const ReadBytes& read, PictureRows& rows, std::string& reason, const WriteBytes& write,
                      const SharePixels& share)
{
    std::uint32_t magic, status;
    // The stream ended before an answer began, as when the reader has died.
    if (!readU32(read, magic)) return broken(reason, "the picture reader ended without an answer");
    if (magic != kReplyMagic || !readU32(read, status)) return broken(reason, "the picture reader answered nonsense");
    if (status == kReplyRefused || status == kReplyUnread) {
        std::string text;
        if (!readText(read, text, kMaxReasonText) || (status == kReplyRefused && !readIdentity(read, rows.file)))
            return broken(reason, "the picture reader answered nonsense");
        // An empty reason from the reader is replaced by a word for its status.
        reason = text.empty() ? std::string(status == kReplyRefused ? "refused" : "cannot be read") : text;
        return status == kReplyRefused ? ReplyResult::Refused : ReplyResult::Unread;
    }
    std::uint32_t width, height, channels;
    if (status != kReplyPicture || !readU32(read, width) || !readU32(read, height) || !readU32(read, channels))
        return broken(reason, "the picture reader answered nonsense");
    // Checked before a byte is allocated for it: the reader may be anything.
    if (!pictureSizeAllowed(width, height) || (channels != 1 && channels != 3 && channels != 4))
        return broken(reason, "the picture reader answered a size out of the bound");
    std::string warning;
    if (!readText(read, warning, kMaxReasonText) || !readIdentity(read, rows.file))
        return broken(reason, "the picture reader answered nonsense");
    if (!rows.start(static_cast<int>(width), static_cast<int>(height), static_cast<int>(channels))) {
        // The reader waits for the host's word: it cannot be used again.
        return broken(reason, "out of memory");
    }
    rows.warning = warning;
    // Computed in size_t. For example, 100 x 50 RGB gives 300 bytes a row and 15000 in all.
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const unsigned char* shared = nullptr;
    // With `write` empty, no word is sent and the rows are taken to follow the header. `share`
    // writes kPixelsShared itself; when it gives null, the host asks for rows instead.
    if (write) {
        shared = share ? share(rowBytes * height) : nullptr;
        if (!shared && !writeU32(write, kPixelsInRows))
            return broken(reason, "the picture reader ended in the middle of a picture");
    }
    if (shared) {
        std::uint32_t filled;
        // The reader writes kSharedFilled once it has filled the memory, and nothing is copied
        // before that word arrives.
        if (!readU32(read, filled)) return broken(reason, "the picture reader ended in the middle of a picture");
        if (filled != kSharedFilled) return broken(reason, "the picture reader answered nonsense");
        for (int y = 0; y < static_cast<int>(height); ++y) {
            // Copied row by row, so `rows` gets every row with its rowDone, as it does on the
            // socket path.
            std::memcpy(rows.row(y), shared + rowBytes * y, rowBytes);
            rows.rowDone(y);
        }
        return ReplyResult::Picture;
    }
    // Socket path: each row is read straight into its place, and a short read means the reader
    // stopped mid-picture.
    for (int y = 0; y < static_cast<int>(height); ++y) {
        if (!read(rows.row(y), rowBytes)) return broken(reason, "the picture reader ended in the middle of a picture");
        rows.rowDone(y);
    }
    return ReplyResult::Picture;
}

}  // namespace inkwave
