// The memory the process may use: its cgroup's limit, the least along its
// path, where one is set (v2 and v1), else the machine's memory; and the
// pictures read at once that it allows.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PictureReadTurn.h"
#include "engine/ProcessMemoryLimit.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

// A process's folder ("proc", its cgroup file) and a cgroup folder
// ("cgroup", the files under it) made anew under `root`.
void makeGroups(const fs::path& root, const std::string& groups,
                const std::vector<std::pair<std::string, std::string>>& files)
{
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    fs::create_directories(root / "cgroup");
    std::ofstream(root / "proc" / "cgroup") << groups;
    for (const auto& f : files) {
        fs::create_directories((root / "cgroup" / f.first).parent_path());
        std::ofstream(root / "cgroup" / f.first) << f.second;
    }
}

}  // namespace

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
        makeGroups(root, c.groups, c.files);
        EXPECT_EQ(processMemoryLimit((root / "proc").string(), (root / "cgroup").string()), std::min(c.expected, machine));
    }
    fs::remove_all(root);
}

// Each picture read at once may take 768 MB: a group's limit smaller than
// the cores' share reads fewer at once than there are cores, and at least
// one.
TEST(ProcessMemoryLimitTest, PicturesReadAtOnceFollowTheMemoryTheProcessMayUse)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const size_t cores = static_cast<size_t>(CPU_COUNT(&set));
    if (cores < 2) GTEST_SKIP() << "one core reads one picture at a time, whatever the memory";
    const std::uint64_t mb = std::uint64_t(1) << 20;
    const struct {
        const char* name;
        std::uint64_t limit;
        size_t reads;  // at most the cores
    } cases[] = {
        {"one picture's share", 768 * mb, 1},
        {"less than one's", 100 * mb, 1},
        {"two pictures' share and a little", 1600 * mb, 2},
        {"three pictures' share", 3 * 768 * mb, 3},
    };
    const fs::path root = fs::temp_directory_path() / ("inkwave-read-limit-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeGroups(root, "0::/a/b\n", {{"a/memory.max", std::to_string(c.limit) + "\n"}});
        PictureReadTurn::setMemoryFolders((root / "proc").string(), (root / "cgroup").string());
        EXPECT_EQ(PictureReadTurn::limit(), std::min(cores, c.reads));
    }
    PictureReadTurn::setMemoryFolders("", "");
    fs::remove_all(root);
    EXPECT_GE(PictureReadTurn::limit(), 1u);
}
