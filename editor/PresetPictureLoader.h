// Tile pictures of the preset browser, made away from the main thread: a few
// worker threads reduce the pictures, those the browser shows first, and
// hand them back as plain bytes (a wxImage's reference count is not shared
// between threads). Workers start with the first wish for pictures; stopping
// waits only for the pictures being made at that moment.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class wxImage;

namespace inkwave {

class PresetPictureLoader
{
public:
    // Reduces a picture file (UTF-8 name) to fit width x height; false when
    // it is refused or cannot be read. Called from the workers, one call at
    // a time on each.
    using Source = std::function<bool(const std::string& file, int width, int height, wxImage& picture)>;

    struct Picture {
        size_t index = 0;
        bool ok = false;
        int width = 0, height = 0;
        std::vector<unsigned char> rgb, alpha;  // alpha empty when the picture has none
    };

    // `wake` is called from a worker when pictures wait to be taken and none
    // waited before; it must be safe to call from any thread.
    PresetPictureLoader(std::vector<std::string> files, int width, int height, Source source,
                        std::function<void()> wake, int threads = 0);
    ~PresetPictureLoader();
    PresetPictureLoader(const PresetPictureLoader&) = delete;
    PresetPictureLoader& operator=(const PresetPictureLoader&) = delete;

    // Pictures [first, last) are wanted before the others; the first call
    // starts the workers.
    void prefer(size_t first, size_t last);
    // The pictures made since the last call.
    std::vector<Picture> take();
    // Ends the work: no picture is started after this, the ones in progress
    // are finished and dropped, and the workers are joined.
    void stop();

    bool started() const;
    bool stopRequested() const;
    // Pictures handed to the source so far.
    size_t asked() const;
    size_t threadCount() const { return m_threadCount; }

    // Workers for a machine: its usable cores, at most four.
    static int defaultThreads();

private:
    void work();
    bool nextJob(size_t& index);

    const std::vector<std::string> m_files;
    const int m_width, m_height;
    const Source m_source;
    const std::function<void()> m_wake;
    const size_t m_threadCount;

    mutable std::mutex m_mutex;
    std::vector<char> m_taken;
    size_t m_preferFirst = 0, m_preferLast = 0;  // wanted range, scanned from m_preferFirst
    size_t m_nextAny = 0;                         // every index below is taken
    size_t m_asked = 0;
    bool m_started = false, m_stop = false;
    std::vector<Picture> m_done;
    std::vector<std::thread> m_threads;
};

}  // namespace inkwave
