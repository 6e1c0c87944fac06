// Replacing a file: the old one stays whole through every failure, a kill
// included; a success keeps its mode; links are saved through.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/AtomicFileWriter.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;
using nk::AtomicFileWriter;
using nk::writeFileAtomically;

namespace {

// Tests run in the fixture's m_dir and list it with names(), where a temporary left behind would
// appear as an extra entry.
class AtomicFileWriterTest : public test_support::ScratchFolderTest
{
protected:
    AtomicFileWriterTest() : ScratchFolderTest("inkwave-replace-") {}
};

// The two contents differ in byte and in length, so any mix of old and new bytes fails the content
// checks; kNew is far past the 4096-byte limit used below.
const std::string kOld(1501, 'o');
const std::string kNew(100000, 'n');

}  // namespace

// The target's mode 0604 must carry over to the new file, and no other entry may remain.
TEST_F(AtomicFileWriterTest, ReplacesTheFileAndKeepsItsMode)
{
    const fs::path file = m_dir / "project.ikw";
    put(file, kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes(kNew), error)) << error;
    EXPECT_EQ(content(file), kNew);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(names(m_dir), std::vector<std::string>{"project.ikw"});

    // A new file's mode is the umask's.
    const mode_t old = ::umask(027);
    // With umask 027 a new file gets 0666 & ~027 = 0640. The result is kept in made so the umask
    // is restored before an ASSERT can return early.
    const bool made = writeFileAtomically(m_dir / "new.ikw", bytes("x"), error);
    ::umask(old);
    ASSERT_TRUE(made) << error;
    ASSERT_EQ(::stat((m_dir / "new.ikw").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Each failure runs over an existing file and over none; the folder must then hold one entry or
// none, so no temporary survives.
TEST_F(AtomicFileWriterTest, AFailureAnywhereLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        const char* name;
        std::function<bool(std::ostream&)> write;
        size_t limit;  // file size limit while saving; 0 for none
    };
    // 4100 bytes overflow the 4096 limit by only 4, near the end of the write; the third callback
    // writes "part" fine but returns the negated stream state, a failure with no size limit in
    // force.
    const Case cases[] = {
        {"disk full midway", bytes(kNew), 4096},
        {"disk full at the flush", bytes(std::string(4100, 'n')), 4096},
        {"content not made", [](std::ostream& out) { return !(out << "part"); }, 0},
    };
    for (const Case& c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", no file before"));
            const fs::path file = m_dir / "settings.bin";
            fs::remove(file);
            if (existed) put(file, kOld);
            std::string error;
            const bool saved =
                test_support::underSizeLimit(c.limit, [&] { return writeFileAtomically(file, c.write, error); });
            EXPECT_FALSE(saved);
            EXPECT_FALSE(error.empty());
            // "File too large" is the system's text for EFBIG.
            if (c.limit) {
                EXPECT_NE(error.find("File too large"), std::string::npos) << error;
            }
            // Byte for byte the old file, or still none.
            EXPECT_EQ(fs::exists(file), existed);
            if (existed) {
                EXPECT_EQ(content(file), kOld);
            }
            EXPECT_EQ(names(m_dir).size(), existed ? 1u : 0u);
        }
    }
}

// The callback's exception must come out unchanged after half the new content was streamed, still
// leaving the old file and no temporary.
TEST_F(AtomicFileWriterTest, AnExceptionWhileWritingLeavesTheOldFile)
{
    const fs::path file = m_dir / "a.ikw";
    put(file, kOld);
    std::string error;
    EXPECT_THROW(writeFileAtomically(file, [](std::ostream& out) -> bool {
        out << kNew;
        throw std::runtime_error("unknown type in the any_map");
    }, error), std::runtime_error);
    EXPECT_EQ(content(file), kOld);
    EXPECT_EQ(names(m_dir), std::vector<std::string>{"a.ikw"});
}

// The save is expected to die by SIGXFSZ while writing 8 MiB under a 64 KiB limit; nothing runs
// after that, so the old content survives only if new bytes never went into the target itself.
TEST_F(AtomicFileWriterTest, ASaveKilledMidwayLeavesTheOldFileWhole)
{
    const fs::path file = m_dir / "big.ikw";
    put(file, kOld);
    const int signal = test_support::killedWriting(64 * 1024, [&] {
        std::string error;
        writeFileAtomically(file, bytes(std::string(8 << 20, 'n')), error);
    });
    EXPECT_EQ(signal, SIGXFSZ);
    EXPECT_EQ(content(file), kOld);
}

// The error must name the missing folder and carry ENOENT's text, and the folder must not be
// created.
TEST_F(AtomicFileWriterTest, AMissingFolderIsAClearFailure)
{
    std::string error;
    EXPECT_FALSE(writeFileAtomically(m_dir / "missing" / "x.ikw", bytes("x"), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

// Cases run in order: "to a link" goes through abs.ikw, made by the first case, and rewrites
// a.ikw; relative link text resolves against the link's folder.
TEST_F(AtomicFileWriterTest, ALinkIsSavedThroughToTheFileItLeadsTo)
{
    const fs::path real = m_dir / "real";
    fs::create_directories(real);
    struct Case {
        const char* name;
        fs::path link;
        fs::path leadsTo;  // as written in the link
        fs::path file;     // the file replaced
    };
    const Case cases[] = {
        {"absolute", m_dir / "abs.ikw", real / "a.ikw", real / "a.ikw"},
        {"relative", m_dir / "rel.ikw", fs::path("real") / "b.ikw", real / "b.ikw"},
        {"to a link", m_dir / "chain.ikw", "abs.ikw", real / "a.ikw"},
        {"dangling", m_dir / "new.ikw", fs::path("real") / "c.ikw", real / "c.ikw"},
    };
    // c.ikw is left unmade so the dangling case must create it through the link.
    put(real / "a.ikw", kOld);
    put(real / "b.ikw", kOld);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.leadsTo, c.link);
        std::string error;
        ASSERT_TRUE(writeFileAtomically(c.link, bytes(c.name), error)) << error;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.leadsTo);
        EXPECT_EQ(content(c.file), c.name);
    }
    EXPECT_EQ(names(real), (std::vector<std::string>{"a.ikw", "b.ikw", "c.ikw"}));
    EXPECT_EQ(names(m_dir).size(), 5u);  // the four links and the folder

    // A loop of links is refused.
    fs::create_symlink("loop2", m_dir / "loop1");
    // The two links point at each other, so resolving never ends at a file.
    fs::create_symlink("loop1", m_dir / "loop2");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(m_dir / "loop1", bytes("x"), error));
    EXPECT_NE(error.find("loop1"), std::string::npos) << error;
}

// Each of the three is refused with the same message and left as it was, with no temporary beside
// it.
TEST_F(AtomicFileWriterTest, OnlyAFileIsReplaced)
{
    fs::create_directories(m_dir / "folder");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", m_dir / "to-pipe");
    for (const char* name : {"folder", "pipe", "to-pipe"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(writeFileAtomically(m_dir / name, bytes("x"), error));
        EXPECT_NE(error.find("not a file that can be replaced"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(m_dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(m_dir / "pipe"));
    EXPECT_EQ(names(m_dir), (std::vector<std::string>{"folder", "pipe", "to-pipe"}));
}

TEST_F(AtomicFileWriterTest, TwoSavesAtOnceNeverShareATemporary)
{
    const fs::path file = m_dir / "x.ikw";
    put(file, kOld);
    // Both writers open before either commits; three entries mean separate temporaries, and
    // commits land in call order, so the later one wins.
    AtomicFileWriter first(file), second(file);
    ASSERT_TRUE(first.isOpen()) << first.error();
    ASSERT_TRUE(second.isOpen()) << second.error();
    first.stream() << "first";
    second.stream() << "second";
    EXPECT_EQ(names(m_dir).size(), 3u);
    EXPECT_TRUE(first.commit()) << first.error();
    EXPECT_EQ(content(file), "first");
    EXPECT_TRUE(second.commit()) << second.error();
    EXPECT_EQ(content(file), "second");
    EXPECT_EQ(names(m_dir), std::vector<std::string>{"x.ikw"});
    // A writer commits once.
    EXPECT_FALSE(second.commit());
    EXPECT_EQ(content(file), "second");
}

// seek returns the new offset; writing after seek(6) overwrites "--" in place, and SEEK_END still
// at 12 shows the file did not grow.
TEST_F(AtomicFileWriterTest, SeekingBackRewritesWhatWasWritten)
{
    const fs::path file = m_dir / "picture.tiff";
    AtomicFileWriter out(file);
    ASSERT_TRUE(out.write("header--body", 12));
    EXPECT_EQ(out.seek(6, SEEK_SET), 6);
    ASSERT_TRUE(out.write("!!", 2));
    EXPECT_EQ(out.seek(0, SEEK_END), 12);
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(content(file), "header!!body");
}

TEST_F(AtomicFileWriterTest, ALongNameStillGetsATemporary)
{
    // The name is 254 bytes, one under the usual 255-byte limit, so no temporary can be named by
    // adding much to it; the save must still leave one entry.
    const fs::path file = m_dir / (std::string(250, 'l') + ".ikw");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes("x"), error)) << error;
    EXPECT_EQ(content(file), "x");
    EXPECT_EQ(names(m_dir).size(), 1u);
}
