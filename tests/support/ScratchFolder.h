// A fresh folder of its own for each test of files, removed afterwards, and
// the small reads and writes those tests make in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace test_support {

class ScratchFolderTest : public ::testing::Test
{
protected:
    // `prefix` names the folder, so that one left by a crash says whose it is.
    explicit ScratchFolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                (m_prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // A test may have closed the folder to its own files.
        std::error_code ec;
        std::filesystem::permissions(m_dir, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }

    static std::string content(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The names in a folder, sorted: a temporary left behind shows here.
    static std::vector<std::string> names(const std::filesystem::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // A writer for a save that writes `text`.
    static std::function<bool(std::ostream&)> bytes(const std::string& text)
    {
        return [text](std::ostream& out) { return static_cast<bool>(out << text); };
    }

    std::filesystem::path m_dir;

private:
    std::string m_prefix;
};

}  // namespace test_support
