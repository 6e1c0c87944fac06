#include "engine/PictureCache.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <list>
#include <mutex>
#include <system_error>

#include <wx/string.h>

#include "engine/PictureFile.h"

namespace inkwave {

namespace {

// A few pictures at most and no more than a handful of 4K pictures' bytes:
// enough for every texture and mask of a stack at one or two sizes.
constexpr size_t kMaxEntries = 8;
constexpr size_t kDefaultMaxBytes = size_t(256) << 20;

struct Entry {
    std::string file;
    int width, height;
    bool crop;
    std::filesystem::file_time_type modified;
    std::uintmax_t bytes;
    std::shared_ptr<const Image> picture;
};

std::mutex g_mutex;
std::list<Entry> g_entries;  // most recently used first
size_t g_maxBytes = kDefaultMaxBytes;

size_t pictureBytes(const Image& picture)
{
    return static_cast<size_t>(picture.m_iWidth) * static_cast<size_t>(picture.m_iHeight) *
           static_cast<size_t>(picture.m_iChannels);
}

void trim()
{
    size_t total = 0, count = 0;
    for (auto it = g_entries.begin(); it != g_entries.end();) {
        total += pictureBytes(*it->picture);
        ++count;
        // The newest entry stays: load keeps none larger than the budget.
        if (count > 1 && (count > kMaxEntries || total > g_maxBytes))
            it = g_entries.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<const Image> decode(const std::string& file, int width, int height, bool crop)
{
    // Pictures come from projects and folders shared between users: their
    // declared size is checked before they are decoded.
    if (!pictureFileAllowed(file)) return nullptr;
    auto picture = std::make_shared<Image>(wxString::FromUTF8(file.c_str()), width, height, nullptr, crop);
    if (!picture->isOk()) return nullptr;
    return picture;
}

}  // namespace

std::shared_ptr<const Image> PictureCache::load(const std::string& file, int width, int height, bool crop)
{
    // Stat before reading: a file written meanwhile has a newer time than
    // the entry and is read again next time.
    std::error_code timeError, sizeError;
    std::filesystem::file_time_type modified;
    std::uintmax_t bytes = 0;
    try {  // a name that is no UTF-8 throws where paths are wide
        const std::filesystem::path path = std::filesystem::u8path(file);
        modified = std::filesystem::last_write_time(path, timeError);
        bytes = std::filesystem::file_size(path, sizeError);
    } catch (const std::exception&) {
        return decode(file, width, height, crop);
    }
    if (timeError || sizeError) return decode(file, width, height, crop);

    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
        if (it->file != file || it->width != width || it->height != height || it->crop != crop) continue;
        if (it->modified == modified && it->bytes == bytes) {
            g_entries.splice(g_entries.begin(), g_entries, it);
            return g_entries.front().picture;
        }
        g_entries.erase(it);  // the file changed
        break;
    }
    std::shared_ptr<const Image> picture = decode(file, width, height, crop);
    if (!picture) return nullptr;
    // A picture over the whole budget (a poster-size render's) is served but
    // not kept: it would hold its memory until another picture came along,
    // and keeping it would push out every picture the preview reuses.
    if (pictureBytes(*picture) > g_maxBytes) return picture;
    g_entries.push_front(Entry{file, width, height, crop, modified, bytes, picture});
    trim();
    return picture;
}

void PictureCache::clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
}

size_t PictureCache::setByteBudget(size_t bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const size_t previous = g_maxBytes;
    g_maxBytes = bytes;
    while (!g_entries.empty() && pictureBytes(*g_entries.front().picture) > g_maxBytes) g_entries.pop_front();
    trim();
    return previous;
}

size_t PictureCache::size()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_entries.size();
}

}  // namespace inkwave
