// What the host and the picture reader process say to each other over their
// socket. The host asks for one picture at a time; the reader answers the
// picture (its size and any warning, then its pixels) or a refusal with its
// reason. Numbers are 32-bit, in the machine's order (both ends are the same
// machine). The host trusts nothing of an answer: sizes are checked against
// the bound before anything is allocated, and every length against what was
// asked.
//
// The pixels of an answered picture come one of two ways, as the host says
// after the size: in a memory file of the host's own, sized for them and
// sealed against shrinking before the reader sees it (no copy through the
// kernel, and nothing the reader does to it can make the host fault), or
// row after row through the socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

enum class ReaderRequest : std::uint32_t {
    Decode = 1,  // the picture file named by the request's text (UTF-8, absolute)
    // For tests: a reader that dies, runs out of memory, or runs for ever.
    TestAbort = 2,
    TestExhaustMemory = 3,
    TestSpin = 4,
    // The memory file sent with this request, for the pixels of the
    // pictures to come: mapped now, while no picture waits. No answer.
    Prepare = 5,
};

constexpr std::uint32_t kRequestMagic = 0x51524B49;  // "IKRQ"
constexpr std::uint32_t kReplyMagic = 0x50524B49;    // "IKRP"
// A picture; the decoder's refusal of the file's content; a file that could
// not be read (not opened, not a regular file, over the size bound, changed
// or failed while read), which says nothing of its content.
constexpr std::uint32_t kReplyPicture = 0, kReplyRefused = 1, kReplyUnread = 2;
// How the host takes the pixels: through the socket, or in the memory file
// sent with this word; the reader says when the memory file is filled.
constexpr std::uint32_t kPixelsInRows = 0, kPixelsShared = 1;
constexpr std::uint32_t kSharedFilled = 0x46524B49;  // "IKRF"
// A memory file up to this size (a 4K RGBA picture) is kept by the host and
// its reader for the next picture. A larger one is for one picture: the host
// closes it once it is read and the reader unmaps it once it is filled, so
// that neither holds its pages after.
constexpr size_t kKeptPictureMemoryBytes = size_t(40) << 20;
constexpr size_t kMaxRequestText = 64 << 10;        // longer than any path
constexpr size_t kMaxReasonText = 1024;

// How a picture is wanted at the size of a request.
enum class PictureFit : std::uint32_t {
    // Reduced, its proportions kept, to the smallest size that still covers
    // it (a JPEG by scaled decoding): a preset's tile, a thumbnail.
    Cover = 0,
    // Decoded whole and scaled once to exactly that size, as the host's
    // Image scales it (scalePictureOnce, its rows bottom first); cut to the
    // size's aspect first with ExactCropped. The whole picture is answered
    // instead where it has no more pixels: the host scales it alike.
    Exact = 1,
    ExactCropped = 2,
};

// One request: the kind, its text, and for a picture the size it is needed
// at (0 x 0: as it is) and how.
struct PictureRequest {
    ReaderRequest kind = ReaderRequest::Decode;
    std::string text;
    int fitWidth = 0, fitHeight = 0;
    PictureFit fit = PictureFit::Cover;
};

// The file a reader read, as fstat gave it on the file it opened (all 0 when
// it opened none): the host keeps a decoder's refusal by it, and checks by it
// that the file at the name is still the one read.
struct PictureFileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNanoseconds = 0, changedNanoseconds = 0;
};
bool operator==(const PictureFileIdentity& a, const PictureFileIdentity& b);
inline bool operator!=(const PictureFileIdentity& a, const PictureFileIdentity& b) { return !(a == b); }
bool operator<(const PictureFileIdentity& a, const PictureFileIdentity& b);
// The identity of the file at the name now (following links); false when
// it cannot be had.
bool pictureFileIdentity(const std::string& file, PictureFileIdentity& identity);
#ifndef _WIN32
PictureFileIdentity pictureFileIdentityOf(const struct stat& st);
#endif

// Reads exactly n bytes into out; false at the end or on a failure.
using ReadBytes = std::function<bool(void* out, size_t n)>;
// Writes all n bytes; false on a failure.
using WriteBytes = std::function<bool(const void* data, size_t n)>;

bool writeRequest(const WriteBytes& write, const PictureRequest& request);
// False at the end of the stream or for a request that is not one.
bool readRequest(const ReadBytes& read, PictureRequest& request);

// The picture's size, warning and file; then the reader reads how the host
// takes the pixels (readPixelsWay) and hands them over (writePictureRows, or
// fills the memory file and writes kSharedFilled).
bool writePictureHeader(const WriteBytes& write, const DecodedPicture& picture, const PictureFileIdentity& file);
// The same for a picture answered at another size than it was decoded.
bool writePictureHeader(const WriteBytes& write, int width, int height, int channels, const std::string& warning,
                        const PictureFileIdentity& file);
bool writePictureRows(const WriteBytes& write, const DecodedPicture& picture);
// The decoder's refusal of the content of `file`.
bool writeRefusalReply(const WriteBytes& write, const std::string& reason, const PictureFileIdentity& file);
// A file that could not be read.
bool writeUnreadReply(const WriteBytes& write, const std::string& reason);

// Where the rows of a picture go, on the host's side.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    // The size answered, already checked against the bound; false when the
    // memory for it cannot be had.
    virtual bool start(int width, int height, int channels) = 0;
    // Where row y (0 at the top) goes: width x channels bytes.
    virtual unsigned char* row(int y) = 0;
    // Row y has arrived.
    virtual void rowDone(int) {}
    // What the reader noticed while reading a picture it still gave (damaged
    // data it read past); empty for most.
    std::string warning;
    // The file read, or refused by the decoder.
    PictureFileIdentity file;
};

enum class ReplyResult { Picture, Refused, Unread, Broken };

// The host's way of taking the pixels in shared memory: writes the
// kPixelsShared word with a memory file of at least `bytes` attached, and
// answers where the host has it mapped (at least `bytes`); null when it
// cannot (nothing written: the rows then come through the socket).
using SharePixels = std::function<const unsigned char*(size_t bytes)>;

// Reads one answer: Picture (the rows delivered whole), Refused or Unread
// (reason set from the reader's text) or Broken (the stream ended or said something that
// is no answer: reason says what; the reader must not be used again). With
// `write` empty the pixels are taken to follow the size unasked.
ReplyResult readReply(const ReadBytes& read, PictureRows& rows, std::string& reason,
                      const WriteBytes& write = WriteBytes(), const SharePixels& share = SharePixels());

}  // namespace inkwave
