#pragma once
// A file in the temporary folder, named after this process, that fuzz targets
// write their input to (the loaders read files) and remove at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

class ScratchFile {
public:
    explicit ScratchFile(const char* suffix)
        : m_path(std::filesystem::temp_directory_path() /
                 ("inkwave-fuzz-" + std::to_string(getpid()) + suffix)) {}
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }

    std::wstring path() const { return m_path.wstring(); }
    std::string name() const { return m_path.string(); }

    bool write(const uint8_t* data, size_t size) const {
        FILE* f = fopen(m_path.c_str(), "wb");
        if (!f) return false;
        const bool ok = fwrite(data, 1, size, f) == size;
        return fclose(f) == 0 && ok;
    }

private:
    std::filesystem::path m_path;
};
