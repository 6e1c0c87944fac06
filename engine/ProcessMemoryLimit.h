// The memory this process may use: the least limit of its memory cgroup
// and the cgroups above it (cgroup v2's memory.max, v1's
// memory.limit_in_bytes) where one is set, else the machine's physical
// memory. The folders are where the system shows them (other ones for
// tests).
#pragma once

#include <cstdint>
#include <string>

namespace inkwave {

std::uint64_t processMemoryLimit(const std::string& processFolder = "/proc/self",
                                 const std::string& cgroupFolder = "/sys/fs/cgroup");

}  // namespace inkwave
