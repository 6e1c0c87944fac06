// The settings file is read only when it is a regular file, and a write that
// is refused says why, also when another program holds the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "host/settings_file.h"
#include "support/ChildAnswer.h"
#include "support/FileLockHolder.h"
#include "support/InPlaceTarget.h"

namespace fs = std::filesystem;

namespace {

// Reads in a child process that an alarm ends, so that a read waiting on a
// pipe fails the test instead of hanging it: "read", "refused: <why>" or
// "hung".
std::string readInChild(const fs::path& file)
{
    // The lambda runs in a child process. alarm(5) ends that child with SIGALRM if
    // readSettingsFile blocks, as opening a FIFO for reading does while no writer has it open.
    const test_support::ChildAnswer answer = test_support::answerFromChild([&] {
        ::alarm(5);
        ParameterMap settings;
        std::string error;
        return readSettingsFile(file.string(), settings, error) ? std::string("read") : "refused: " + error;
    });
    // Any child that ends on a signal is reported as "hung", not only one ended by the alarm.
    return answer.signalled ? "hung" : answer.text;
}

}  // namespace

TEST(SettingsFileGuards, OnlyARegularFileIsRead)
{
    // The process id in the folder name keeps concurrent runs apart. The remove_all clears what a
    // run that died before cleanup left behind.
    const fs::path dir = fs::temp_directory_path() / ("inkwave-settings-guard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A directory with the ".bin" name the settings file uses, so a check on the name alone would
    // let it through.
    fs::create_directories(dir / "folder.bin");
    // mkfifo creates a named pipe readable and writable only by the owner. If it cannot be made,
    // the test stops here rather than testing a missing file.
    ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
    const struct {
        fs::path file;
        const char* answer;
    } cases[] = {
        {dir / "pipe.bin", "not a regular file: a pipe"},
        {dir / "folder.bin", "not a regular file: a folder"},
        {"/dev/zero", "not a regular file: a device"},
    };
    // Each answer must begin with "refused: ", since rfind at 0 gives 0 only for a prefix. It must
    // also name the kind of file. /dev/zero is a character device that reads zeros without end.
    for (const auto& c : cases) {
        const std::string answer = readInChild(c.file);
        EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << c.file << ": " << answer;
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.file << ": " << answer;
    }
    fs::remove_all(dir);
}

TEST(SettingsFileGuards, AWriteProtectedFileIsKeptAndTheReasonGiven)
{
    const fs::path dir = fs::temp_directory_path() / ("inkwave-settings-guard-w-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.bin";
    ParameterMap settings;
    settings["auto_update"] = true;
    std::string error;
    ASSERT_TRUE(writeSettingsFile(file.string(), settings, error)) << error;
    // Mode 0444 leaves the file readable but not writable. The second write must fail with the
    // system's "Permission denied" text in the error.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    std::ifstream before(file, std::ios::binary);
    // The bytes of the first write are kept so the test can show the refused write left them
    // untouched.
    const std::string old((std::istreambuf_iterator<char>(before)), {});

    settings["auto_update"] = false;
    EXPECT_FALSE(writeSettingsFile(file.string(), settings, error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), old);
    fs::remove_all(dir);
}

TEST(SettingsFileGuards, AFileAnotherProgramHoldsIsKeptAndTheReasonGiven)
{
    const fs::path dir = fs::temp_directory_path() / ("inkwave-settings-guard-l-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Written in place: no room for a temporary's name beside it.
    const fs::path file = test_support::inPlaceTarget(dir, "settings.bin");
    ParameterMap settings;
    settings["auto_update"] = true;
    std::string error;
    ASSERT_TRUE(writeSettingsFile(file.string(), settings, error)) << error;
    std::ifstream before(file, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), {});

    // FileLockHolder takes a lock on the file. waitUntilHeld makes sure the lock is in place
    // before the write that must meet it.
    test_support::FileLockHolder holder(file);
    ASSERT_TRUE(holder.waitUntilHeld());
    settings["auto_update"] = false;
    {
        // The Watchdog covers only the write, so a write that waits on the lock forever fails the
        // test instead of hanging it.
        test_support::Watchdog watchdog("writing settings that another program holds");
        EXPECT_FALSE(writeSettingsFile(file.string(), settings, error));
    }
    // The error is matched exactly: the path followed by " is being written by another program".
    EXPECT_EQ(error, file.string() + " is being written by another program");
    // The refused write must leave the other holder's lock in place.
    EXPECT_TRUE(holder.stillHolding());
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), old);
    fs::remove_all(dir);
}
