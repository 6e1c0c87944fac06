#include "engine/PictureReader.h"

#include <filesystem>
#include <mutex>

#include "engine/PictureReaderRequest.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace inkwave {

namespace {

std::mutex g_programMutex;
std::string g_program;  // empty: the one beside the library

}  // namespace

PictureRead readPictureApart(const std::string& file, PictureRows& rows, std::string& reason, int fitWidth,
                             int fitHeight, PictureFit fit)
{
    PictureRequest request;
    // Resolved here and now: the reader's current folder is not the host's.
    try {
        const std::filesystem::path path = std::filesystem::u8path(file);
        std::error_code ec;
        request.text = path.is_absolute() ? file : std::filesystem::absolute(path, ec).u8string();
        if (ec || file.empty()) {
            reason = "cannot be opened (no such file)";
            return PictureRead::Failed;
        }
    } catch (const std::exception&) {
        reason = "not a file name";
        return PictureRead::Failed;
    }
    // A side past the bound (a poster-size render) is past every picture's:
    // nothing is reduced.
    if (fitWidth > 0 && fitHeight > 0 && fitWidth <= kMaxPictureSide && fitHeight <= kMaxPictureSide) {
        request.fitWidth = fitWidth;
        request.fitHeight = fitHeight;
        request.fit = fit;
    }
    // The picture is the file's at the name only when the file there is
    // still the one the reader opened: one replaced or changed around the
    // reading is read again, once.
    for (int attempt = 0;; ++attempt) {
        const PictureRead read = askPictureReader(request, rows, reason);
        PictureFileIdentity now;
        if (read != PictureRead::Picture || (pictureFileIdentity(request.text, now) && now == rows.file)) return read;
        if (attempt == 1) {
            reason = "changed while it was read";
            return PictureRead::Failed;
        }
    }
}

std::string setPictureReaderProgram(const std::string& program)
{
    std::lock_guard<std::mutex> lock(g_programMutex);
    std::string before = g_program;
    g_program = program;
    return before;
}

std::string pictureReaderPath()
{
#ifdef _WIN32
    return std::string();
#else
    {
        std::lock_guard<std::mutex> lock(g_programMutex);
        if (!g_program.empty()) return g_program;
    }
    // The library this code was linked into; a program's own code answers
    // the program's name as it was started, so that one is asked of the
    // system.
    Dl_info info{};
    std::string module;
    if (dladdr(reinterpret_cast<void*>(&pictureReaderPath), &info) && info.dli_fname) module = info.dli_fname;
    const size_t dot = module.rfind(".so");
    if (module.empty() || module[0] != '/' || dot == std::string::npos || module.find('/', dot) != std::string::npos) {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return std::string();
        module.assign(exe, static_cast<size_t>(n));
    }
    const size_t slash = module.rfind('/');
    return module.substr(0, slash + 1) + "inkwave-picture-reader";
#endif
}

}  // namespace inkwave
