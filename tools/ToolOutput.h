#pragma once
// What the tools that make the shipped files share: their one argument, the
// output folder, and a line for every file written or not.

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace inkwave_tools {

// The output folder from the command line, made when missing; empty after a
// usage line when the arguments are anything but one folder.
inline std::filesystem::path outputFolder(const char* tool, int argc, char** argv)
{
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: %s <output folder>\n", tool);
        return {};
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ignored;  // a folder that cannot be made fails at the first write
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Names a written file on stdout, or says on stderr that it could not be
// written; answers `written`.
inline bool reportWrite(const char* tool, const std::filesystem::path& file, bool written)
{
    if (!written)
        std::fprintf(stderr, "%s: cannot write %s\n", tool, file.string().c_str());
    else
        std::printf("%s\n", file.string().c_str());
    return written;
}

}  // namespace inkwave_tools
