#include "WindowsPaths.h"

namespace {

// Longest path the system's counted strings can hold.
const size_t kLongestPath = 32767;

}

std::wstring moduleFileName(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A cut name fills the whole buffer.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() > kLongestPath)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring dllDirectory()
{
    std::wstring buffer(1000, L'\0');
    // The folder may change between the calls (another thread): a few tries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = GetDllDirectoryW(static_cast<DWORD>(buffer.size()), &buffer[0]);
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // Too small: the answer is the size needed, terminator included.
        if (length > kLongestPath + 1)
            break;
        buffer.resize(length);
    }
    return std::wstring();
}
