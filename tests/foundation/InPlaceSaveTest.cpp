// Saves written in place (no temporary beside the target, or a rename the
// folder refuses): the old file stays whole until the new content is, two
// such saves never mix; and temporaries of long names stay their target's.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/AtomicFileWriter.h"
#include "support/FileSizeLimit.h"
#include "support/SaveAsUser.h"
#include "support/ScratchFolder.h"
#include "support/Watchdog.h"

namespace fs = std::filesystem;
using nk::AtomicFileWriter;
using nk::writeFileAtomically;

namespace {

const uid_t kNobody = 65534;
const uid_t kOtherUser = 12345;  // no account needed for setuid
const std::string kOld(100000, 'o');

class InPlaceSaveTest : public test_support::ScratchFolderTest
{
protected:
    InPlaceSaveTest() : ScratchFolderTest("inkwave-inplace-") {}

    // A file whose folder path leaves no room for a temporary's longer name
    // (a path of 4085 bytes; the temporary's is 18 longer): its saves are
    // written in place, by any user.
    fs::path inPlaceTarget(const std::string& name = "x.ikw")
    {
        fs::path folder = m_dir;
        while (folder.native().size() + 1 + 200 + 1 + name.size() <= 4085) folder /= std::string(200, 'd');
        folder /= std::string(4085 - folder.native().size() - 1 - 1 - name.size(), 'e');
        fs::create_directories(folder);
        return folder / name;
    }

    // Writes `bytes` and then gives up, as an encoder that refuses a picture
    // after its header.
    static std::function<bool(std::ostream&)> givesUpAfter(const std::string& bytes)
    {
        return [bytes](std::ostream& out) {
            out << bytes;
            out.flush();
            return false;
        };
    }

    static uid_t ownerOf(const fs::path& file)
    {
        struct stat st{};
        ::stat(file.c_str(), &st);
        return st.st_uid;
    }
};

// Restores an environment variable when the test ends.
struct EnvironmentValue
{
    EnvironmentValue(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value, 1);
    }
    ~EnvironmentValue()
    {
        if (m_had) ::setenv(m_name, m_old.c_str(), 1);
        else ::unsetenv(m_name);
    }
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace

TEST_F(InPlaceSaveTest, TheOldFileStaysWholeUntilTheNewContentIs)
{
    const fs::path file = inPlaceTarget();
    struct Case {
        const char* name;
        std::function<bool(std::ostream&)> write;
        std::size_t limit;  // file size limit while saving; 0 for none
    };
    const Case cases[] = {
        {"gives up after its first bytes", givesUpAfter(std::string(70000, 'n')), 0},
        {"gives up before writing", givesUpAfter(""), 0},
        {"disk full midway", bytes(std::string(200000, 'n')), 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(file, kOld);
        std::string error;
        const bool saved =
            test_support::underSizeLimit(c.limit, [&] { return writeFileAtomically(file, c.write, error); });
        EXPECT_FALSE(saved);
        EXPECT_EQ(content(file), kOld) << "byte for byte the old file";
        EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"x.ikw"});
    }
    // A shorter new content leaves nothing of the old one behind it.
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes("short"), error)) << error;
    EXPECT_EQ(content(file), "short");
}

TEST_F(InPlaceSaveTest, WithNowhereToStageTheOldFileIsNotTruncatedBeforeTheFirstByte)
{
    // No temporary folder: the content goes straight into the target.
    const fs::path file = inPlaceTarget();
    EnvironmentValue tmp("TMPDIR", (m_dir / "missing").c_str());
    put(file, kOld);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(file, givesUpAfter(""), error));
    EXPECT_EQ(content(file), kOld);

    // Seeking to the end finds the new content's end, not the old file's.
    {
        AtomicFileWriter out(file);
        ASSERT_TRUE(out.write("header--body", 12));
        EXPECT_EQ(out.seek(0, SEEK_END), 12);
        EXPECT_EQ(out.seek(6, SEEK_SET), 6);
        ASSERT_TRUE(out.write("!!", 2));
        ASSERT_TRUE(out.commit()) << out.error();
    }
    EXPECT_EQ(content(file), "header!!body");
}

TEST_F(InPlaceSaveTest, AnInPlaceSaveWaitsForOneThatIsWriting)
{
    const fs::path file = inPlaceTarget();
    put(file, kOld);
    // The test holds the lock an in-place save takes while it writes.
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat st{};
    ASSERT_EQ(::fstat(held, &st), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(held);  // the lock is the test's alone
        std::string error;
        _exit(writeFileAtomically(file, bytes("new"), error) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // Until the child either waits for the lock or is done.
    test_support::Watchdog watchdog("an in-place save neither waited nor finished");
    std::ostringstream inode;
    inode << ":" << st.st_ino << " ";
    bool waiting = false, exited = false;
    int status = 0;
    while (!waiting && !exited) {
        exited = ::waitpid(child, &status, WNOHANG) == child;
        std::ifstream locks("/proc/locks");
        for (std::string line; !exited && std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(inode.str()) != std::string::npos) waiting = true;
        if (!waiting && !exited) ::usleep(1000);
    }
    EXPECT_TRUE(waiting) << "the save wrote while another held the file";
    EXPECT_EQ(content(file), kOld);
    ::close(held);
    if (!exited) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(content(file), "new");
}

TEST_F(InPlaceSaveTest, TwoInPlaceSavesAtOnceLeaveOneOfTheTwo)
{
    const fs::path file = inPlaceTarget();
    put(file, kOld);
    const std::string first(3 << 20, 'a'), second(2 << 20, 'b');
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        pid_t children[2];
        // Forked while no other thread runs (a child of a process with
        // threads can inherit a lock held for ever); a child that hangs
        // ends at its alarm, the parent at its watchdog.
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            if (children[i] == 0) {
                ::alarm(60);
                std::string error;
                for (int again = 0; again < 3; ++again)
                    if (!writeFileAtomically(file, bytes(i == 0 ? first : second), error)) _exit(1);
                _exit(0);
            }
        }
        test_support::Watchdog watchdog("two in-place saves");
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string now = content(file);
        EXPECT_TRUE(now == first || now == second) << "a mix of " << now.size() << " bytes";
    }
}

TEST_F(InPlaceSaveTest, ASharedStickyFolderTakesAWritableFileOfAnotherUserInPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
    const fs::path folder = m_dir / "shared";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool saved;
    };
    const Case cases[] = {
        {"another user's, everyone may write", kNobody, 0666, true},
        {"another user's, only its owner may write", kNobody, 0644, false},
        {"the user's own", kOtherUser, 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "project.ikw";
        fs::remove(file);
        put(file, kOld);
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::string error;
        EXPECT_EQ(test_support::saveAsUser(kOtherUser, file, "new", error), c.saved) << error;
        EXPECT_EQ(content(file), c.saved ? "new" : kOld);
        if (!c.saved) {
            EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        }
        EXPECT_EQ(ownerOf(file), c.owner);
        EXPECT_EQ(names(folder), std::vector<std::string>{"project.ikw"}) << "no temporary left";
    }
}

TEST_F(InPlaceSaveTest, LongNamesThatBeginAlikeSweepOnlyTheirOwnTemporaries)
{
    const std::string common(240, 'c');
    const fs::path mine = m_dir / (common + "-mine.ikw");
    const fs::path other = m_dir / (common + "-other.ikw");
    // A save of the other file killed midway leaves its temporary.
    ASSERT_EQ(test_support::killedWriting(64 * 1024, [&] {
                  std::string error;
                  writeFileAtomically(other, bytes(std::string(1 << 20, 'n')), error);
              }), SIGXFSZ);
    ASSERT_EQ(names(m_dir).size(), 1u);
    const std::string left = names(m_dir)[0];
    EXPECT_LE(left.size(), 255u);

    std::string error;
    ASSERT_TRUE(writeFileAtomically(mine, bytes("mine"), error)) << error;
    EXPECT_TRUE(fs::exists(m_dir / left)) << "the other file's temporary stays";
    ASSERT_TRUE(writeFileAtomically(other, bytes("other"), error)) << error;
    EXPECT_FALSE(fs::exists(m_dir / left)) << "its own save sweeps it";
    EXPECT_EQ(names(m_dir), (std::vector<std::string>{mine.filename().string(), other.filename().string()}));
    EXPECT_EQ(content(other), "other");
}
