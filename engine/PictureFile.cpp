#include "engine/PictureFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/string.h>
#include <wx/xpmdecod.h>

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

// The first picture's own size, which is what wx decodes (the screen the
// file declares is no picture), and where that picture's data ends: only
// the first picture is handed to the decoder.
bool gifSize(HeaderReader& r, std::uint64_t fileBytes, Size& s, std::uint64_t& firstEnd)
{
    unsigned flags;
    if (!r.u8(10, flags)) return false;
    std::uint64_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    // Each step moves forward by at least one byte of the file.
    for (;;) {
        unsigned kind;
        if (!r.u8(at, kind)) return false;
        if (kind == 0x2C) {
            unsigned fw, fh, local;
            if (!r.u16(at + 5, false, fw) || !r.u16(at + 7, false, fh) || !r.u8(at + 9, local)) return false;
            s = {fw, fh};
            at += 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0) + 1;  // the LZW code size
            break;
        }
        if (kind != 0x21) return false;  // the trailer or no GIF block: no picture
        at += 2;                         // the extension's label
        for (unsigned n = 1; n != 0; at += n + 1)
            if (!r.u8(at, n)) return false;
    }
    // The picture's data blocks; wx decodes a picture cut short as far as
    // its data goes.
    for (unsigned n = 1; n != 0 && at < fileBytes; at += n + 1)
        if (!r.u8(at, n)) return false;
    firstEnd = std::min(at, fileBytes);
    return true;
}

// As wx 3.2's bitmap reader reads every header, the old 12-byte one too:
// two 32-bit fields after the header's size (a core header's 16-bit sizes
// read that way make a width it refuses).
bool bmpSize(HeaderReader& r, std::uint64_t at, Size& s)
{
    std::uint32_t w, h;
    if (!r.u32(at + 4, false, w) || !r.u32(at + 8, false, h)) return false;
    s = {std::abs(static_cast<long long>(static_cast<std::int32_t>(w))),
         std::abs(static_cast<long long>(static_cast<std::int32_t>(h)))};
    return true;
}

// By libtiff's reading of the first directory: the width and the height
// each given once, as one SHORT or LONG. A tag given twice (libtiff keeps
// the first) or in another form is refused rather than guessed.
bool tiffSize(HeaderReader& r, bool bigEndian, Size& s)
{
    std::uint32_t ifd;
    unsigned count;
    if (!r.u32(4, bigEndian, ifd) || !r.u16(ifd, bigEndian, count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + 12ull * i;
        unsigned tag, type;
        std::uint32_t values;
        if (!r.u16(entry, bigEndian, tag) || !r.u16(entry + 2, bigEndian, type) || !r.u32(entry + 4, bigEndian, values))
            return false;
        if (tag != 256 && tag != 257) continue;
        long long& side = tag == 256 ? s.width : s.height;
        if (side >= 0 || values != 1) return false;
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
        side = value;
    }
    return s.width >= 0 && s.height >= 0;
}

// The head of a PNM file, as far as a header may reach.
constexpr size_t kMaxPnmHeader = 64 << 10;
// wx's PNM reader skips comment lines recursively, one stack frame a line,
// even to recognise a file.
constexpr int kMaxPnmCommentLines = 64;

// Reads a PNM header as wx's PNM reader does: comment lines only where it
// skips them, the rest of the magic number's line skipped, words split at
// spaces, tabs and line ends. Only words of ASCII digits are taken; what its
// text reader might read otherwise is refused, and so is a maximum of 0
// (which it divides by).
class PnmHeader {
public:
    PnmHeader(HeaderReader& r, std::uint64_t fileBytes)
        : m_whole(fileBytes <= kMaxPnmHeader), m_bytes(static_cast<size_t>(std::min<std::uint64_t>(fileBytes, kMaxPnmHeader)), '\0')
    {
        if (!m_bytes.empty() && !r.read(0, &m_bytes[0], m_bytes.size())) m_bytes.clear();
    }

    bool size(Size& s)
    {
        char c, kind;
        if (!skipComments() || !next(c) || c != 'P' || !next(kind)) return false;
        if (kind != '2' && kind != '3' && kind != '5' && kind != '6') return false;
        long long width, height, maxValue;
        if (!skipLine() || !skipComments() || !word(width) || !word(height) || !skipComments() || !word(maxValue))
            return false;
        if (maxValue < 1 || maxValue > 65535) return false;
        s = {width, height};
        return true;
    }

    // False when the file starts with more comment lines than that reader
    // takes.
    bool commentsBounded() { return skipComments(); }

private:
    bool atEnd() const { return m_at == m_bytes.size(); }
    // The next byte as the text reader gets it: false at the end of the
    // bytes read, for a NUL (its end) and for what it would decode as more
    // than one byte.
    bool next(char& c)
    {
        if (atEnd()) return false;
        c = m_bytes[m_at++];
        return c != 0 && static_cast<unsigned char>(c) < 0x80;
    }
    bool skipLine()
    {
        for (char c;;) {
            if (atEnd()) return m_whole;
            if (!next(c)) return false;
            if (c == '\n') return true;
            if (c == '\r') {
                if (!atEnd() && m_bytes[m_at] == '\n') ++m_at;
                return true;
            }
        }
    }
    bool skipComments()
    {
        for (int lines = 0;; ++lines) {
            if (atEnd()) return m_whole;
            if (m_bytes[m_at] != '#') return true;
            if (lines == kMaxPnmCommentLines || !skipLine()) return false;
        }
    }
    static bool separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool word(long long& v)
    {
        char c;
        do {
            if (!next(c)) return false;
        } while (separator(c));
        if (c == '+' && !next(c)) return false;
        for (v = 0;;) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
            if (v > INT32_MAX) return false;
            if (atEnd()) return m_whole;  // the word ends with the file
            if (!next(c)) return false;
            if (separator(c)) return true;
        }
    }

    bool m_whole;  // the file ends where m_bytes end
    std::string m_bytes;
    size_t m_at = 0;
};

// The entry wx's icon reader decodes (the last of those at least as wide
// and with at least as many bits a pixel as every one before) and the size
// of the picture there: a PNG, or a bitmap holding the colour and the mask
// planes.
bool icoSize(HeaderReader& r, Size& s)
{
    unsigned count;
    if (!r.u16(4, false, count) || count == 0) return false;
    unsigned widest = 0, mostBits = 0;
    std::uint64_t chosen = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned width, bits;
        if (!r.u8(6 + 16ull * i, width) || !r.u16(6 + 16ull * i + 6, false, bits)) return false;
        if (width >= widest && bits >= mostBits) {
            chosen = i;
            widest = width;
            mostBits = bits;
        }
    }
    std::uint32_t offset;
    if (!r.u32(6 + 16 * chosen + 12, false, offset)) return false;
    unsigned char sig[8];
    if (!r.read(offset, sig, 8)) return false;
    if (sig[0] == 0x89 && sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G') return pngSize(r, offset, s);
    if (!bmpSize(r, offset, s)) return false;
    s.height /= 2;
    return true;
}

// By wx's TGA reader, which takes the origin off the size. The 3.2 series
// also writes through a palette or an alpha plane it has not made for some
// combinations of the header's fields, and writes a palette that does not
// start at 0 past its end: only the forms it reads soundly are taken (a
// palette exactly for indexed pictures, starting at 0; alpha where it is
// written).
bool tgaSize(HeaderReader& r, Size& s)
{
    unsigned char h[18];
    if (!r.read(0, h, sizeof h)) return false;
    const unsigned mapped = h[1], kind = h[2], paletteBits = h[7], bits = h[16];
    const unsigned paletteStart = h[3] | h[4] << 8, paletteLength = h[5] | h[6] << 8;
    const bool indexed = kind == 1 || kind == 9;
    if (mapped != (indexed ? 1u : 0u)) return false;
    if (indexed) {
        const bool paletteAlpha = paletteBits == 16 || paletteBits == 32;
        if (paletteStart != 0 || paletteLength == 0 || !(paletteAlpha || paletteBits == 15 || paletteBits == 24))
            return false;
        if (bits != 8 && !(bits == 16 && paletteAlpha)) return false;
    } else if (kind == 2 || kind == 10) {
        if (bits != 16 && bits != 24 && bits != 32) return false;
    } else if (kind == 3 || kind == 11) {
        if (bits != 8 && bits != 16) return false;
    } else {
        return false;
    }
    s = {static_cast<long long>(h[12] | h[13] << 8) - (h[8] | h[9] << 8),
         static_cast<long long>(h[14] | h[15] << 8) - (h[10] | h[11] << 8)};
    return true;
}

// wx's XPM reader takes the whole file into memory, cuts comments out of it
// (moving the rest of the file for each one) and then the text between
// strings (with overlapping copies): the strings are found here instead, by
// its rules, and handed to its decoder as the lines it would have made.
constexpr std::uint64_t kMaxXpmBytes = 128 << 20;
constexpr int kMaxXpmCharsPerPixel = 16;

// The file's text, and in it its strings (each ended with a NUL), followed
// by a null. Only files the reader takes without doubt: no NUL, quote
// character or backslash (which its versions treat differently), every
// comment and string closed, no line end inside a string, no string or
// comment right after a comment (the reader skips the byte there).
bool xpmLines(HeaderReader& r, std::uint64_t fileBytes, std::string& text, std::vector<const char*>& lines)
{
    if (fileBytes > kMaxXpmBytes) return false;
    text.assign(static_cast<size_t>(fileBytes), '\0');
    if (!text.empty() && !r.read(0, &text[0], text.size())) return false;
    if (text.find_first_of(std::string("\0'\\", 3)) != std::string::npos) return false;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos) return false;
            for (size_t i = at + 1; i < end; ++i)
                if (text[i] == '\n' || text[i] == '\r') return false;
            text[end] = '\0';
            lines.push_back(&text[at + 1]);
            at = end;
        } else if (text.compare(at, 2, "/*") == 0) {
            const size_t end = text.find("*/", at + 2);
            if (end == std::string::npos) return false;
            at = end + 2;
            if (at < text.size() && (text[at] == '"' || text[at] == '/')) return false;
        }
    }
    lines.push_back(nullptr);
    return true;
}

// The values line (the first string): width, height, colours and
// characters a pixel, read strictly as "%u %u %u %u", with lines enough for
// the colours and rows declared.
bool xpmSize(HeaderReader& r, std::uint64_t fileBytes, Size& s)
{
    std::string text;
    std::vector<const char*> lines;
    if (!xpmLines(r, fileBytes, text, lines) || lines.size() < 2) return false;
    const char* at = lines[0];
    long long v[4];
    for (long long& n : v) {
        while (*at == ' ' || *at == '\t') ++at;
        if (*at < '0' || *at > '9') return false;
        for (n = 0; *at >= '0' && *at <= '9'; ++at)
            if ((n = n * 10 + (*at - '0')) > INT32_MAX) return false;
    }
    const long long strings = static_cast<long long>(lines.size()) - 1;
    if (v[2] < 1 || v[3] < 1 || v[3] > kMaxXpmCharsPerPixel || 1 + v[2] + v[1] > strings) return false;
    s = {v[0], v[1]};
    return true;
}

// The handler wx would load the file with: the first that recognises it, in
// the order of registration.
wxBitmapType pictureType(const std::string& file, HeaderReader& r, std::uint64_t fileBytes)
{
    // wx's PNM handler skips leading comment lines one stack frame a line
    // when it is only asked whether it reads the file.
    unsigned first;
    if (r.u8(0, first) && first == '#' && !PnmHeader(r, fileBytes).commentsBounded()) return wxBITMAP_TYPE_INVALID;
    const wxString name = wxString::FromUTF8(file.c_str());
    wxLogNull quiet;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(name)) return handler->GetType();
    }
    return wxBITMAP_TYPE_INVALID;
}

// What the check reads of a file, and what its decoding goes by.
struct Header {
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    Size size;
    std::uint64_t firstPictureEnd = 0;  // GIF: the file up to there holds the first picture
};

bool readHeader(const std::string& file, Header& header)
{
    HeaderReader r(file);
    std::error_code ec;
    const std::uintmax_t fileBytes = r.ok() ? fs::file_size(fs::u8path(file), ec) : 0;
    if (!r.ok() || ec) return false;
    header.type = pictureType(file, r, fileBytes);
    Size& s = header.size;
    switch (header.type) {
    case wxBITMAP_TYPE_PNG: return pngSize(r, 0, s);
    case wxBITMAP_TYPE_JPEG: return jpegSize(r, s);
    case wxBITMAP_TYPE_GIF: return gifSize(r, fileBytes, s, header.firstPictureEnd);
    case wxBITMAP_TYPE_BMP: return bmpSize(r, 14, s);
    case wxBITMAP_TYPE_TIFF: {
        unsigned char m[2];
        return r.read(0, m, 2) && tiffSize(r, m[0] == 'M', s);
    }
    case wxBITMAP_TYPE_PNM: return PnmHeader(r, fileBytes).size(s);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: return icoSize(r, s);
    case wxBITMAP_TYPE_PCX: {  // the window's corners
        unsigned x0, y0, x1, y1;
        if (!r.u16(4, false, x0) || !r.u16(6, false, y0) || !r.u16(8, false, x1) || !r.u16(10, false, y1)) return false;
        s = {static_cast<long long>(x1) - x0 + 1, static_cast<long long>(y1) - y0 + 1};
        return true;
    }
    case wxBITMAP_TYPE_TGA: return tgaSize(r, s);
    case wxBITMAP_TYPE_XPM: return xpmSize(r, fileBytes, s);
    default:  // IFF and ANI (every frame of an animation is decoded): refused
        return false;
    }
}

bool sizeReadable(const Size& s)
{
    return s.width >= 0 && s.height >= 0 && s.width <= INT32_MAX && s.height <= INT32_MAX;
}

bool withinBound(const Size& s)
{
    return s.width > 0 && s.height > 0 && s.width <= kMaxPictureSide && s.height <= kMaxPictureSide &&
           s.width * s.height <= kMaxPicturePixels;
}

using Version = std::tuple<std::string, fs::file_time_type::rep, std::uintmax_t>;

bool versionOf(const std::string& file, Version& version)
{
    fs::file_time_type modified;
    std::uintmax_t bytes = 0;
    if (!fileVersion(file, modified, bytes)) return false;
    version = Version(file, modified.time_since_epoch().count(), bytes);
    return true;
}

// Versions of files, forgotten all at once beyond a bound.
class VersionSet {
public:
    bool add(const Version& v)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_versions.size() >= kMaxKept) m_versions.clear();
        return m_versions.insert(v).second;
    }
    bool has(const Version& v) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_versions.count(v) != 0;
    }

private:
    static constexpr size_t kMaxKept = 1024;
    mutable std::mutex m_mutex;
    std::set<Version> m_versions;
};

// A refused picture is logged once for each version of the file (path,
// modification time, byte size): a render asks for it several times.
VersionSet g_refusalsLogged;
// Versions the decoder failed on are not decoded again: wx 3.2's GIF reader
// keeps the frame it was decoding when that frame's data is bad, so each
// attempt would lose up to a picture's memory.
VersionSet g_undecodable;

bool firstRefusal(const std::string& file)
{
    Version version;
    return !versionOf(file, version) || g_refusalsLogged.add(version);
}

// Decodes with exactly the handler the header was read for, never another
// (wx's "any" tries the next handler that recognises the bytes when the
// first fails, and some of those crash on what they were never meant to
// read), and keeps the picture only at the size the header declared.
bool decodeWithHeader(const std::string& file, const Header& header, wxImage& picture)
{
    Version version;
    const bool versioned = versionOf(file, version);
    if (versioned && g_undecodable.has(version)) return false;
    wxLogNull quiet;  // an unreadable file is a false result, not a message box
    wxImage decoded;
    const wxString name = wxString::FromUTF8(file.c_str());
    bool ok = false;
    switch (header.type) {
    case wxBITMAP_TYPE_INVALID: return false;
    case wxBITMAP_TYPE_PNG:
        // libpng within bounds that wx's PNG reader does not keep (chunks
        // claiming gigabytes), to the same picture.
        ok = readPngPicture(file, decoded);
        break;
    case wxBITMAP_TYPE_GIF: {
        // Only the first picture, and the trailer: wx decodes every frame
        // of an animation, each up to the bound.
        std::vector<char> first(static_cast<size_t>(header.firstPictureEnd) + 1, ';');
        HeaderReader r(file);
        if (!r.read(0, first.data(), first.size() - 1)) return false;
        wxMemoryInputStream stream(first.data(), first.size());
        ok = decoded.LoadFile(stream, wxBITMAP_TYPE_GIF);
        break;
    }
    case wxBITMAP_TYPE_XPM: {
        HeaderReader r(file);
        std::string text;
        std::vector<const char*> lines;
        std::error_code ec;
        const std::uintmax_t fileBytes = fs::file_size(fs::u8path(file), ec);
        if (ec || !xpmLines(r, fileBytes, text, lines)) break;
        decoded = wxXPMDecoder().ReadData(lines.data());
        ok = decoded.IsOk();
        break;
    }
    default: ok = decoded.LoadFile(name, header.type); break;
    }
    if (!ok || !decoded.IsOk() || decoded.GetWidth() != header.size.width || decoded.GetHeight() != header.size.height) {
        if (versioned) g_undecodable.add(version);
        return false;
    }
    picture = decoded;
    return true;
}

void logLine(const std::string& line) { hostView().log(line); }

// The check itself: true when the header is read and the picture within the
// bound; otherwise one log line for this version of the file says why.
bool allowed(const std::string& file, Header& header)
{
    if (!readHeader(file, header) || !sizeReadable(header.size)) {
        std::error_code ec;
        if (fs::exists(fs::u8path(file), ec) && firstRefusal(file))
            logLine("Picture refused (its size cannot be read): " + file);
        return false;
    }
    if (!withinBound(header.size)) {
        if (firstRefusal(file))
            logLine("Picture refused (" + std::to_string(header.size.width) + "x" +
                    std::to_string(header.size.height) + " is larger than the pictures read): " + file);
        return false;
    }
    return true;
}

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

bool fileVersion(const std::string& file, fs::file_time_type& modified, std::uintmax_t& bytes)
{
    std::error_code timeError, sizeError;
    try {  // a name that is no UTF-8 throws where paths are wide
        const fs::path path = fs::u8path(file);
        modified = fs::last_write_time(path, timeError);
        bytes = fs::file_size(path, sizeError);
    } catch (const std::exception&) {
        return false;
    }
    return !timeError && !sizeError;
}

bool readPictureSize(const std::string& file, int& width, int& height)
{
    Header header;
    if (!readHeader(file, header) || !sizeReadable(header.size)) return false;
    width = static_cast<int>(header.size.width);
    height = static_cast<int>(header.size.height);
    return true;
}

bool pictureFileAllowed(const std::string& file)
{
    Header header;
    return allowed(file, header);
}

bool loadPictureFile(const std::string& file, wxImage& picture)
{
    Header header;
    return allowed(file, header) && decodeWithHeader(file, header, picture);
}

bool decodePictureFile(const std::string& file, wxImage& picture)
{
    Header header;
    return readHeader(file, header) && sizeReadable(header.size) && decodeWithHeader(file, header, picture);
}

bool pictureThumbnail(const std::string& file, int width, int height, wxImage& thumbnail)
{
    fs::file_time_type modified;
    std::uintmax_t bytes = 0;
    if (width <= 0 || height <= 0 || !fileVersion(file, modified, bytes)) return false;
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
