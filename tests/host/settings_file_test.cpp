// The settings file written at quit: a write that cannot finish, a full disk
// or a host killed midway, leaves the settings of the last run readable.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "host/settings_file.h"
#include "support/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a per-process folder holding a settings file with two entries. Its exact bytes
// are kept so a test can prove a failed write changed nothing.
class SettingsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("inkwave-settings-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = (m_dir / "settings.bin").string();
        m_old["auto_update"] = true;
        m_old["default_folder_project"] = std::string("/home/user/projects");
        // The two-argument write takes no error string, and its boolean result is the only report
        // of failure.
        ASSERT_TRUE(writeSettingsFile(m_file, m_old));
        m_oldBytes = bytes();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string bytes() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Settings far larger than the file size the failing write allows.
    static ParameterMap largeSettings()
    {
        ParameterMap settings;
        // 1 << 20 is 1,048,576 'p' characters. That is far above the 4096-byte and 64 KiB limits
        // the failing writes run under.
        settings["presets_path"] = std::string(1 << 20, 'p');
        return settings;
    }
    void expectOldSettings() const
    {
        EXPECT_EQ(bytes(), m_oldBytes);
        ParameterMap read;
        std::string error;
        EXPECT_TRUE(readSettingsFile(m_file, read, error)) << error;
        EXPECT_EQ(read.size(), m_old.size());
        // Only settings.bin may be left in the folder, so a failed write must not leave a
        // temporary file beside it.
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(m_dir), {}).size(), 1u);
    }

    fs::path m_dir;
    std::string m_file;
    ParameterMap m_old;
    std::string m_oldBytes;
};

}  // namespace

TEST_F(SettingsFileTest, AFullDiskAtQuitKeepsTheSettingsOfTheLastRun)
{
    bool written = true;
    {
        // The size limit holds only inside these braces. It is lifted before expectOldSettings
        // reads the file back.
        test_support::FileSizeLimit full(4096);
        written = writeSettingsFile(m_file, largeSettings());
    }
    EXPECT_FALSE(written);
    expectOldSettings();
}

TEST_F(SettingsFileTest, AHostKilledWhileWritingKeepsTheSettingsOfTheLastRun)
{
    // killedWriting runs the write under a 64 KiB file size limit and is expected to report
    // SIGXFSZ. That is the signal a process gets when it writes past that limit. The old bytes
    // must survive the kill.
    EXPECT_EQ(test_support::killedWriting(64 * 1024, [&] { writeSettingsFile(m_file, largeSettings()); }), SIGXFSZ);
    EXPECT_EQ(bytes(), m_oldBytes);
    ParameterMap read;
    std::string error;
    EXPECT_TRUE(readSettingsFile(m_file, read, error)) << error;
    EXPECT_EQ(read.size(), m_old.size());
}

TEST_F(SettingsFileTest, WritingReplacesTheFileAndKeepsItsMode)
{
    // Owner-only mode is set before the write. Masking st_mode with 07777 keeps the permission and
    // special bits so the mode can be compared after replacement.
    ASSERT_EQ(::chmod(m_file.c_str(), 0600), 0);
    ASSERT_TRUE(writeSettingsFile(m_file, largeSettings()));
    ParameterMap read;
    std::string error;
    ASSERT_TRUE(readSettingsFile(m_file, read, error)) << error;
    // Only the one large key comes back. The old file is replaced whole, and its two entries are
    // not merged in.
    EXPECT_EQ(read.size(), 1u);
    struct stat st;
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // No settings folder: nothing written, and it says so.
    EXPECT_FALSE(writeSettingsFile((m_dir / "gone" / "settings.bin").string(), m_old));
}
