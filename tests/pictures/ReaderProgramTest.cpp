// The picture reader program itself, asked over its socket as the host asks
// it: what it refuses before it opens a file, and what it does with a memory
// file too small for the picture it has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pictures/PictureReaderProtocol.h"
#include "engine/pictures/SendWithFile.h"

extern "C" char** environ;

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

// One reader, beside this program, on the other end of a socket.
class Reader {
public:
    Reader()
    {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return;
        const std::string program = fs::path(std::string(exe, static_cast<size_t>(n))).parent_path() /
                                    "inkwave-picture-reader";
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, ends[1], 0);
        std::string name = program;
        char* argv[] = {&name[0], nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &files, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        ::close(ends[1]);
        m_socket = ends[0];
    }
    ~Reader()
    {
        if (m_socket >= 0) ::close(m_socket);
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }

    WriteBytes write(int file = -1)
    {
        return [this, file](const void* data, size_t n) mutable {
            const bool sent = sendWithFile(m_socket, data, n, file, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
            file = -1;
            return sent;
        };
    }
    ReadBytes read()
    {
        return [this](void* out, size_t n) {
            char* at = static_cast<char*>(out);
            while (n > 0) {
                const ssize_t got = ::recv(m_socket, at, n, 0);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                at += got;
                n -= static_cast<size_t>(got);
            }
            return true;
        };
    }
    // How it ended, with its socket closed (a reader still waiting ends at
    // that); -1 when it has not within a minute (a watchdog only).
    int status()
    {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
        for (int i = 0; i < 60000; ++i) {
            int status = 0;
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid) {
                m_ended = true;
                return status;
            }
            if (ended < 0 && errno != EINTR) return -1;
            ::usleep(1000);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_socket = -1;
    bool m_ended = false;
};

struct Rows : PictureRows {
    bool start(int width, int height, int channels) override
    {
        m_row.resize(static_cast<size_t>(width) * channels);
        size = static_cast<size_t>(width) * height * channels;
        return true;
    }
    unsigned char* row(int) override { return m_row.data(); }
    size_t size = 0;
    std::vector<unsigned char> m_row;
};

// A 16 x 16 grey picture as PGM (RGB once decoded: 768 bytes).
std::string greyPicture()
{
    const fs::path file = fs::temp_directory_path() / ("inkwave-reader-" + std::to_string(::getpid()) + ".pgm");
    std::ofstream(file, std::ios::binary) << "P5 16 16 255\n" << std::string(256, '\x80');
    return file.string();
}

}  // namespace

// The host resolves names: a relative one reaching the reader is refused
// without a file opened (the reader's current folder is not the host's), as
// a file not read, not as a refusal of any file's content.
TEST(ReaderProgramTest, ARelativeNameIsNotRead)
{
    const std::string file = greyPicture();
    for (const std::string& name : {fs::path(file).filename().string(), std::string("./x.png"), std::string()}) {
        SCOPED_TRACE(name);
        Reader reader;
        ASSERT_TRUE(reader.started());
        PictureRequest request;
        request.text = name;
        ASSERT_TRUE(writeRequest(reader.write(), request));
        Rows rows;
        std::string reason;
        EXPECT_EQ(readReply(reader.read(), rows, reason, reader.write()), ReplyResult::Unread);
        EXPECT_EQ(reason, "not an absolute name");
        EXPECT_EQ(rows.file, PictureFileIdentity());
    }
    // The same file by its whole name is read.
    Reader reader;
    PictureRequest request;
    request.text = file;
    ASSERT_TRUE(writeRequest(reader.write(), request));
    Rows rows;
    std::string reason;
    ASSERT_EQ(readReply(reader.read(), rows, reason, reader.write()), ReplyResult::Picture) << reason;
    EXPECT_EQ(rows.size, 768u);
    PictureFileIdentity identity;
    ASSERT_TRUE(pictureFileIdentity(file, identity));
    EXPECT_EQ(rows.file, identity);
    fs::remove(file);
}

// Pixels larger than the memory file the host sent are not written: the
// reader ends without a word instead of writing past the file (or dying on
// it), whatever the file's size.
TEST(ReaderProgramTest, AReplyLargerThanItsSharedMemoryIsNotWritten)
{
    const std::string file = greyPicture();
    for (const size_t bytes : {size_t(767), size_t(1), size_t(0)}) {
        SCOPED_TRACE(bytes);
        Reader reader;
        ASSERT_TRUE(reader.started());
        const int memory = memfd_create("test-pixels", MFD_CLOEXEC);
        ASSERT_GE(memory, 0);
        ASSERT_EQ(ftruncate(memory, static_cast<off_t>(bytes)), 0);
        PictureRequest request;
        request.text = file;
        ASSERT_TRUE(writeRequest(reader.write(), request));
        bool asked = false;
        const SharePixels share = [&](size_t needed) -> const unsigned char* {
            asked = true;
            EXPECT_EQ(needed, 768u);
            const std::uint32_t way = kPixelsShared;
            static unsigned char nowhere[768];
            return reader.write(memory)(&way, sizeof way) ? nowhere : nullptr;
        };
        Rows rows;
        std::string reason;
        EXPECT_EQ(readReply(reader.read(), rows, reason, reader.write(), share), ReplyResult::Broken);
        EXPECT_TRUE(asked);
        EXPECT_NE(reason.find("ended in the middle of a picture"), std::string::npos) << reason;
        const int status = reader.status();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        struct stat st {};
        ASSERT_EQ(fstat(memory, &st), 0);
        EXPECT_EQ(static_cast<size_t>(st.st_size), bytes) << "the memory file is as it was";
        ::close(memory);
    }
    fs::remove(file);
}
