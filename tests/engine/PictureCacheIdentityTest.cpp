// A kept picture is served only for the very file it was read from: another
// picture moved over its name with the same size and times (cp -p, rsync -a,
// unzip, touch -r) is read anew, from the cache and from the read-ahead
// alike, and files are told apart by their inode as well. A picture that
// crashes the reader is read once while it is the same file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <wx/image.h>

#include "FakeHostView.h"
#include "ReaderProgram.h"
#include "engine/PictureCache.h"
#include "engine/PictureFile.h"
#include "engine/PictureReader.h"
#include "engine/pictures/PictureReaderProtocol.h"
#include "support/ScratchFolder.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

using Colour = std::array<unsigned char, 3>;
constexpr Colour kRed{220, 20, 30}, kBlue{10, 40, 230};
// One time for every file, to the nanosecond.
constexpr timespec kTime{1600000000, 123456789};

// A PNM picture of one colour: pictures of one size have one byte size.
// A largest sample value below the colour's makes one the decoder refuses,
// of the same byte size.
std::string ppm(int width, int height, const Colour& colour, int largest = 255)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                        std::to_string(largest) + "\n";
    for (int i = 0; i < width * height; ++i) bytes.append(colour.begin(), colour.end());
    return bytes;
}

// Every pixel of the picture is the colour (within the scaling's rounding).
bool allOf(const Image& picture, const Colour& colour)
{
    if (!picture.isOk() || picture.m_iChannels < 3) return false;
    const size_t pixels = static_cast<size_t>(picture.m_iWidth) * picture.m_iHeight;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(picture.m_pData[i * picture.m_iChannels + c] - colour[c]) > 2) return false;
    return true;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool setTimes(const fs::path& file, const timespec& at)
{
    const timespec times[2] = {at, at};
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

// The sizes a render asks a picture at: smaller than the picture (the reader
// scales it), larger (it comes whole and the host scales it), its own.
struct Fit {
    const char* name;
    int pictureWidth, pictureHeight;
    int width, height;  // -1 x -1: the picture's own size
} const kFits[] = {
    {"larger than the render", 64, 48, 32, 24},
    {"smaller than the render", 32, 24, 64, 48},
    {"at its own size", 40, 30, -1, -1},
};

class PictureCacheIdentityTest : public test_support::ScratchFolderTest {
protected:
    PictureCacheIdentityTest() : ScratchFolderTest("inkwave-picture-identity-") {}
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_view = std::make_shared<test::FakeHostView>(4, 4);
        setHostView(m_view);
        PictureCache::clear();
        forgetPictureRefusals();
        clearPictureThumbnails();
    }
    void TearDown() override
    {
        setPictureReaderStepHook(nullptr);
        PictureCache::clear();
        forgetPictureRefusals();
        clearPictureThumbnails();
        setHostView(nullptr);
        ScratchFolderTest::TearDown();
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // `bytes` written beside `file`, given its modification time to the
    // nanosecond, and moved over it: the same size and times, another file.
    void moveOver(const std::string& file, const std::string& bytes)
    {
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const std::string next = path("next");
        put(next, bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
        ASSERT_EQ(::rename(next.c_str(), file.c_str()), 0);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_TRUE(sameTime(after.st_mtim, before.st_mtim));
        ASSERT_NE(after.st_ino, before.st_ino);
    }

    // A red picture of the fit's size with the one time, nothing kept of it.
    std::string redPicture(const Fit& f)
    {
        PictureCache::clear();
        const std::string file = path("picture.ppm");
        put(file, ppm(f.pictureWidth, f.pictureHeight, kRed));
        EXPECT_TRUE(setTimes(file, kTime));
        return file;
    }

    std::shared_ptr<test::FakeHostView> m_view;
};

// A picture kept at a size is not served once another file of the same size
// and modification time has been moved over its name: the new file is read,
// kept, and served from then on.
TEST_F(PictureCacheIdentityTest, AnotherFileWithTheSameSizeAndTimesIsReadAnew)
{
    for (const Fit& f : kFits) {
        SCOPED_TRACE(f.name);
        const std::string file = redPicture(f);
        const std::shared_ptr<const Image> red = PictureCache::load(file, f.width, f.height, false);
        ASSERT_NE(red, nullptr);
        ASSERT_TRUE(allOf(*red, kRed));
        ASSERT_EQ(PictureCache::load(file, f.width, f.height, false), red) << "kept";

        moveOver(file, ppm(f.pictureWidth, f.pictureHeight, kBlue));
        const size_t asked = pictureReaderRequests();
        const std::shared_ptr<const Image> blue = PictureCache::load(file, f.width, f.height, false);
        ASSERT_NE(blue, nullptr);
        EXPECT_TRUE(allOf(*blue, kBlue)) << "the file at the name, not the one kept";
        EXPECT_EQ(pictureReaderRequests(), asked + 1);
        EXPECT_EQ(PictureCache::load(file, f.width, f.height, false), blue) << "the new file kept";
        EXPECT_EQ(pictureReaderRequests(), asked + 1);
        EXPECT_TRUE(m_view->m_log.empty());
    }
}

// What was read ahead is taken by the load only when the file at the name
// is still the one read: one moved over it meanwhile, of the same size and
// times, is read again.
TEST_F(PictureCacheIdentityTest, AReadAheadOfAnotherFileIsNotTaken)
{
    for (const Fit& f : kFits) {
        SCOPED_TRACE(f.name);
        const std::string file = redPicture(f);
        // The file unchanged: the load takes what was read ahead.
        size_t asked = pictureReaderRequests();
        PictureCache::prefetch(file, f.width, f.height, false);
        PictureCache::waitForReadAheads();
        const std::shared_ptr<const Image> red = PictureCache::load(file, f.width, f.height, false);
        ASSERT_NE(red, nullptr);
        EXPECT_TRUE(allOf(*red, kRed));
        EXPECT_EQ(pictureReaderRequests(), asked + 1) << "read once, ahead";

        // Read ahead, then another file moved over the name before the load.
        ASSERT_EQ(redPicture(f), file);
        asked = pictureReaderRequests();
        PictureCache::prefetch(file, f.width, f.height, false);
        PictureCache::waitForReadAheads();
        ASSERT_EQ(pictureReaderRequests(), asked + 1);
        moveOver(file, ppm(f.pictureWidth, f.pictureHeight, kBlue));
        const std::shared_ptr<const Image> blue = PictureCache::load(file, f.width, f.height, false);
        ASSERT_NE(blue, nullptr);
        EXPECT_TRUE(allOf(*blue, kBlue)) << "the file at the name, not the one read ahead";
        EXPECT_EQ(pictureReaderRequests(), asked + 2);
        EXPECT_EQ(PictureCache::pendingCount(), 0u);
        // A read-ahead now: the blue picture is kept, nothing is read.
        PictureCache::prefetch(file, f.width, f.height, false);
        EXPECT_EQ(PictureCache::pendingCount(), 0u);
        EXPECT_EQ(PictureCache::load(file, f.width, f.height, false), blue);
        EXPECT_EQ(pictureReaderRequests(), asked + 2);
    }
}

// Two files that differ in their inode alone are two files: identities made
// from stat results that differ only there, and a real pair of one device,
// size, modification and change time, met through a link (moving a file
// over the name would change its change time).
TEST_F(PictureCacheIdentityTest, TheInodeAloneTellsTwoFilesApart)
{
    struct stat st {};
    ASSERT_EQ(::stat(m_dir.c_str(), &st), 0);
    struct stat other = st;
    other.st_ino = st.st_ino + 1;
    const PictureFileIdentity a = pictureFileIdentityOf(st), b = pictureFileIdentityOf(other);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(std::set<PictureFileIdentity>({a, b}).size(), 2u);

    // Two files of one size given one modification time; the change time
    // cannot be set, but files changed within one tick of the clock share
    // it. New files each time: a change time looked at makes the next change
    // finer on some file systems.
    auto twins = [&](const std::string& first, const std::string& second, std::string& x, std::string& y) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            x = path("x" + std::to_string(attempt));
            y = path("y" + std::to_string(attempt));
            put(x, first);
            put(y, second);
            PictureFileIdentity one, two;
            if (!setTimes(x, kTime) || !setTimes(y, kTime) || !pictureFileIdentity(x, one) ||
                !pictureFileIdentity(y, two))
                return false;
            if (one.device == two.device && one.size == two.size &&
                one.modifiedNanoseconds == two.modifiedNanoseconds &&
                one.changedNanoseconds == two.changedNanoseconds && one.inode != two.inode)
                return true;
        }
        return false;
    };
    // The name is a link, pointed at one file and then at the other.
    const std::string name = path("picture.ppm");
    auto pointAt = [&](const std::string& target) {
        const std::string link = path("link");
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::rename(link.c_str(), name.c_str()), 0);
    };
    std::string red, blue;
    if (!twins(ppm(40, 30, kRed), ppm(40, 30, kBlue), red, blue))
        GTEST_SKIP() << "no two files got one change time here; the identities above cover the inode";
    PictureFileIdentity before;
    ASSERT_TRUE(pictureFileIdentity(blue, before));
    pointAt(red);
    const std::shared_ptr<const Image> first = PictureCache::load(name, -1, -1, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(allOf(*first, kRed));
    pointAt(blue);
    PictureFileIdentity now;
    ASSERT_TRUE(pictureFileIdentity(blue, now));
    ASSERT_EQ(now.changedNanoseconds, before.changedNanoseconds) << "the file itself unchanged";
    const std::shared_ptr<const Image> second = PictureCache::load(name, -1, -1, false);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(allOf(*second, kBlue)) << "the file at the name, not the one kept";

    // A refusal is kept for the very file: its twin of another inode is read.
    std::string refused, good;
    if (!twins(ppm(40, 30, kRed, 200), ppm(40, 30, kBlue), refused, good))
        GTEST_SKIP() << "no two files got one change time here";
    pointAt(refused);
    wxImage picture;
    EXPECT_FALSE(loadPictureFile(name, picture));
    const size_t asked = pictureReaderRequests();
    EXPECT_FALSE(loadPictureFile(name, picture));
    EXPECT_EQ(pictureReaderRequests(), asked) << "remembered";
    pointAt(good);
    ASSERT_TRUE(loadPictureFile(name, picture));
    EXPECT_EQ(picture.GetSize(), wxSize(40, 30));
}

// Readers that end as the script says, on every request: the file's content
// plays no part.
class CrashingReaders : public test::ReaderProgram {
public:
    CrashingReaders(const fs::path& folder, const std::string& end) : ReaderProgram(script(folder, end)) {}

private:
    // No core left behind; the request taken before the end.
    static std::string script(const fs::path& folder, const std::string& end)
    {
        const std::string file = (folder / "reader").string();
        std::ofstream(file) << "#!/bin/sh\nulimit -c 0\nhead -c 1 >/dev/null\n" << end << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }
};

// Every loader of a picture, as a render and the preset browser ask.
void loadEveryWay(const std::string& file, bool expected)
{
    wxImage picture;
    EXPECT_EQ(loadPictureFile(file, picture), expected);
    EXPECT_EQ(PictureCache::load(file, 32, 24, false) != nullptr, expected);
    wxImage tile;
    EXPECT_EQ(pictureThumbnail(file, 16, 16, tile), expected);
}

// A picture on which the reader crashes by its own fault is read once
// while it is the same file, and logged once; a changed file is read again.
// A reader ended from outside (or found stopped) says nothing of the file:
// the request goes once more to a fresh reader, and the next render tries
// again.
TEST_F(PictureCacheIdentityTest, APictureThatCrashesTheReaderIsReadOnceWhileItIsTheSameFile)
{
    const struct {
        const char* end;
        bool itsOwn;  // else from outside
        const char* said;
    } cases[] = {
        {"kill -ABRT $$", true, "(Aborted)"},
        {"kill -SEGV $$", true, "(Segmentation fault)"},
        {"kill -XCPU $$", true, "(CPU time limit exceeded)"},
        {"exit 1", true, "ended without an answer"},  // as a sanitizer's report ends it
        {"kill -KILL $$", false, "ended without an answer"},
        {"kill -TERM $$", false, "ended without an answer"},
        {"kill -INT $$", false, "ended without an answer"},
        {"kill -HUP $$", false, "ended without an answer"},
        {"kill -QUIT $$", false, "ended without an answer"},
        {"kill -STOP $$", false, "found stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        m_view->m_log.clear();
        clearPictureThumbnails();
        PictureCache::clear();
        const std::string file = path("picture.ppm");
        put(file, ppm(40, 30, kRed));
        CrashingReaders readers(m_dir, c.end);
        const size_t asked = pictureReaderRequests();
        for (int render = 0; render < 2; ++render) loadEveryWay(file, false);
        ASSERT_EQ(m_view->m_log.size(), 1u) << "logged once";
        EXPECT_NE(m_view->m_log[0].find(c.said), std::string::npos) << m_view->m_log[0];
        EXPECT_NE(m_view->m_log[0].find(file), std::string::npos) << m_view->m_log[0];
        if (!c.itsOwn) {
            EXPECT_EQ(pictureReaderRequests(), asked + 2 * 3 * 2) << "each attempt asked twice, at every render";
            EXPECT_NE(m_view->m_log[0].find("tried again next time"), std::string::npos) << m_view->m_log[0];
            continue;
        }
        EXPECT_EQ(pictureReaderRequests(), asked + 1) << "read once while it is the same file";
        EXPECT_NE(m_view->m_log[0].find("read again once the file changes"), std::string::npos) << m_view->m_log[0];
        // Another file of the same size and times moved over it: read again,
        // once, and logged for that file.
        moveOver(file, ppm(40, 30, kBlue));
        for (int render = 0; render < 2; ++render) loadEveryWay(file, false);
        EXPECT_EQ(pictureReaderRequests(), asked + 2);
        EXPECT_EQ(m_view->m_log.size(), 2u);
        // With readers that read it, the same file is still not read; once
        // it changes, it is.
        readers.restore();
        loadEveryWay(file, false);
        EXPECT_EQ(pictureReaderRequests(), asked + 2);
        moveOver(file, ppm(40, 30, kRed));
        loadEveryWay(file, true);
        EXPECT_EQ(m_view->m_log.size(), 2u);
    }
}

// A crash while the file at the name changed is not kept for either file:
// the one read may have been the new one, which is read again next time.
TEST_F(PictureCacheIdentityTest, ACrashWhileTheFileChangedIsNotRemembered)
{
    const std::string file = path("picture.ppm");
    put(file, ppm(40, 30, kRed));
    CrashingReaders readers(m_dir, "kill -SEGV $$");
    bool replaced = false;
    setPictureReaderStepHook([&](PictureReaderStep step, int) {
        if (step != PictureReaderStep::Idle || replaced) return;
        replaced = true;
        moveOver(file, ppm(40, 30, kBlue));
    });
    const size_t asked = pictureReaderRequests();
    wxImage picture;
    EXPECT_FALSE(loadPictureFile(file, picture));
    setPictureReaderStepHook(nullptr);
    ASSERT_TRUE(replaced);
    ASSERT_EQ(m_view->m_log.size(), 1u);
    EXPECT_NE(m_view->m_log[0].find("tried again next time"), std::string::npos) << m_view->m_log[0];
    // The file now at the name is read, crashes the reader, and is kept.
    for (int render = 0; render < 2; ++render) EXPECT_FALSE(loadPictureFile(file, picture));
    EXPECT_EQ(pictureReaderRequests(), asked + 2);
    ASSERT_EQ(m_view->m_log.size(), 2u);
    EXPECT_NE(m_view->m_log[1].find("read again once the file changes"), std::string::npos) << m_view->m_log[1];
}

}  // namespace
