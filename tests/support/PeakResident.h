// Peak resident memory of the test process, for tests that bound how many
// copies of a large buffer an operation makes. Each test runs in its own
// process under ctest; run together, an earlier test's peak only hides growth.
#pragma once

#include <fstream>
#include <string>

namespace test_support {

// Peak resident memory since the last reset (kB); reset starts a new peak.
inline long peakResidentKb(bool reset)
{
    // Without the reset the peak would include earlier work: no figure then.
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        if (!(clear << "5" << std::flush)) return -1;
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
    return -1;
}

// How far the peak grows from its construction on, where the peak can be
// reset; where it cannot (a kernel or container that keeps
// /proc/self/clear_refs from the process), the test skips its check with
// kPeakNotMeasured rather than pass it unmeasured.
class PeakResidentGrowth {
public:
    PeakResidentGrowth() : m_start(peakResidentKb(true)) {}
    bool measures() const { return m_start >= 0; }
    long grownKb() const { return peakResidentKb(false) - m_start; }

private:
    long m_start;
};

constexpr const char* kPeakNotMeasured =
    "the peak resident memory cannot be reset here (/proc/self/clear_refs is not writable), so the memory "
    "touched cannot be counted";

}  // namespace test_support
