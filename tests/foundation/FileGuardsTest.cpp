// What a save and a read do with files that are not what they seem: a
// write-protected target, a folder that refuses new names, a path too long
// for a temporary, the temporaries of killed saves, and for reading a pipe,
// a device, a folder or a socket given as a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/AtomicFileWriter.h"
#include "foundation/FileHelpers.h"
#include "foundation/StreamBytesLeft.h"
#include "support/FileSizeLimit.h"
#include "support/SaveAsUser.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;
using nk::AtomicFileWriter;
using nk::writeFileAtomically;

namespace {

const uid_t kNobody = 65534;

class FileGuardsTest : public test_support::ScratchFolderTest
{
protected:
    FileGuardsTest() : ScratchFolderTest("inkwave-guards-") {}

    static mode_t modeOf(const fs::path& file)
    {
        struct stat st{};
        ::stat(file.c_str(), &st);
        return st.st_mode & 07777;
    }
};

const std::string kOld(1501, 'o');

}  // namespace

// ---- write-protected targets --------------------------------------------------------

TEST_F(FileGuardsTest, AWriteProtectedFileIsKeptAsAPlainWriteKeepsIt)
{
    // As root, whom a plain write never stops: a file nobody may write.
    for (const mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        const fs::path file = m_dir / "protected.ikw";
        fs::remove(file);
        put(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        std::string error;
        EXPECT_FALSE(writeFileAtomically(file, bytes("new"), error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        EXPECT_NE(error.find("protected.ikw"), std::string::npos) << error;
        EXPECT_EQ(content(file), kOld);
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(names(m_dir), std::vector<std::string>{"protected.ikw"});
    }
    // A write bit for anyone: root writes it, as a plain write would.
    const fs::path shared = m_dir / "group.ikw";
    put(shared, kOld);
    ASSERT_EQ(::chmod(shared.c_str(), 0464), 0);
    std::string error;
    EXPECT_TRUE(writeFileAtomically(shared, bytes("new"), error)) << error;
    EXPECT_EQ(content(shared), "new");
}

TEST_F(FileGuardsTest, AnOrdinaryUserMayReplaceOnlyWhatAPlainWriteMayChange)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    struct Case {
        const char* name;
        mode_t mode;  // of a file owned by root
        bool saved;
    };
    const Case cases[] = {
        {"everyone may write", 0666, true},
        {"only its owner may write", 0644, false},
        {"nobody may write", 0444, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir / "settings.bin";
        fs::remove(file);
        put(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::string error;
        EXPECT_EQ(test_support::saveAsUser(kNobody, file, "new", error), c.saved) << error;
        EXPECT_EQ(content(file), c.saved ? "new" : kOld);
        if (!c.saved) {
            EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        }
        EXPECT_EQ(names(m_dir), std::vector<std::string>{"settings.bin"});
    }
}

// ---- no temporary beside the target -----------------------------------------------------

TEST_F(FileGuardsTest, AFolderThatRefusesNewNamesIsWrittenInPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Owned by root and closed to others: no name can be added by the user.
    const fs::path folder = m_dir / "closed";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    put(folder / "open.ikw", kOld);
    ASSERT_EQ(::chmod((folder / "open.ikw").c_str(), 0666), 0);
    put(folder / "kept.ikw", kOld);
    ASSERT_EQ(::chmod((folder / "kept.ikw").c_str(), 0644), 0);

    std::string error;
    EXPECT_TRUE(test_support::saveAsUser(kNobody, folder / "open.ikw", "new", error)) << error;
    EXPECT_EQ(content(folder / "open.ikw"), "new");
    EXPECT_EQ(modeOf(folder / "open.ikw"), 0666u);

    // What the user may not write stays refused.
    EXPECT_FALSE(test_support::saveAsUser(kNobody, folder / "kept.ikw", "new", error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(content(folder / "kept.ikw"), kOld);
    EXPECT_FALSE(test_support::saveAsUser(kNobody, folder / "made.ikw", "new", error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(names(folder), (std::vector<std::string>{"kept.ikw", "open.ikw"}));
}

TEST_F(FileGuardsTest, APathTooLongForATemporaryIsWrittenInPlace)
{
    // Folders of 200-byte names down to a path of 4085 bytes: valid, but
    // the temporary's name (18 bytes longer) is not.
    const std::string name = "x.ikw";
    fs::path folder = m_dir;
    while (folder.native().size() + 1 + 200 + 1 + name.size() <= 4085) folder /= std::string(200, 'd');
    const std::size_t last = 4085 - folder.native().size() - 1 - 1 - name.size();
    folder /= std::string(last, 'e');
    const fs::path file = folder / name;
    ASSERT_EQ(file.native().size(), 4085u);
    ASSERT_TRUE(fs::create_directories(folder));

    put(file, kOld);
    ASSERT_EQ(content(file), kOld);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes("new"), error)) << error;
    EXPECT_EQ(content(file), "new");
    EXPECT_EQ(names(folder), std::vector<std::string>{name});

    // A new file that cannot be written whole is not left half written.
    const fs::path fresh = folder / "y.ikw";
    bool saved = true;
    {
        test_support::FileSizeLimit limit(4096);
        saved = writeFileAtomically(fresh, bytes(std::string(100000, 'n')), error);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(names(folder), std::vector<std::string>{name});

    // The same guards as beside a temporary.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(writeFileAtomically(file, bytes("newer"), error));
    EXPECT_EQ(content(file), "new");
}

// ---- temporaries of killed saves -------------------------------------------------------

TEST_F(FileGuardsTest, ASaveRemovesTheTemporariesOfItsKilledSavesOnly)
{
    const fs::path file = m_dir / "big.ikw";
    put(file, kOld);
    // A save that is still running, here and in another process.
    AtomicFileWriter live(file);
    ASSERT_TRUE(live.isOpen()) << live.error();
    live.stream() << "live";
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only the test's end of `release` open elsewhere: its close, or the
        // test's end, lets this writer go.
        ::close(ready[0]);
        ::close(release[1]);
        AtomicFileWriter other(m_dir / "other.ikw");
        other.stream() << "other";
        other.stream().flush();
        (void)!::write(ready[1], "r", 1);
        char c;
        (void)!::read(release[0], &c, 1);
        _exit(other.commit() ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // However the test ends, the other writer is let go and waited for.
    struct Release {
        int fd;
        pid_t child;
        int status = -1;
        void now()
        {
            if (fd < 0) return;
            (void)!::write(fd, "g", 1);
            ::close(fd);
            fd = -1;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        ~Release() { now(); }
    } otherWriter{release[1], child};
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Each killed save already removes the one before it: one is left.
    for (int kill = 0; kill < 3; ++kill)
        ASSERT_EQ(test_support::killedWriting(64 * 1024, [&] {
                      std::string error;
                      writeFileAtomically(file, bytes(std::string(1 << 20, 'n')), error);
                  }), SIGXFSZ);
    ASSERT_EQ(names(m_dir).size(), 4u) << "the last killed save left its temporary, the live ones stay";
    // Two more of the same form, from writers long gone.
    put(m_dir / ".big.ikw.0123456789ab.tmp", "dead");
    put(m_dir / ".big.ikw.zyxwvutsrqpo.tmp", "dead");

    // Names that are not the temporaries of this target, and a folder.
    const std::vector<std::string> others = {
        ".big.ikw.ABCDEFGHIJKL.tmp", ".big.ikw.abc.tmp", ".big.ikx.abcdefghijkl.tmp", "big.ikw.abcdefghijkl.tmp",
        ".big.ikw.abcdefghijkl.tmp.bak", ".big.ikw.abcdefghijk-.tmp"};
    for (const std::string& other : others) put(m_dir / other, "keep");
    fs::create_directory(m_dir / ".big.ikw.zzzzzzzzzzzz.tmp");

    const std::size_t before = names(m_dir).size();

    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes("new"), error)) << error;
    EXPECT_EQ(content(file), "new");
    EXPECT_EQ(names(m_dir).size(), before - 3) << "the three dead ones gone, nothing else";
    for (const std::string& other : others) EXPECT_TRUE(fs::exists(m_dir / other)) << other;
    EXPECT_TRUE(fs::is_directory(m_dir / ".big.ikw.zzzzzzzzzzzz.tmp"));

    // The other process's save of another file, and ours, still finish.
    std::string otherError;
    EXPECT_TRUE(writeFileAtomically(m_dir / "other.ikw", bytes("mine"), otherError)) << otherError;
    otherWriter.now();
    const int status = otherWriter.status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(content(m_dir / "other.ikw"), "other");
    EXPECT_TRUE(live.commit()) << live.error();
    EXPECT_EQ(content(file), "live");

    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {".big.ikw.zzzzzzzzzzzz.tmp", "big.ikw", "other.ikw"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(m_dir), expected);
}

// ---- reading only regular files ----------------------------------------------------------

TEST_F(FileGuardsTest, OnlyARegularFileIsOpenedForReadingAndNothingWaits)
{
    fs::create_directories(m_dir / "folder.ikw");
    ASSERT_EQ(::mkfifo((m_dir / "pipe.ikw").c_str(), 0600), 0);
    fs::create_symlink("pipe.ikw", m_dir / "link.ikw");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (m_dir / "s.ikw").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        fs::path file;
        const char* why;
    } cases[] = {
        {m_dir / "folder.ikw", "not a regular file: a folder"},
        {m_dir / "pipe.ikw", "not a regular file: a pipe"},
        {m_dir / "link.ikw", "not a regular file: a pipe"},
        {m_dir / "s.ikw", "cannot open"},  // a socket cannot be opened at all
        {"/dev/zero", "not a regular file: a device"},
        {"/dev/null", "not a regular file: a device"},
        {m_dir / "missing.ikw", "cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        nk::RegularFileReader reader(c.file);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_NE(reader.error().find(c.why), std::string::npos) << reader.error();
        char byte = 0;
        EXPECT_FALSE(reader.stream().read(&byte, 1));
    }
    ::close(sock);
}

TEST_F(FileGuardsTest, ARegularFileReadsWholeAndSeeks)
{
    // Longer than the reader's buffer, with bytes of every value.
    std::string data;
    for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 7 + i / 256) & 0xFF);
    put(m_dir / "data.bin", data);
    nk::RegularFileReader reader(m_dir / "data.bin");
    ASSERT_TRUE(reader.isOpen()) << reader.error();
    EXPECT_TRUE(reader.error().empty());
    std::istream& in = reader.stream();

    std::string head(70000, '\0');
    ASSERT_TRUE(in.read(&head[0], 70000));
    EXPECT_EQ(head, data.substr(0, 70000));
    std::uint64_t left = 0;
    ASSERT_TRUE(nk::streamBytesLeft(in, left));
    EXPECT_EQ(left, data.size() - 70000);
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, data.substr(70000));

    in.clear();
    in.seekg(12345);
    char byte = 0;
    ASSERT_TRUE(in.get(byte));
    EXPECT_EQ(byte, data[12345]);
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 12346);

    // An empty file is empty, not an error.
    put(m_dir / "empty.bin", "");
    nk::RegularFileReader empty(m_dir / "empty.bin");
    ASSERT_TRUE(empty.isOpen());
    EXPECT_FALSE(empty.stream().read(&byte, 1));
    EXPECT_TRUE(empty.stream().eof());
    EXPECT_FALSE(empty.stream().bad());
}
