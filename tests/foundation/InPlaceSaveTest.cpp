// Saves written in place (no temporary beside the target, or a rename the
// folder refuses): the old file stays whole until the new content is, two
// such saves never mix, a file another program holds (flock or a record
// lock) is refused after a short wait and kept, and a temporary folder that
// cannot take the content is named; temporaries of long names stay their
// target's; and the tests' lock holder ends with a test that hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/AtomicFileWriter.h"
#include "support/FileLockHolder.h"
#include "support/FileSizeLimit.h"
#include "support/InPlaceTarget.h"
#include "support/SaveAsUser.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"
#include "support/Watchdog.h"

namespace fs = std::filesystem;
using nk::AtomicFileWriter;
using nk::writeFileAtomically;
using LockKind = test_support::FileLockHolder::Kind;

namespace {

const uid_t kNobody = 65534;
const uid_t kOtherUser = 12345;  // no account needed for setuid
const std::string kOld(100000, 'o');

class InPlaceSaveTest : public test_support::ScratchFolderTest
{
protected:
    InPlaceSaveTest() : ScratchFolderTest("inkwave-inplace-") {}

    fs::path inPlaceTarget(const std::string& name = "x.ikw") { return test_support::inPlaceTarget(m_dir, name); }

    // A folder of the test's own for the content of saves in place.
    fs::path stagingFolder()
    {
        const fs::path folder = m_dir / "staging";
        fs::create_directories(folder);
        return folder;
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

namespace {

// The size of the file that process `pid` has open in `folder`, or -1.
long long sizeOpenIn(pid_t pid, const fs::path& folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const std::string prefix = folder.string() + "/";
    long long size = -1;
    DIR* dir = ::opendir(fds.c_str());
    if (!dir) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string link = fds + "/" + entry->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        struct stat st{};
        if (n > 0 && std::string(target, n).compare(0, prefix.size(), prefix) == 0 && ::stat(link.c_str(), &st) == 0)
            size = st.st_size;
    }
    ::closedir(dir);
    return size;
}

// Whether process `pid` is asleep in a pause (not blocked in any other
// call): in a save, only between two asks for a lock that another holds.
bool asleepInAPause(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    if (!(in >> call)) return false;  // "running", or gone
#ifdef SYS_nanosleep
    if (call == SYS_nanosleep) return true;
#endif
    return call == SYS_clock_nanosleep;
}

const struct
{
    const char* name;
    LockKind kind;
} kLockKinds[] = {
    {"flock", LockKind::Flock},
    {"a record lock (lockf)", LockKind::Record},
};

}  // namespace

TEST_F(InPlaceSaveTest, AnInPlaceSaveWaitsForOneThatIsWriting)
{
    const fs::path file = inPlaceTarget();
    // The child stages its content in the test's folder: once that holds it
    // whole, the child is at its commit, asking for the lock.
    const fs::path staging = stagingFolder();
    EnvironmentValue tmp("TMPDIR", staging.c_str());
    for (const auto& lock : kLockKinds) {
        SCOPED_TRACE(lock.name);
        put(file, kOld);
        // The test holds a lock of the kind while another program would write:
        // the save in a child process is not its holder.
        const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(lock.kind == LockKind::Flock ? ::flock(held, LOCK_EX) : ::lockf(held, F_LOCK, 0), 0);

        const pid_t child = ::fork();
        if (child == 0) {
            ::close(held);  // the lock is the test's alone
            ::alarm(60);
            std::string error;
            _exit(writeFileAtomically(file, bytes("new"), error) ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        bool exited = false;
        ASSERT_TRUE(test_support::waitUntil([&] {
            exited = ::waitpid(child, &status, WNOHANG) == child;
            return exited || (sizeOpenIn(child, staging) == 3 && asleepInAPause(child));
        })) << "an in-place save never waited for the lock";
        ASSERT_FALSE(exited) << "the save ended while another held the file";
        // Nothing reached the file while the save waited (reading it here
        // lets go of the test's record lock, as any close of the file does).
        EXPECT_EQ(content(file), kOld) << "the save wrote while another held the file";
        ::close(held);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not take its turn";
        EXPECT_EQ(content(file), "new");
    }
}

TEST_F(InPlaceSaveTest, AFileAnotherProgramHoldsIsRefusedWhileItHoldsIt)
{
    const fs::path file = inPlaceTarget();
    const fs::path staging = stagingFolder();
    const std::string busy = file.string() + " is being written by another program";
    struct Case {
        const char* name;
        fs::path temporaryFolder;
    };
    const Case cases[] = {
        {"staged in the temporary folder", staging},
        {"written straight in place", m_dir / "missing"},
    };
    for (const Case& c : cases)
        for (const auto& lock : kLockKinds) {
            SCOPED_TRACE(std::string(c.name) + ", held with " + lock.name);
            EnvironmentValue tmp("TMPDIR", c.temporaryFolder.c_str());
            put(file, kOld);
            test_support::FileLockHolder holder(file, lock.kind);
            ASSERT_TRUE(holder.waitUntilHeld());
            std::string error;
            {
                test_support::Watchdog watchdog("a save of a file another program holds");
                EXPECT_FALSE(writeFileAtomically(file, bytes("new"), error));
            }
            EXPECT_EQ(error, busy);
            EXPECT_TRUE(holder.stillHolding()) << "the save waited until the lock was let go";
            EXPECT_EQ(content(file), kOld);
            EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"x.ikw"});
            EXPECT_TRUE(names(staging).empty());
        }

    // One of our own saves that writes the file straight in place holds it
    // until its commit: another save is refused meanwhile, the first one ends well.
    EnvironmentValue tmp("TMPDIR", (m_dir / "missing").c_str());
    put(file, kOld);
    AtomicFileWriter first(file);
    ASSERT_TRUE(first.write("first", 5)) << first.error();
    std::string error;
    EXPECT_FALSE(writeFileAtomically(file, bytes("second"), error));
    EXPECT_EQ(error, busy);
    EXPECT_EQ(content(file).substr(5), kOld.substr(5)) << "nothing of the second save";
    ASSERT_TRUE(first.commit()) << first.error();
    EXPECT_EQ(content(file), "first");
}

TEST_F(InPlaceSaveTest, ASaveRefusedOnALockKeepsTheFileItCreated)
{
    // A new file staged elsewhere is made at the save's start; another
    // program takes it and writes it before the save's commit.
    const fs::path staging = stagingFolder();
    EnvironmentValue tmp("TMPDIR", staging.c_str());
    const fs::path file = inPlaceTarget("new.ikw");
    AtomicFileWriter save(file);
    ASSERT_TRUE(save.write("ours", 4)) << save.error();
    ASSERT_TRUE(fs::exists(file));
    test_support::FileLockHolder holder(file, LockKind::Record);
    ASSERT_TRUE(holder.waitUntilHeld());
    put(file, "theirs");
    {
        test_support::Watchdog watchdog("a save of a new file another program took");
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(save.error(), file.string() + " is being written by another program");
    EXPECT_TRUE(holder.stillHolding());
    EXPECT_EQ(content(file), "theirs") << "the file is the other program's now";
    EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"new.ikw"});
    EXPECT_TRUE(names(staging).empty());
}

TEST_F(InPlaceSaveTest, ALockHolderEndsWithATestThatItsWatchdogEnds)
{
    const fs::path file = m_dir / "held.ikw";
    put(file, kOld);
    for (const auto& lock : kLockKinds) {
        SCOPED_TRACE(lock.name);
        // A test that hangs with another program holding its file, in a
        // child whose output the test reads.
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            ::close(output[0]);
            ::close(output[1]);
            test_support::FileLockHolder holder(file, lock.kind);
            if (!holder.waitUntilHeld()) _exit(1);
            test_support::Watchdog watchdog("a step that hangs", std::chrono::milliseconds(1));
            for (;;) ::pause();
        }
        ASSERT_GT(child, 0);
        ::close(output[1]);
        std::string said;
        {
            // The output ends once nothing holds it, and the lock once its holder is gone.
            test_support::Watchdog watchdog("a lock holder outlived the test that its watchdog ended");
            char buffer[256];
            for (long got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;)
                if (got > 0) said.append(buffer, std::size_t(got));
                else if (errno != EINTR) break;
            test_support::FileLockHolder::waitUntilFree(file, lock.kind);
        }
        ::close(output[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "ended by its watchdog";
        EXPECT_EQ(said, "hung: a step that hangs\n");
    }
}

TEST_F(InPlaceSaveTest, AFolderThatRefusesNewNamesOnAFileAnotherProgramHoldsGivesTheReason)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Owned by root and closed to others: the user's save goes in place.
    const fs::path folder = m_dir / "closed";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const fs::path file = folder / "project.ikw";
    put(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    test_support::FileLockHolder holder(file);
    ASSERT_TRUE(holder.waitUntilHeld());
    std::string error;
    {
        test_support::Watchdog watchdog("a user's save of a file another program holds");
        EXPECT_FALSE(test_support::saveAsUser(kNobody, file, "new", error));
    }
    EXPECT_EQ(error, file.string() + " is being written by another program");
    EXPECT_TRUE(holder.stillHolding());
    EXPECT_EQ(content(file), kOld);
    EXPECT_EQ(names(folder), std::vector<std::string>{"project.ikw"});
}

TEST_F(InPlaceSaveTest, ATemporaryFolderThatCannotTakeTheContentIsNamed)
{
    const fs::path staging = stagingFolder();
    EnvironmentValue tmp("TMPDIR", staging.c_str());
    const auto stagingFull = [&](const fs::path& file, const char* besideReason) {
        return "cannot write " + file.string() + ": no temporary file can be made beside it (" + besideReason +
               "), and the temporary folder " + staging.string() + " cannot take the new content: File too large";
    };
    // No file may grow past 4 kB, the staged one first.
    const fs::path file = inPlaceTarget();
    put(file, kOld);
    std::string error;
    EXPECT_FALSE(test_support::underSizeLimit(4096, [&] {
        return writeFileAtomically(file, bytes(std::string(200000, 'n')), error);
    }));
    EXPECT_EQ(error, stagingFull(file, "File name too long"));
    EXPECT_EQ(content(file), kOld);

    // A temporary beside the target is on the target's own disk: its name.
    const fs::path beside = m_dir / "beside.ikw";
    put(beside, kOld);
    EXPECT_FALSE(test_support::underSizeLimit(4096, [&] {
        return writeFileAtomically(beside, bytes(std::string(200000, 'n')), error);
    }));
    EXPECT_EQ(error, "cannot write " + beside.string() + ": File too large");
    EXPECT_EQ(content(beside), kOld);

    if (::geteuid() != 0) return;
    // A user's save in a folder closed to new names.
    const fs::path folder = m_dir / "closed";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(staging.c_str(), 0777), 0);
    const fs::path shared = folder / "project.ikw";
    put(shared, kOld);
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    {
        test_support::FileSizeLimit limit(4096);
        EXPECT_FALSE(test_support::saveAsUser(kNobody, shared, std::string(200000, 'n'), error));
    }
    EXPECT_EQ(error, stagingFull(shared, "Permission denied"));
    EXPECT_EQ(content(shared), kOld);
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
