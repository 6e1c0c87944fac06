// What the host and the picture reader process say to each other over their
// socket. The host asks for one picture at a time; the reader answers the
// picture (its size, then its rows) or a refusal with its reason. Numbers are
// 32-bit, in the machine's order (both ends are the same machine). The host
// trusts nothing of an answer: sizes are checked against the bound before
// anything is allocated, and every length against what was asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/pictures/DecodedPicture.h"

namespace inkwave {

enum class ReaderRequest : std::uint32_t {
    Decode = 1,  // the picture file named by the request's text (UTF-8)
    // For tests: a reader that dies, runs out of memory, or runs for ever.
    TestAbort = 2,
    TestExhaustMemory = 3,
    TestSpin = 4,
};

constexpr std::uint32_t kRequestMagic = 0x51524B49;  // "IKRQ"
constexpr std::uint32_t kReplyMagic = 0x50524B49;    // "IKRP"
constexpr std::uint32_t kReplyPicture = 0, kReplyRefused = 1;
constexpr size_t kMaxRequestText = 64 << 10;  // longer than any path
constexpr size_t kMaxReasonText = 1024;

// Reads exactly n bytes into out; false at the end or on a failure.
using ReadBytes = std::function<bool(void* out, size_t n)>;
// Writes all n bytes; false on a failure.
using WriteBytes = std::function<bool(const void* data, size_t n)>;

bool writeRequest(const WriteBytes& write, ReaderRequest kind, const std::string& text);
// False at the end of the stream or for a request that is not one.
bool readRequest(const ReadBytes& read, ReaderRequest& kind, std::string& text);

bool writePictureReply(const WriteBytes& write, const DecodedPicture& picture);
bool writeRefusalReply(const WriteBytes& write, const std::string& reason);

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
};

enum class ReplyResult { Picture, Refused, Broken };

// Reads one answer: Picture (the rows delivered whole), Refused (reason set
// from the reader's text) or Broken (the stream ended or said something that
// is no answer: reason says what; the reader must not be used again).
ReplyResult readReply(const ReadBytes& read, PictureRows& rows, std::string& reason);

}  // namespace inkwave
