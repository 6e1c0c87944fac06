/*
 * Finds the smallest memory limit that applies to this process. It starts from the machine's
 * physical memory, then reads the process's cgroup list line by line. For every memory hierarchy
 * it finds, it walks the group's path upward and reads each level's limit file, keeping the least
 * value. Limits that read as "max", are missing or cannot be parsed are skipped, so with no limit
 * set the result is the physical memory.
 */
#include "engine/ProcessMemoryLimit.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace inkwave {

namespace {

std::uint64_t physicalMemory()
{
#ifdef _WIN32
    // Nothing is measured here, so only the limit files can lower the result.
    return UINT64_MAX;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                     : UINT64_MAX;
#endif
}

// The number in a limit file; false for "max", a missing file or anything
// else.
bool readLimit(const std::string& file, std::uint64_t& limit)
{
    std::ifstream in(file);
    std::string word;
    // The word must be digits only, so "max", a sign or letters are refused; stoull can still
    // throw out_of_range for a number past 64 bits, which is caught below.
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        limit = std::stoull(word);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The least limit in `file` of the group at `path` and of every group above
// it, up to the folder's root.
std::uint64_t leastLimitAlong(const std::string& root, std::string path, const std::string& file)
{
    std::uint64_t least = UINT64_MAX, limit;
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // A path containing ".." is never read and ends the walk.
        if (path.find("..") != std::string::npos) break;  // never outside the root
        if (readLimit(root + (path == "/" ? "" : path) + "/" + file, limit)) least = std::min(least, limit);
        if (path.empty() || path == "/") break;
        const size_t slash = path.rfind('/');
        // Example: "/a/b/" is trimmed to "/a/b" and reads root/a/b/file, then root/a/file, then at
        // "/" it reads root/file and stops.
        path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    }
    return least;
}

}  // namespace

std::uint64_t processMemoryLimit(const std::string& processFolder, const std::string& cgroupFolder)
{
    std::uint64_t least = physicalMemory();
    std::ifstream groups(processFolder + "/cgroup");
    std::string line;
    // Lines "hierarchy:controllers:path"; cgroup v2's is "0::path".
    while (std::getline(groups, line)) {
        // second stays npos when there is no first colon, so any line with fewer than two colons
        // is skipped.
        const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string hierarchy = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (hierarchy == "0" && controllers.empty()) {
            least = std::min(least, leastLimitAlong(cgroupFolder, path, "memory.max"));
            continue;
        }
        // cgroup v1 lists its controllers with commas: "cpu,memory" matches, and the limit is read
        // under the memory hierarchy's folder.
        std::stringstream list(controllers);
        for (std::string controller; std::getline(list, controller, ',');)
            if (controller == "memory")
                least = std::min(least, leastLimitAlong(cgroupFolder + "/memory", path, "memory.limit_in_bytes"));
    }
    return least;
}

}  // namespace inkwave
