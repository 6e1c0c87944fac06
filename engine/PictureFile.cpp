#include "engine/PictureFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <new>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/image.h>

#include "engine/HostView.h"
#include "engine/PictureReader.h"
#include "engine/PictureRescale.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

// A file's state as the host sees it at its name: what it was read from, or
// refused by the decoder for.
using State = std::pair<std::string, PictureFileIdentity>;

State stateOf(const std::string& file)
{
    State state(file, PictureFileIdentity());
    pictureFileIdentity(file, state.second);  // all 0 when there is none
    return state;
}

// Entries forgotten all at once beyond a bound.
template <typename Entry>
class BoundedSet {
public:
    bool add(const Entry& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.size() >= kMaxKept) m_entries.clear();
        return m_entries.insert(e).second;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    bool has(const Entry& e) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.count(e) != 0;
    }

private:
    static constexpr size_t kMaxKept = 1024;
    mutable std::mutex m_mutex;
    std::set<Entry> m_entries;
};

// Files whose content the decoder refused, or that crashed the reader, are
// not read again while they are the same file (device, inode, size,
// modification and change time: as the reader opened it, or for a crash,
// which leaves no answer, as the host saw it at the name before and after
// the reading): a render asks for its pictures many times, and each attempt
// would cost a reader's work (and a crash) again. Any change, even a chmod
// or a copy with its times kept, reads it again. A reading that went wrong
// otherwise (the file could not be opened or read, a reader ended from
// outside or out of time) is not remembered: the next render tries again.
BoundedSet<PictureFileIdentity> g_undecodable;
// What a picture's reading said (a refusal, a failure, a warning) is logged
// once for each state of its file and each thing said, not at every render.
BoundedSet<std::tuple<std::string, PictureFileIdentity, std::string>> g_logged;

bool firstSaid(const State& state, const std::string& said)
{
    return g_logged.add(std::make_tuple(state.first, state.second, said));
}

void logLine(const std::string& line) { hostView().log(line); }

// A picture's rows into a wxImage: RGB, and an alpha plane for a picture
// that has one.
class WxImageRows : public PictureRows {
public:
    explicit WxImageRows(wxImage& picture) : m_picture(picture) {}
    bool start(int width, int height, int channels) override
    {
        const size_t pixels = static_cast<size_t>(width) * height;
        unsigned char* rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
        unsigned char* alpha = channels == 4 ? static_cast<unsigned char*>(std::malloc(pixels)) : nullptr;
        std::vector<unsigned char> row;
        if (rgb && (channels != 4 || alpha)) {
            try {
                row.resize(static_cast<size_t>(width) * channels);
            } catch (const std::bad_alloc&) {
            }
        }
        if (!rgb || (channels == 4 && !alpha) || row.empty()) {
            std::free(rgb);
            std::free(alpha);
            return false;
        }
        m_picture = wxImage(width, height, rgb, false);  // adopts the bytes
        if (alpha) m_picture.SetAlpha(alpha, false);
        m_width = width;
        m_channels = channels;
        m_row.swap(row);
        return true;
    }
    unsigned char* row(int) override { return m_row.data(); }
    void rowDone(int y) override
    {
        unsigned char* rgb = m_picture.GetData() + static_cast<size_t>(y) * m_width * 3;
        unsigned char* alpha = m_channels == 4 ? m_picture.GetAlpha() + static_cast<size_t>(y) * m_width : nullptr;
        const unsigned char* in = m_row.data();
        for (int x = 0; x < m_width; ++x, in += m_channels, rgb += 3) {
            if (m_channels == 1) {
                rgb[0] = rgb[1] = rgb[2] = in[0];
                continue;
            }
            rgb[0] = in[0];
            rgb[1] = in[1];
            rgb[2] = in[2];
            if (alpha) *alpha++ = in[3];
        }
    }

private:
    wxImage& m_picture;
    int m_width = 0, m_channels = 0;
    std::vector<unsigned char> m_row;
};

struct Thumbnail {
    std::string file;
    int width, height;
    PictureFileIdentity read;  // the file the picture was made from
    wxImage picture;
};

// Enough for a presets folder or two; a thumbnail is a few tens of KB.
constexpr size_t kMaxThumbnails = 512;
std::mutex g_thumbnailMutex;
std::list<Thumbnail> g_thumbnails;  // most recently used first

}  // namespace

bool readPictureFile(const std::string& file, PictureRows& rows, int fitWidth, int fitHeight, PictureFit fit)
{
    const State before = stateOf(file);
    if (before.second != PictureFileIdentity() && g_undecodable.has(before.second)) return false;
    std::string reason;
    rows.file = PictureFileIdentity();
    const PictureRead read = readPictureApart(file, rows, reason, fitWidth, fitHeight, fit);
    if (read == PictureRead::Picture) {
        if (!rows.warning.empty() && firstSaid(State(file, rows.file), "warning: " + rows.warning))
            logLine("Picture read with warnings (" + rows.warning + "): " + file);
        return true;
    }
    // A file that is not there is the caller's to report, as it was before
    // pictures were read apart.
    std::error_code ec;
    try {
        if (!fs::exists(fs::u8path(file), ec)) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (read == PictureRead::Refused && rows.file != PictureFileIdentity()) {
        g_undecodable.add(rows.file);
        if (firstSaid(State(file, rows.file), "refused: " + reason))
            logLine("Picture refused (" + reason + "): " + file);
        return false;
    }
    const State after = stateOf(file);
    // The crash is the file's when the file at the name was the same before
    // and after: one replaced meanwhile may not be the one that crashed it.
    if (read == PictureRead::Crashed && before.second != PictureFileIdentity() && after == before) {
        g_undecodable.add(before.second);
        if (firstSaid(before, "crashed: " + reason))
            logLine("Picture not read (" + reason + "), read again once the file changes: " + file);
    } else if (firstSaid(after, "not read: " + reason)) {
        logLine("Picture not read (" + reason + "), tried again next time: " + file);
    }
    return false;
}

bool loadPictureFile(const std::string& file, wxImage& picture, int fitWidth, int fitHeight)
{
    wxImage read;
    WxImageRows rows(read);
    if (!readPictureFile(file, rows, fitWidth, fitHeight)) return false;
    picture = read;
    return true;
}

void forgetPictureRefusals()
{
    g_logged.clear();
    g_undecodable.clear();
}

bool pictureThumbnail(const std::string& file, int width, int height, wxImage& thumbnail)
{
    PictureFileIdentity now;
    if (width <= 0 || height <= 0 || !pictureFileIdentity(file, now)) return false;
    {
        std::lock_guard<std::mutex> lock(g_thumbnailMutex);
        for (auto it = g_thumbnails.begin(); it != g_thumbnails.end(); ++it) {
            if (it->file != file || it->width != width || it->height != height) continue;
            if (it->read == now) {
                g_thumbnails.splice(g_thumbnails.begin(), g_thumbnails, it);
                thumbnail = it->picture.Copy();
                return true;
            }
            g_thumbnails.erase(it);  // another file at the name, or this one changed
            break;
        }
    }
    // Read at the tile's size: the reader reduces the picture (a JPEG
    // decodes at a fraction of its size) before it is sent.
    wxImage picture;
    WxImageRows rows(picture);
    if (!readPictureFile(file, rows, width, height)) return false;
    if (picture.GetWidth() > width || picture.GetHeight() > height) {
        const double scale = std::min(static_cast<double>(width) / picture.GetWidth(),
                                      static_cast<double>(height) / picture.GetHeight());
        // Reduced in place: the full picture goes with this scope.
        rescalePicture(picture, std::max(1, static_cast<int>(picture.GetWidth() * scale + 0.5)),
                       std::max(1, static_cast<int>(picture.GetHeight() * scale + 0.5)));
    }
    // The kept one shares nothing with the caller's: wx counts its
    // references without atomics, and callers run on several threads.
    const wxImage kept = picture.Copy();
    thumbnail = picture;
    std::lock_guard<std::mutex> lock(g_thumbnailMutex);
    g_thumbnails.push_front(Thumbnail{file, width, height, rows.file, kept});
    if (g_thumbnails.size() > kMaxThumbnails) g_thumbnails.pop_back();
    return true;
}

size_t pictureThumbnailCount()
{
    std::lock_guard<std::mutex> lock(g_thumbnailMutex);
    return g_thumbnails.size();
}

void clearPictureThumbnails()
{
    std::lock_guard<std::mutex> lock(g_thumbnailMutex);
    g_thumbnails.clear();
}

}  // namespace inkwave
