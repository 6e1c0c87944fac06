// The memory the process may use: its cgroup's limit, the least along its
// path, where one is set (v2 and v1), else the machine's memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ProcessMemoryLimit.h"

using namespace inkwave;
namespace fs = std::filesystem;

TEST(ProcessMemoryLimitTest, TheLeastLimitAlongTheProcessesGroupOrTheMachines)
{
    const std::uint64_t machine = std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
    const std::uint64_t gb = std::uint64_t(1) << 30;
    const struct {
        const char* name;
        std::string groups;                                      // the process's cgroup file
        std::vector<std::pair<std::string, std::string>> files;  // under the cgroup folder
        std::uint64_t expected;
    } cases[] = {
        {"v2, its own group", "0::/a/b\n", {{"a/b/memory.max", "1288490188\n"}}, 1288490188},
        {"v2, a group above it", "0::/a/b\n", {{"a/b/memory.max", "max\n"}, {"a/memory.max", "2147483648\n"}}, 2 * gb},
        {"v2, the least", "0::/a/b\n", {{"a/b/memory.max", "3221225472\n"}, {"a/memory.max", "2147483648\n"}}, 2 * gb},
        {"v2, no limit", "0::/a\n", {{"a/memory.max", "max\n"}}, machine},
        {"v1", "4:memory:/box\n0::/\n", {{"memory/box/memory.limit_in_bytes", "1073741824\n"}}, gb},
        {"v1 among others", "5:cpu,memory:/box\n", {{"memory/box/memory.limit_in_bytes", "1073741824\n"}}, gb},
        {"v1, unlimited", "4:memory:/box\n", {{"memory/box/memory.limit_in_bytes", "9223372036854771712\n"}}, machine},
        {"no group", "", {}, machine},
        {"nonsense", "0::/a\n", {{"a/memory.max", "-5\n"}}, machine},
        {"a path leaving the folder", "0::/../outside\n", {{"memory.max", "1073741824\n"}}, machine},
        {"a limit over the machine's", "0::/a\n", {{"a/memory.max", "18446744073709551615\n"}}, machine},
    };
    const fs::path root = fs::temp_directory_path() / ("inkwave-memory-limit-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root / "proc");
        fs::create_directories(root / "cgroup");
        std::ofstream(root / "proc" / "cgroup") << c.groups;
        for (const auto& f : c.files) {
            fs::create_directories((root / "cgroup" / f.first).parent_path());
            std::ofstream(root / "cgroup" / f.first) << f.second;
        }
        EXPECT_EQ(processMemoryLimit((root / "proc").string(), (root / "cgroup").string()), std::min(c.expected, machine));
    }
    fs::remove_all(root);
}
