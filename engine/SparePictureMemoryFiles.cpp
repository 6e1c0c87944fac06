#include "engine/SparePictureMemoryFiles.h"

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
    auto found = g_spare.end();
    for (auto it = g_spare.begin(); it != g_spare.end(); ++it)
        if (it->bytes >= bytes && (found == g_spare.end() || (bytes == 0 && it->bytes > found->bytes))) found = it;
    if (found == g_spare.end()) return PictureMemoryFile();
    const PictureMemoryFile shared = *found;
    g_spare.erase(found);
    return shared;
}

void keepSparePictureMemoryFile(PictureMemoryFile& shared)
{
    if (!shared.at) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_spare.size() < kSpareFiles && shared.bytes <= kKeptPictureMemoryBytes) {
        g_spare.push_back(shared);
        shared = PictureMemoryFile();
    }
}

}  // namespace inkwave
