/*
 * A process-wide pool of at most kSpareFiles memory files, guarded by one mutex. Readers that end
 * offer their file through keep, and new readers take the best fit. Taking removes the file from
 * the pool, so the same file is never handed to two readers; drop closes every file held.
 */
#include "engine/SparePictureMemoryFiles.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace inkwave {

namespace {

constexpr size_t kSpareFiles = 2;
std::mutex g_mutex;
std::vector<PictureMemoryFile> g_spare;

}  // namespace

PictureMemoryFile takeSparePictureMemoryFile(size_t bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A memory file over twice the size asked for costs the reader more to
    // map than a new one of the right size.
    const size_t most = bytes == 0 ? SIZE_MAX : std::max(bytes * 2, size_t(1) << 20);
    auto found = g_spare.end();
    for (auto it = g_spare.begin(); it != g_spare.end(); ++it) {
        if (it->bytes < bytes || it->bytes > most) continue;
        // Of the files that fit, the smallest wins for a nonzero request and the largest for 0.
        if (found == g_spare.end() || (bytes == 0 ? it->bytes > found->bytes : it->bytes < found->bytes)) found = it;
    }
    if (found == g_spare.end()) return PictureMemoryFile();
    const PictureMemoryFile shared = *found;
    g_spare.erase(found);
    return shared;
}

void keepSparePictureMemoryFile(PictureMemoryFile& shared)
{
    if (!shared.at) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A file refused here stays in `shared`, and the caller must close it.
    if (g_spare.size() < kSpareFiles && shared.bytes <= kKeptPictureMemoryBytes) {
        g_spare.push_back(shared);
        shared = PictureMemoryFile();
    }
}

void dropSparePictureMemoryFiles()
{
    std::vector<PictureMemoryFile> dropping;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The pool is emptied under the lock, but the files are closed after it, so other threads
        // do not wait on the closing.
        dropping.swap(g_spare);
    }
    for (PictureMemoryFile& shared : dropping) closePictureMemoryFile(shared);
}

void sparePictureMemoryFiles(size_t& files, size_t& bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const PictureMemoryFile& shared : g_spare) {
        // The counts are added to, not set, so the caller starts them at zero.
        ++files;
        bytes += shared.bytes;
    }
}

}  // namespace inkwave
