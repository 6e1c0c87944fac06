#include "engine/ImageBufferPool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/Filter.h"
#include "engine/FilterFunctorCopyRows.h"

namespace inkwave {

// A live 4K run holds about six buffers at once (captures, the depth planes,
// a mask, working copies): keep eight at most and no more than 256 MB, eight
// 4K RGBA pictures. A 16000 x 12000 batch picture (576 MB as RGB) never stays.
const size_t ImageBufferPool::kDefaultMaxBuffers = 8;
const size_t ImageBufferPool::kDefaultMaxBytes = size_t(256) << 20;

namespace {

struct Entry {
    std::shared_ptr<Image> image;
    int channels;
    size_t bytes;
    std::uint64_t lastUse;
};

struct Pool {
    std::mutex mutex;
    std::vector<Entry> entries;
    int width = 0, height = 0;  // the picture size the entries are for
    std::uint64_t clock = 0;
    size_t maxBuffers = ImageBufferPool::kDefaultMaxBuffers;
    size_t maxBytes = ImageBufferPool::kDefaultMaxBytes;
    ImageBufferPool::Counters counters;
};

Pool& pool()
{
    static Pool p;
    return p;
}

// Nobody but the pool refers to the entry, so it can be written again. The
// fence orders the last holder's reads and writes before ours.
bool isFree(const Entry& e)
{
    if (e.image.use_count() != 1) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

size_t keptBytes(const Pool& p)
{
    size_t total = 0;
    for (const Entry& e : p.entries) total += e.bytes;
    return total;
}

// Drops free entries, the least recently used first, until `buffers` more
// buffers of `bytes` in all fit beside the rest; false when what is held
// leaves no room.
bool trim(Pool& p, size_t buffers, size_t bytes)
{
    for (;;) {
        if (p.entries.size() + buffers <= p.maxBuffers && keptBytes(p) + bytes <= p.maxBytes) return true;
        size_t oldest = p.entries.size();
        for (size_t i = 0; i < p.entries.size(); ++i)
            if (isFree(p.entries[i]) && (oldest == p.entries.size() || p.entries[i].lastUse < p.entries[oldest].lastUse))
                oldest = i;
        if (oldest == p.entries.size()) return false;
        p.entries.erase(p.entries.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}

bool fits(const Image& image, int width, int height, int channels)
{
    return image.isOk() && image.m_iWidth == width && image.m_iHeight == height && image.m_iChannels == channels;
}

}  // namespace

std::shared_ptr<Image> ImageBufferPool::acquire(int width, int height, int channels)
{
    if (width <= 0 || height <= 0 || channels <= 0) return std::make_shared<Image>(width, height, channels);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (width != p.width || height != p.height) {
        p.entries.clear();  // held ones now belong to their holders alone
        p.width = width;
        p.height = height;
    }
    trim(p, 0, 0);  // buffers held past a lowered bound may have come back
    for (auto it = p.entries.begin(); it != p.entries.end();) {
        if (!isFree(*it)) {
            ++it;
            continue;
        }
        // A holder may have resized or cleared the image it was lent.
        if (!fits(*it->image, width, height, it->channels)) {
            it = p.entries.erase(it);
            continue;
        }
        if (it->channels == channels) {
            it->lastUse = ++p.clock;
            ++p.counters.reuses;
            return it->image;
        }
        ++it;
    }
    auto image = std::make_shared<Image>(width, height, channels);
    ++p.counters.allocations;
    if (bytes <= p.maxBytes && trim(p, 1, bytes)) p.entries.push_back(Entry{image, channels, bytes, ++p.clock});
    return image;
}

std::shared_ptr<Image> ImageBufferPool::copy(const Image& source)
{
    if (!source.isOk()) return std::make_shared<Image>(source);
    std::shared_ptr<Image> target = acquire(source.m_iWidth, source.m_iHeight, source.m_iChannels);
    Filter<FilterFunctorCopyRows> rows(source.m_iWidth, source.m_iHeight,
                                       FilterFunctorCopyRows(source.m_pData, target->m_pData, source.m_iChannels));
    rows.doWork();
    return target;
}

void ImageBufferPool::release()
{
    Pool& p = pool();
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        dropped.swap(p.entries);
        p.width = p.height = 0;
    }
}

ImageBufferPool::Counters ImageBufferPool::counters()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    Counters c = p.counters;
    c.keptBuffers = p.entries.size();
    c.keptBytes = keptBytes(p);
    c.width = p.width;
    c.height = p.height;
    return c;
}

void ImageBufferPool::setBounds(size_t maxBuffers, size_t maxBytes)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.maxBuffers = maxBuffers;
    p.maxBytes = maxBytes;
    trim(p, 0, 0);  // held buffers beyond the bounds go once they come back
}

}  // namespace inkwave
