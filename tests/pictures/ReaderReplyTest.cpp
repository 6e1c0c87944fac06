// The host's side of a reader's answer, fed answers a reader gone wrong
// might give: every one is refused with a reason before the host holds
// anything it did not ask for, and a good answer arrives whole, through the
// socket or in the host's shared memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pictures/PictureReaderProtocol.h"

using namespace inkwave;

namespace {

// Four bytes holding v in this machine's own byte order, copied as they lie in memory; u64 below
// does the same with eight bytes.
std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string u64(std::uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// The file's device, inode, size, modification and change time.
std::string identity(std::uint64_t inode) { return u64(7) + u64(inode) + u64(3) + u64(40) + u64(50); }

// A picture answer as the host reads it: magic, kind, width, height, channels, the warning's
// length and text, then the file identity with inode 12. Without a warning the six words take 24
// bytes and the identity 40. That is why substr(0, 20) below ends just before the warning's
// length, and substr(0, 30) cuts the identity after 6 of its 40 bytes.
std::string header(std::uint32_t width, std::uint32_t height, std::uint32_t channels, const std::string& warning = "")
{
    return u32(kReplyMagic) + u32(kReplyPicture) + u32(width) + u32(height) + u32(channels) +
           u32(static_cast<std::uint32_t>(warning.size())) + warning + identity(12);
}

// Sizes its pixels, zeroed, when the host starts a picture, and counts the starts, so a test can
// tell whether the host was asked to hold a picture at all.
struct Rows : PictureRows {
    bool start(int width, int height, int channels) override
    {
        ++starts;
        pixels.assign(static_cast<size_t>(width) * height * channels, 0);
        rowBytes = static_cast<size_t>(width) * channels;
        return true;
    }
    // Rows lie rowBytes apart in one buffer, so rows the host fills in any order still end up in
    // their places.
    unsigned char* row(int y) override { return pixels.data() + rowBytes * y; }
    int starts = 0;
    size_t rowBytes = 0;
    std::vector<unsigned char> pixels;
};

// Answers `stream` to the host; the host's words go to `written`, and
// `shared` (when not empty) is its memory for the pixels.
struct Exchange {
    std::string stream;
    std::string written;
    std::vector<unsigned char> shared;
    // How far `read` has taken from `stream`; a test compares it with the stream's size to show
    // the host read exactly the answer, no more and no less.
    size_t at = 0;
    // The byte count the host last asked `share` for; it stays 0 if the host never asked.
    size_t sharedAsked = 0;

    ReplyResult run(Rows& rows, std::string& reason)
    {
        const ReadBytes read = [this](void* out, size_t n) {
            // Fails the whole read, taking nothing, when fewer than n bytes remain, as a socket
            // closed early would. `at` never passes the stream's size, so the subtraction cannot
            // wrap.
            if (n > stream.size() - at) return false;
            std::memcpy(out, stream.data() + at, n);
            at += n;
            return true;
        };
        const WriteBytes write = [this](const void* data, size_t n) {
            written.append(static_cast<const char*>(data), n);
            return true;
        };
        const SharePixels share = [this](size_t bytes) -> const unsigned char* {
            sharedAsked = bytes;
            // With `shared` smaller than asked (for example empty), the host gets no memory and
            // must take the pixels through the socket.
            if (shared.size() < bytes) return nullptr;
            written += u32(kPixelsShared);
            return shared.data();
        };
        return readReply(read, rows, reason, write, share);
    }
};

}  // namespace

TEST(ReaderReplyTest, PixelsArriveInSharedMemoryOrThroughTheSocket)
{
    for (const bool inShared : {true, false}) {
        SCOPED_TRACE(inShared ? "shared" : "socket");
        Exchange e;
        const std::string pixels = "abcdefghijkl";  // 2 x 2 RGB
        e.stream = header(2, 2, 3, "corrupt JPEG data: a warning");
        if (inShared) {
            e.shared.assign(pixels.begin(), pixels.end());
            // In shared memory the stream carries only the filled word after the header; the
            // pixels come from `e.shared`.
            e.stream += u32(kSharedFilled);
        } else {
            e.stream += pixels;
        }
        Rows rows;
        std::string reason;
        ASSERT_EQ(e.run(rows, reason), ReplyResult::Picture) << reason;
        EXPECT_EQ(std::string(rows.pixels.begin(), rows.pixels.end()), pixels);
        EXPECT_EQ(rows.warning, "corrupt JPEG data: a warning");
        // Both paths expect the host to ask for memory for all 12 bytes, whether or not any is
        // given.
        EXPECT_EQ(e.sharedAsked, 12u);
        EXPECT_EQ(e.written, u32(inShared ? kPixelsShared : kPixelsInRows));
        EXPECT_EQ(e.at, e.stream.size());
        EXPECT_EQ(rows.file.inode, 12u);
        EXPECT_EQ(rows.file.changedNanoseconds, 50);
    }
}

// A refusal of the content names the file refused; a file that could not be
// read names none.
TEST(ReaderReplyTest, ARefusalNamesTheFileAndAFileUnreadNone)
{
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "unread");
        Exchange e;
        // A refusal and an unread file share the layout magic, kind, reason length 5, "why 1";
        // only the refusal adds the file's identity.
        e.stream = u32(kReplyMagic) + u32(refused ? kReplyRefused : kReplyUnread) + u32(5) + "why 1" +
                   (refused ? identity(33) : std::string());
        Rows rows;
        std::string reason;
        EXPECT_EQ(e.run(rows, reason), refused ? ReplyResult::Refused : ReplyResult::Unread);
        EXPECT_EQ(reason, "why 1");
        // An unread file leaves the identity as it was, so its inode reads 0.
        EXPECT_EQ(rows.file.inode, refused ? 33u : 0u);
        EXPECT_EQ(rows.starts, 0);
        EXPECT_EQ(e.at, e.stream.size());
    }
}

TEST(ReaderReplyTest, HostileAnswersAreRefusedWithAReason)
{
    const struct {
        const char* name;
        std::string stream;
        bool shared;
        int starts;  // pictures the host was asked to hold
        const char* reason;
    } cases[] = {
        {"nothing", "", false, 0, "ended without an answer"},
        {"a size over the bound", header(20000, 20000, 4), false, 0, "out of the bound"},
        {"a side of 0", header(0, 5, 3), false, 0, "out of the bound"},
        {"channels", header(2, 2, 2), false, 0, "out of the bound"},
        {"a warning too long", header(2, 2, 3).substr(0, 20) + u32(kMaxReasonText + 1), false, 0, "nonsense"},
        {"rows cut short", header(2, 2, 3) + "abcdef", false, 1, "in the middle of a picture"},
        {"shared, never filled", header(2, 2, 3), true, 1, "in the middle of a picture"},
        {"shared, filled with a wrong word", header(2, 2, 3) + u32(12345), true, 1, "nonsense"},
        {"a refusal too long", u32(kReplyMagic) + u32(kReplyRefused) + u32(kMaxReasonText + 1), false, 0, "nonsense"},
        {"a refusal without its file", u32(kReplyMagic) + u32(kReplyRefused) + u32(1) + "x" + u64(7), false, 0,
         "nonsense"},
        {"a picture without its file", header(2, 2, 3).substr(0, 30) + "abcdefghijkl", false, 0, "nonsense"},
        {"another magic", u32(1) + u32(kReplyPicture), false, 0, "nonsense"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange e;
        e.stream = c.stream;
        // Twelve bytes is exactly the 2 x 2 x 3 the host will ask for, so `share` succeeds in the
        // shared cases.
        if (c.shared) e.shared.assign(12, 0);
        Rows rows;
        std::string reason;
        EXPECT_EQ(e.run(rows, reason), ReplyResult::Broken);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A start count of 1 shows that these answers fail only after the host has begun a
        // picture.
        EXPECT_EQ(rows.starts, c.starts);
    }
}
