#include "engine/PictureFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <system_error>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/string.h>

#include "engine/HostView.h"
#include "engine/PictureRescale.h"
#include "engine/PngReader.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

// Reads bytes at any offset of a file; a read past the end answers false.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& file) : m_in(fs::u8path(file), std::ios::binary) {}
    bool ok() const { return static_cast<bool>(m_in); }
    bool read(std::uint64_t at, void* out, size_t n)
    {
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(at));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        return m_in.gcount() == static_cast<std::streamsize>(n);
    }
    bool u8(std::uint64_t at, unsigned& v)
    {
        unsigned char b;
        if (!read(at, &b, 1)) return false;
        v = b;
        return true;
    }
    bool u16(std::uint64_t at, bool bigEndian, unsigned& v)
    {
        unsigned char b[2];
        if (!read(at, b, 2)) return false;
        v = bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return true;
    }
    bool u32(std::uint64_t at, bool bigEndian, std::uint32_t& v)
    {
        unsigned char b[4];
        if (!read(at, b, 4)) return false;
        v = bigEndian ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
                      : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
        return true;
    }

private:
    std::ifstream m_in;
};

// Sizes are kept as 64-bit values until they are checked.
struct Size {
    long long width = -1, height = -1;
};

bool pngSize(HeaderReader& r, std::uint64_t at, Size& s)
{
    std::uint32_t w, h;
    if (!r.u32(at + 16, true, w) || !r.u32(at + 20, true, h)) return false;
    s = {w, h};
    return true;
}

bool jpegSize(HeaderReader& r, Size& s)
{
    std::uint64_t at = 2;
    for (int segments = 0; segments < 100000; ++segments) {
        unsigned b;
        if (!r.u8(at, b) || b != 0xFF) return false;
        unsigned marker = 0xFF;
        while (marker == 0xFF) {  // fill bytes
            if (!r.u8(++at, marker)) return false;
        }
        ++at;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;                    // no frame header before the data
        unsigned length;
        if (!r.u16(at, true, length) || length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            unsigned h, w;
            if (!r.u16(at + 3, true, h) || !r.u16(at + 5, true, w)) return false;
            s = {w, h};
            return true;
        }
        at += length;
    }
    return false;
}

bool gifSize(HeaderReader& r, Size& s)
{
    unsigned w, h, flags;
    if (!r.u16(6, false, w) || !r.u16(8, false, h) || !r.u8(10, flags)) return false;
    s = {w, h};
    std::uint64_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    // The first picture may reach past the screen it declares.
    for (int blocks = 0; blocks < 100000; ++blocks) {
        unsigned kind;
        if (!r.u8(at, kind)) return false;
        if (kind == 0x2C) {
            unsigned left, top, fw, fh;
            if (!r.u16(at + 1, false, left) || !r.u16(at + 3, false, top) || !r.u16(at + 5, false, fw) ||
                !r.u16(at + 7, false, fh))
                return false;
            s.width = std::max<long long>(s.width, left + fw);
            s.height = std::max<long long>(s.height, top + fh);
            return true;
        }
        if (kind != 0x21) return kind == 0x3B;  // the trailer: no picture beyond the screen
        at += 2;                                 // the extension's label
        for (unsigned n = 1; n != 0; at += n + 1)
            if (!r.u8(at, n)) return false;
    }
    return false;
}

bool bmpSize(HeaderReader& r, std::uint64_t at, Size& s)
{
    std::uint32_t header, w, h;
    if (!r.u32(at, false, header)) return false;
    if (header == 12) {
        unsigned w16, h16;
        if (!r.u16(at + 4, false, w16) || !r.u16(at + 6, false, h16)) return false;
        s = {w16, h16};
        return true;
    }
    if (!r.u32(at + 4, false, w) || !r.u32(at + 8, false, h)) return false;
    s = {std::abs(static_cast<long long>(static_cast<std::int32_t>(w))),
         std::abs(static_cast<long long>(static_cast<std::int32_t>(h)))};
    return true;
}

bool tiffSize(HeaderReader& r, bool bigEndian, Size& s)
{
    std::uint32_t ifd;
    unsigned count;
    if (!r.u32(4, bigEndian, ifd) || !r.u16(ifd, bigEndian, count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + 12ull * i;
        unsigned tag, type;
        if (!r.u16(entry, bigEndian, tag) || !r.u16(entry + 2, bigEndian, type)) return false;
        if (tag != 256 && tag != 257) continue;
        std::uint32_t value;
        if (type == 3) {
            unsigned v16;
            if (!r.u16(entry + 8, bigEndian, v16)) return false;
            value = v16;
        } else if (type == 4) {
            if (!r.u32(entry + 8, bigEndian, value)) return false;
        } else {
            return false;
        }
        (tag == 256 ? s.width : s.height) = value;
    }
    return s.width >= 0 && s.height >= 0;
}

bool pnmSize(HeaderReader& r, Size& s)
{
    char text[512] = {0};
    r.read(0, text, sizeof text - 1);
    long long values[2];
    size_t at = 2;
    for (long long& v : values) {
        for (;;) {  // blanks and comments
            while (at < sizeof text && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
                ++at;
            if (at < sizeof text && text[at] == '#') {
                while (at < sizeof text && text[at] != '\n' && text[at]) ++at;
                continue;
            }
            break;
        }
        if (at >= sizeof text || text[at] < '0' || text[at] > '9') return false;
        v = 0;
        while (at < sizeof text && text[at] >= '0' && text[at] <= '9' && v < (1LL << 40)) v = v * 10 + (text[at++] - '0');
    }
    s = {values[0], values[1]};
    return true;
}

bool icoSize(HeaderReader& r, Size& s)
{
    unsigned count;
    if (!r.u16(4, false, count) || count == 0) return false;
    s = {0, 0};
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t offset;
        if (!r.u32(6 + 16ull * i + 12, false, offset)) return false;
        unsigned char sig[8];
        if (!r.read(offset, sig, 8)) return false;
        Size one;
        const bool png = sig[0] == 0x89 && sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G';
        if (!(png ? pngSize(r, offset, one) : bmpSize(r, offset, one))) return false;
        if (!png) one.height /= 2;  // the colour and the mask planes
        s.width = std::max(s.width, one.width);
        s.height = std::max(s.height, one.height);
    }
    return true;
}

// The handler wx would load the file with: the first that recognises it, in
// the order of registration.
wxBitmapType pictureType(const std::string& file)
{
    const wxString name = wxString::FromUTF8(file.c_str());
    wxLogNull quiet;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(name)) return handler->GetType();
    }
    return wxBITMAP_TYPE_INVALID;
}

bool declaredSize(const std::string& file, Size& s)
{
    HeaderReader r(file);
    if (!r.ok()) return false;
    switch (pictureType(file)) {
    case wxBITMAP_TYPE_PNG: return pngSize(r, 0, s);
    case wxBITMAP_TYPE_JPEG: return jpegSize(r, s);
    case wxBITMAP_TYPE_GIF: return gifSize(r, s);
    case wxBITMAP_TYPE_BMP: return bmpSize(r, 14, s);
    case wxBITMAP_TYPE_TIFF: {
        unsigned char m[2];
        return r.read(0, m, 2) && tiffSize(r, m[0] == 'M', s);
    }
    case wxBITMAP_TYPE_PNM: return pnmSize(r, s);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: return icoSize(r, s);
    case wxBITMAP_TYPE_PCX: {  // the window's corners
        unsigned x0, y0, x1, y1;
        if (!r.u16(4, false, x0) || !r.u16(6, false, y0) || !r.u16(8, false, x1) || !r.u16(10, false, y1)) return false;
        s = {static_cast<long long>(x1) - x0 + 1, static_cast<long long>(y1) - y0 + 1};
        return true;
    }
    case wxBITMAP_TYPE_TGA: {
        unsigned w, h;
        if (!r.u16(12, false, w) || !r.u16(14, false, h)) return false;
        s = {w, h};
        return true;
    }
    default:  // IFF, XPM, ANI: rare enough to go without
        return false;
    }
}

void logLine(const std::string& line) { hostView().log(line); }

struct Thumbnail {
    std::string file;
    int width, height;
    fs::file_time_type modified;
    std::uintmax_t bytes;
    wxImage picture;
};

// Enough for a presets folder or two; a thumbnail is a few tens of KB.
constexpr size_t kMaxThumbnails = 512;
std::mutex g_thumbnailMutex;
std::list<Thumbnail> g_thumbnails;  // most recently used first

}  // namespace

bool readPictureSize(const std::string& file, int& width, int& height)
{
    Size s;
    if (!declaredSize(file, s) || s.width < 0 || s.height < 0 || s.width > INT32_MAX || s.height > INT32_MAX)
        return false;
    width = static_cast<int>(s.width);
    height = static_cast<int>(s.height);
    return true;
}

bool pictureFileAllowed(const std::string& file)
{
    int width = 0, height = 0;
    if (!readPictureSize(file, width, height)) {
        std::error_code ec;
        if (fs::exists(fs::u8path(file), ec)) logLine("Picture refused (its size cannot be read): " + file);
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        static_cast<long long>(width) * height > kMaxPicturePixels) {
        logLine("Picture refused (" + std::to_string(width) + "x" + std::to_string(height) +
                " is larger than the pictures read): " + file);
        return false;
    }
    return true;
}

bool loadPictureFile(const std::string& file, wxImage& picture)
{
    if (!pictureFileAllowed(file)) return false;
    // Within bounds that wx's PNG reader does not keep, to the same picture.
    if (isPngFile(file)) return readPngPicture(file, picture);
    wxLogNull quiet;  // an unreadable file is a false result, not a message box
    wxImage loaded;
    if (!loaded.LoadFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_ANY) || !loaded.IsOk()) return false;
    picture = loaded;
    return true;
}

bool pictureThumbnail(const std::string& file, int width, int height, wxImage& thumbnail)
{
    if (width <= 0 || height <= 0) return false;
    std::error_code timeError, sizeError;
    fs::file_time_type modified;
    std::uintmax_t bytes = 0;
    try {
        const fs::path path = fs::u8path(file);
        modified = fs::last_write_time(path, timeError);
        bytes = fs::file_size(path, sizeError);
    } catch (const std::exception&) {
        return false;
    }
    if (timeError || sizeError) return false;
    {
        std::lock_guard<std::mutex> lock(g_thumbnailMutex);
        for (auto it = g_thumbnails.begin(); it != g_thumbnails.end(); ++it) {
            if (it->file != file || it->width != width || it->height != height) continue;
            if (it->modified == modified && it->bytes == bytes) {
                g_thumbnails.splice(g_thumbnails.begin(), g_thumbnails, it);
                thumbnail = it->picture.Copy();
                return true;
            }
            g_thumbnails.erase(it);  // the file changed
            break;
        }
    }
    wxImage picture;
    if (!loadPictureFile(file, picture)) return false;
    if (picture.GetWidth() > width || picture.GetHeight() > height) {
        const double scale = std::min(static_cast<double>(width) / picture.GetWidth(),
                                      static_cast<double>(height) / picture.GetHeight());
        // Reduced in place: the full picture goes with this scope.
        rescalePicture(picture, std::max(1, static_cast<int>(picture.GetWidth() * scale + 0.5)),
                       std::max(1, static_cast<int>(picture.GetHeight() * scale + 0.5)));
    }
    thumbnail = picture.Copy();
    std::lock_guard<std::mutex> lock(g_thumbnailMutex);
    g_thumbnails.push_front(Thumbnail{file, width, height, modified, bytes, picture});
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
