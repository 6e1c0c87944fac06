#include "engine/PictureCache.h"

#include <chrono>
#include <exception>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "engine/PictureFile.h"
#include "engine/PictureReader.h"

namespace inkwave {

namespace {

// A few pictures at most and no more than a handful of 4K pictures' bytes:
// enough for every texture and mask of a stack at one or two sizes.
constexpr size_t kMaxEntries = 8;
constexpr size_t kDefaultMaxBytes = size_t(256) << 20;

// A picture and the very file it was read from (device, inode, size,
// modification and change time, as the reader opened it): served only
// while that file is at the name. Another picture moved over the name with
// the same size and times (cp -p, rsync -a, unzip, touch -r) is another file.
struct Entry {
    std::string file;
    int width, height;
    bool crop;
    PictureFileIdentity read;
    std::shared_ptr<const Image> picture;
};

// What the reader handed over (null when the file cannot be read), and the
// file it read.
struct Read {
    std::shared_ptr<Image> picture;
    PictureFileIdentity file;
};

// A file being read ahead, decoded whole or for loads of one size: `at` is
// the file at the name when the reading started.
struct Pending {
    PictureFileIdentity at;
    int width, height;  // -1 x -1: whole
    bool crop;
    std::shared_future<Read> whole;
};
// Files read ahead at once, at most: a stack rarely has more pictures.
constexpr size_t kMaxPending = 8;

std::mutex g_mutex;
std::list<Entry> g_entries;  // most recently used first
size_t g_maxBytes = kDefaultMaxBytes;
// Dropping the last copy of a reading that has not finished waits for it,
// so entries are dropped outside the lock.
std::map<std::string, Pending> g_pending;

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

// What the reader hands over for a load of width x height: that size, cut
// and scaled, or the whole picture where that is no larger (-1 x -1: whole).
Read decodeFor(const std::string& file, int width, int height, bool crop)
{
    Read read;
    read.picture = Image::decodeFile(wxString::FromUTF8(file.c_str()), width, height, crop, &read.file);
    return read;
}

// The load's picture from what the reader handed over: the rows came
// straight into it when they are the load's size, else it is scaled here.
std::shared_ptr<const Image> pictureFrom(const std::shared_ptr<Image>& read, int width, int height, bool crop)
{
    if (!read) return nullptr;
    if ((width == -1 || height == -1 || (read->m_iWidth == width && read->m_iHeight == height)) && read->isOk())
        return read;
    auto picture = std::make_shared<const Image>(*read, width, height, crop);
    if (!picture->isOk()) return nullptr;
    return picture;
}

}  // namespace

std::shared_ptr<const Image> PictureCache::load(const std::string& file, int width, int height, bool crop)
{
    // The file at the name now, taken before reading: a kept picture serves
    // only when it was read from this very file.
    PictureFileIdentity now;
    if (!pictureFileIdentity(file, now))
        return pictureFrom(decodeFor(file, width, height, crop).picture, width, height, crop);

    std::shared_future<Read> ahead, unfit;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
        if (it->file != file || it->width != width || it->height != height || it->crop != crop) continue;
        if (it->read == now) {
            g_entries.splice(g_entries.begin(), g_entries, it);
            return g_entries.front().picture;
        }
        g_entries.erase(it);  // another file at the name
        break;
    }
    const auto pending = g_pending.find(file);
    if (pending != g_pending.end()) {
        // Read ahead for another size, it may have been reduced otherwise
        // than this load's reading gives: taken, and left (after the lock).
        const Pending& p = pending->second;
        const bool sized = width > 0 && height > 0;
        const bool sameFit =
            sized ? p.width == width && p.height == height && p.crop == crop : p.width == -1 && p.height == -1;
        if (p.at == now) (sameFit ? ahead : unfit) = p.whole;
        // Read once for this load; `ahead` keeps it until then, so dropping
        // the entry never waits here.
        if (ahead.valid() || unfit.valid() ||
            pending->second.whole.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            g_pending.erase(pending);
    }
    // What was read ahead serves only when it is the file at the name now:
    // one replaced while it was read ahead is read again.
    Read read = ahead.valid() ? ahead.get() : Read();
    if (!read.picture || read.file != now) read = decodeFor(file, width, height, crop);
    std::shared_ptr<const Image> picture = pictureFrom(read.picture, width, height, crop);
    if (!picture || !picture->isOk()) return nullptr;
    // A picture over the whole budget (a poster-size render's) is served but
    // not kept: it would hold its memory until another picture came along,
    // and keeping it would push out every picture the preview reuses.
    if (pictureBytes(*picture) > g_maxBytes || read.file == PictureFileIdentity()) return picture;
    g_entries.push_front(Entry{file, width, height, crop, read.file, picture});
    trim();
    return picture;
}

void PictureCache::prefetch(const std::string& file, int width, int height, bool crop)
{
    PictureFileIdentity now;
    if (!pictureFileIdentity(file, now)) return;
    if (width <= 0 || height <= 0) {
        width = height = -1;
        crop = false;
    }
    startPictureReaderAhead();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Entry& e : g_entries)
            if (e.file == file && e.read == now) return;
        const auto pending = g_pending.find(file);
        if (pending != g_pending.end() && pending->second.at == now && pending->second.width == width &&
            pending->second.height == height && pending->second.crop == crop)
            return;
    }
    std::shared_future<Read> whole;
    try {
        whole = std::async(std::launch::async, [file, width, height, crop] { return decodeFor(file, width, height, crop); })
                    .share();
    } catch (const std::exception&) {
        return;  // no thread to spare: the load reads the file itself
    }
    std::vector<Pending> dropped;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Pending& pending = g_pending[file];
        dropped.push_back(std::move(pending));
        pending = Pending{now, width, height, crop, whole};
        for (auto it = g_pending.begin(); it != g_pending.end() && g_pending.size() > kMaxPending;) {
            if (it->first == file) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(it->second));
            it = g_pending.erase(it);
        }
    }
}

void PictureCache::clear()
{
    std::map<std::string, Pending> dropped;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
    dropped.swap(g_pending);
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

size_t PictureCache::pendingCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pending.size();
}

void PictureCache::waitForReadAheads()
{
    std::vector<std::shared_future<Read>> readings;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const auto& p : g_pending) readings.push_back(p.second.whole);
    }
    for (const auto& r : readings) r.wait();
}

}  // namespace inkwave
