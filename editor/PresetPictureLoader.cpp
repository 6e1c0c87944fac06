/*
 * Makes the preset pictures on worker threads and hands them to the main thread as byte copies.
 * prefer() starts the workers once and sets the range they take first; each worker claims one
 * index at a time under the mutex, runs the source outside it, and queues the result, calling wake
 * when the queue was empty. take() empties the queue; stop() bars new claims, joins the workers
 * and drops queued results, and the destructor calls it.
 */
#include "editor/PresetPictureLoader.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <wx/image.h>

#include "engine/FilterWorkerPool.h"

namespace inkwave {

namespace {

// The picture's bytes, copied out of the image made on this thread.
PresetPictureLoader::Picture bytesOf(size_t index, bool ok, const wxImage& image)
{
    PresetPictureLoader::Picture picture;
    picture.index = index;
    if (!ok || !image.IsOk()) return picture;
    picture.ok = true;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    // Example: a 100 x 75 picture has 7500 pixels, so 22500 RGB bytes and, with alpha, 7500 alpha
    // bytes.
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    picture.rgb.assign(image.GetData(), image.GetData() + pixels * 3);
    if (image.HasAlpha()) picture.alpha.assign(image.GetAlpha(), image.GetAlpha() + pixels);
    return picture;
}

}  // namespace

int PresetPictureLoader::defaultThreads() { return std::max(1, std::min(4, FilterWorkerPool::usableCpuCount())); }

PresetPictureLoader::PresetPictureLoader(std::vector<std::string> files, int width, int height, Source source,
                                         std::function<void()> wake, int threads)
    : m_files(std::move(files)), m_width(width), m_height(height), m_source(std::move(source)),
      m_wake(std::move(wake)),
      m_threadCount(std::min(m_files.size(), static_cast<size_t>(threads > 0 ? threads : defaultThreads()))),
      m_taken(m_files.size(), 0)
{
}

PresetPictureLoader::~PresetPictureLoader() { stop(); }

void PresetPictureLoader::prefer(size_t first, size_t last)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) return;
        m_preferFirst = std::min(first, m_files.size());
        // Example with 10 files: prefer(8, 20) wants [8, 10), and prefer(5, 3) wants nothing,
        // leaving the rest in file order.
        m_preferLast = std::min(std::max(last, m_preferFirst), m_files.size());
        start = !m_started;
        m_started = true;
    }
    // Threads are started outside the lock, since each worker takes the mutex at once.
    if (start) {
        for (size_t i = 0; i < m_threadCount; ++i) {
            try {
                m_threads.emplace_back(&PresetPictureLoader::work, this);
            } catch (const std::exception&) {
                break;  // the threads that started do the work
            }
        }
    }
}

std::vector<PresetPictureLoader::Picture> PresetPictureLoader::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Picture> done;
    done.swap(m_done);
    return done;
}

void PresetPictureLoader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // Joined without the lock, which the workers need to see m_stop and return.
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Pictures queued before the workers saw m_stop are dropped too.
    m_done.clear();
}

bool PresetPictureLoader::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

bool PresetPictureLoader::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

size_t PresetPictureLoader::asked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked;
}

bool PresetPictureLoader::nextJob(size_t& index)
{
    // Called under m_mutex. Taken entries at the front of the wanted range are passed for good, so
    // later calls do not scan them again.
    for (; m_preferFirst < m_preferLast; ++m_preferFirst) {
        if (m_taken[m_preferFirst]) continue;
        index = m_preferFirst++;
        return true;
    }
    // Then the lowest index nobody took, whether wanted or not.
    for (; m_nextAny < m_taken.size(); ++m_nextAny) {
        if (m_taken[m_nextAny]) continue;
        index = m_nextAny++;
        return true;
    }
    return false;
}

void PresetPictureLoader::work()
{
    for (;;) {
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop || !nextJob(index)) return;
            m_taken[index] = 1;
            ++m_asked;
        }
        Picture picture;
        picture.index = index;
        try {
            wxImage image;
            // The source runs without the lock, so the workers make pictures in parallel.
            const bool ok = m_source(m_files[index], m_width, m_height, image);
            picture = bytesOf(index, ok, image);
        } catch (...) {
            picture = Picture();  // a tile without its picture, never a dead program
            picture.index = index;
        }
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A picture finished after stop() is dropped, never queued.
            if (m_stop) return;
            wake = m_done.empty();
            m_done.push_back(std::move(picture));
        }
        // One wake per batch: later pictures join the queue until take() empties it.
        if (wake && m_wake) m_wake();
    }
}

}  // namespace inkwave
