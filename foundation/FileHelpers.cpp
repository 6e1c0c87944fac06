/*
 * Reads and writes little-endian records of wide strings, and grids of them, checking every count
 * against a fixed cap and, when the source can tell, against the bytes left. loadString is written
 * once over a small byte interface that StreamBytes and FileBytes both supply, so FILE* and
 * istream sources pass the same checks. The file also trims and extracts folder parts of paths and
 * hands text to a callback as UTF-8 after looking for a byte-order mark. RegularFileReader opens a
 * descriptor without blocking, refuses anything but a regular file, and reads it through a 64 KiB
 * streambuf.
 */
#include "foundation/FileHelpers.h"

#include <cerrno>
#include <codecvt>
#include <cstdint>
#include <ios>
#include <locale>
#include <sstream>
#include <streambuf>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "foundation/StreamBytesLeft.h"
#include "foundation/TextConversion.h"

namespace nk {
namespace {

// Cap on a string record's count (characters plus NUL), applied before any buffer grows.
constexpr std::uint32_t kMaxStringCount = 1000000;
// Cap on both the row count and each row's cell count of a grid.
constexpr std::uint32_t kMaxGridCount = 100000;

// Byte access to either kind of file, with the number of bytes left when the
// file can tell, so that counts are checked against the data.
class StreamBytes {
public:
    explicit StreamBytes(std::istream& in) : m_in(in) {}
    bool read(void* buffer, std::size_t n) {
        m_in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(m_in.gcount()) == n;
    }
    bool skip(std::uint64_t n) {
        while (n > 0) {
            // istream::ignore takes a streamsize, so a 64-bit skip is done in steps of at most 1
            // MiB; a short step means the data ended.
            const std::streamsize step = static_cast<std::streamsize>(std::min<std::uint64_t>(n, 1 << 20));
            m_in.ignore(step);
            if (m_in.gcount() != step) return false;
            n -= static_cast<std::uint64_t>(step);
        }
        return true;
    }
    bool remaining(std::uint64_t& left) { return streamBytesLeft(m_in, left); }

private:
    std::istream& m_in;
};

// FILE* counterpart of StreamBytes; skip reads into a 4 KiB scratch buffer rather than seeking, so
// it also works on unseekable files.
class FileBytes {
public:
    explicit FileBytes(FILE* file) : m_file(file) {}
    bool read(void* buffer, std::size_t n) { return std::fread(buffer, 1, n, m_file) == n; }
    bool skip(std::uint64_t n) {
        char scratch[4096];
        while (n > 0) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
            if (std::fread(scratch, 1, step, m_file) != step) return false;
            n -= step;
        }
        return true;
    }
    // Measures the bytes left by seeking to the end and back; false on an unseekable file, which
    // makes loadString skip its size check.
    bool remaining(std::uint64_t& left) {
        const long here = std::ftell(m_file);
        if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return false;
        const long end = std::ftell(m_file);
        std::fseek(m_file, here, SEEK_SET);
        if (end < here) return false;
        left = static_cast<std::uint64_t>(end - here);
        return true;
    }

private:
    FILE* m_file;
};

template <class Bytes>
bool readU32(Bytes& bytes, std::uint32_t& v) {
    unsigned char b[4];
    if (!bytes.read(b, 4)) return false;
    // Little-endian: bytes 04 03 02 01 give 0x01020304.
    v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return true;
}

void appendU32(std::string& out, std::uint32_t v) {
    // Least significant byte first, matching readU32.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Example: L"ab" gives count 3, width 4, then 'a', 'b' and 0 as 4 bytes each, 20 bytes in all.
std::string stringRecord(const std::wstring& text) {
    std::string out;
    // The count includes the closing NUL, so an empty string still writes count 1.
    appendU32(out, static_cast<std::uint32_t>(text.size() + 1));
    appendU32(out, 4);
    for (wchar_t c : text) appendU32(out, static_cast<std::uint32_t>(c));
    appendU32(out, 0);
    return out;
}

template <class Bytes>
void loadString(std::wstring& text, Bytes& bytes) {
    std::uint32_t count = 0, width = 0;
    // A record too short for its two header words leaves text untouched.
    if (!readU32(bytes, count) || !readU32(bytes, width)) return;
    // A count of 0 is refused because every record carries at least the NUL.
    if (count < 1 || count > kMaxStringCount || width == 0) return;
    std::uint64_t left = 0;
    // The product is taken in 64 bits: 1,000,000 times a width near 2^32 overflows 32 bits but not
    // 64. When the source cannot report its size the check is skipped and a short read stops the
    // load instead.
    if (bytes.remaining(left) && std::uint64_t(count) * width > left) return;
    std::wstring result;
    bool ended = false;
    unsigned char c[4];
    // Only the first 4 bytes of each character are kept; any extra width is skipped. Only width 4
    // decodes the full value; every other width takes the first byte alone.
    const std::size_t used = width < 4 ? width : 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A failed read returns before the swap, so text never receives a partial result.
        if (!bytes.read(c, used)) return;
        if (width > 4 && !bytes.skip(width - 4)) return;
        // Characters after the first NUL are still consumed so the source ends up just past the
        // whole record.
        if (ended) continue;
        wchar_t ch;
        if (width == 4)
            ch = static_cast<wchar_t>(std::uint32_t(c[0]) | (std::uint32_t(c[1]) << 8) | (std::uint32_t(c[2]) << 16) |
                                      (std::uint32_t(c[3]) << 24));
        else
            ch = static_cast<wchar_t>(c[0]);
        if (ch == 0)
            ended = true;
        else
            result += ch;
    }
    // Swapping in the finished result commits it only after all count characters were read.
    text.swap(result);
}

// UTF-16 with surrogate pairs; unpaired surrogates are dropped.
std::wstring decodeUTF16(const std::string& data, bool bigEndian) {
    std::wstring out;
    std::uint32_t pendingHigh = 0;
    // A trailing odd byte is ignored.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(data[i]);
        const unsigned char b = static_cast<unsigned char>(data[i + 1]);
        // With a big-endian source, bytes D8 3D give the unit 0xD83D.
        const std::uint32_t unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A second high surrogate in a row replaces the pending one, dropping the first.
            pendingHigh = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (pendingHigh) out += static_cast<wchar_t>(0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh = 0;
            continue;
        }
        pendingHigh = 0;
        out += static_cast<wchar_t>(unit);
    }
    return out;
}

}  // namespace

void saveStringToFile(const std::wstring& text, FILE* file) {
    const std::string record = stringRecord(text);
    std::fwrite(record.data(), 1, record.size(), file);
}

void saveStringToFile(const std::wstring& text, std::ostream& out) {
    const std::string record = stringRecord(text);
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

void loadStringFromFile(std::wstring& text, FILE* file) {
    FileBytes bytes(file);
    loadString(text, bytes);
}

void loadStringFromFile(std::wstring& text, std::istream& in) {
    StreamBytes bytes(in);
    loadString(text, bytes);
}

void saveStringGridToFile(const StringGrid& grid, std::ostream& out) {
    std::string head;
    // Layout: row count, then per row its cell count followed by one string record per cell.
    appendU32(head, static_cast<std::uint32_t>(grid.size()));
    out.write(head.data(), 4);
    for (const auto& row : grid) {
        std::string cells;
        appendU32(cells, static_cast<std::uint32_t>(row.size()));
        out.write(cells.data(), 4);
        for (const std::wstring& cell : row) saveStringToFile(cell, out);
    }
}

void loadStringGridFromFile(StringGrid& grid, std::istream& in) {
    StreamBytes bytes(in);
    std::uint64_t left = 0;
    std::uint32_t rows = 0;
    // A stream too short for the row count yields an empty grid.
    if (!readU32(bytes, rows)) rows = 0;
    // Every row needs at least its cell count, every cell its count and width.
    if (rows > kMaxGridCount || (bytes.remaining(left) && std::uint64_t(rows) * 4 > left)) return;
    // resize keeps rows already in the grid, and a cell whose record fails its checks keeps its
    // earlier text.
    grid.resize(rows);
    for (auto& row : grid) {
        std::uint32_t cells = 0;
        if (!readU32(bytes, cells)) cells = 0;
        // Eight bytes per cell covers each record's count and width words. Returning here leaves
        // the later rows as resized but unread.
        if (cells > kMaxGridCount || (bytes.remaining(left) && std::uint64_t(cells) * 8 > left)) return;
        row.resize(cells);
        // Each cell goes through the istream overload, which wraps the same stream in its own
        // StreamBytes.
        for (std::wstring& cell : row) loadStringFromFile(cell, in);
    }
}

bool cutFolderPath(std::wstring& path, const std::wstring& folder) {
    // Only lengths are used: the characters of path are not compared with folder.
    if (folder.empty() || folder.size() >= path.size()) return false;
    std::size_t n = folder.size();
    if (folder.back() == L'\\' || folder.back() == L'/') --n;
    // Example: folder "C:/data/" or "C:/data" gives n 7, so "C:/data/x.txt" becomes "x.txt".
    path = path.substr(std::min(n + 1, path.size()));
    return true;
}

void extractFolder(const std::wstring& path, std::wstring& folder) {
    const std::size_t pos = path.find_last_of(L"\\/");
    // Example: "a/b/c.txt" gives "a/b/"; "c.txt" gives "c.txt".
    folder = pos == std::wstring::npos ? path : path.substr(0, pos + 1);
}

void streamToUTF8Stream(std::istream& in, std::function<void(std::istream&)> fn) {
    // tellg is -1 on an unseekable stream; the rewind below then falls back to position 0.
    const std::istream::pos_type start = in.tellg();
    char mark[3] = {0, 0, 0};
    in.read(mark, 2);
    const bool two = in.gcount() == 2;
    const unsigned char m0 = static_cast<unsigned char>(mark[0]);
    const unsigned char m1 = static_cast<unsigned char>(mark[1]);
    // FF FE marks little-endian UTF-16 and FE FF big-endian; the first byte picks the order passed
    // to decodeUTF16.
    if (two && ((m0 == 0xFF && m1 == 0xFE) || (m0 == 0xFE && m1 == 0xFF))) {
        // The whole remainder is read into memory, decoded and re-encoded, and fn reads the
        // converted copy rather than in.
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Nothing after the mark means fn is not called.
        if (rest.empty()) return;
        std::string utf8;
        WStringToUTF8(decodeUTF16(rest, m0 == 0xFE), utf8);
        std::istringstream converted(utf8);
        fn(converted);
        return;
    }
    bool utf8Mark = false;
    if (two) {
        in.read(mark + 2, 1);
        // The UTF-8 mark is EF BB BF; when found, the stream is left just past it.
        utf8Mark = in.gcount() == 1 && m0 == 0xEF && m1 == 0xBB && static_cast<unsigned char>(mark[2]) == 0xBF;
    }
    if (!utf8Mark) {
        in.clear();
        // Without a UTF-8 mark the two or three probed bytes are given back by clearing any eof
        // state and seeking to the start.
        in.seekg(start == std::istream::pos_type(-1) ? std::istream::pos_type(0) : start);
    }
    // The locale carries a UTF-8 wchar_t conversion facet; the locale object owns the facet
    // created with new.
    const std::locale utf8Locale(std::locale(), new std::codecvt_utf8<wchar_t>);
    in.imbue(utf8Locale);
    // The buffer is imbued too, since conversion in a streambuf follows the buffer's own locale
    // rather than the stream's.
    if (in.rdbuf()) in.rdbuf()->pubimbue(utf8Locale);
    fn(in);
}

namespace {

#ifdef _WIN32
// Windows has no pipes or devices that a path of the file system opens.
int openForReading(const std::filesystem::path& file)
{
    // _O_NOINHERIT keeps the handle out of child processes; _O_BINARY stops newline translation.
    return _wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
// 0 for a regular file, else what it is.
const char* kindOf(int fd)
{
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) return "unknown";
    if ((st.st_mode & _S_IFMT) == _S_IFREG) return nullptr;
    return (st.st_mode & _S_IFMT) == _S_IFDIR ? "a folder" : "a device";
}
long long readSome(int fd, char* data, std::size_t size)
{
    // _read takes an unsigned count, so a request is capped at 1 GiB.
    return _read(fd, data, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
std::int64_t seekTo(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
void closeFile(int fd) { _close(fd); }
#else
// O_NONBLOCK: the open of a pipe with no writer returns at once instead of
// waiting for one; a regular file ignores the flag.
int openForReading(const std::filesystem::path& file)
{
    // O_NOCTTY keeps a terminal from becoming the controlling terminal; O_CLOEXEC closes the
    // descriptor across exec.
    return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
const char* kindOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return "unknown";
    if (S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}
long long readSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
std::int64_t seekTo(int fd, std::int64_t offset, int whence) { return ::lseek(fd, offset, whence); }
void closeFile(int fd) { ::close(fd); }
#endif

}  // namespace

class RegularFileReader::Buffer : public std::streambuf
{
public:
    // The get area starts empty so the first read calls underflow.
    explicit Buffer(int fd) : m_fd(fd) { setg(m_data, m_data, m_data); }

protected:
    int_type underflow() override
    {
        // Bytes still buffered are served without a system call.
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        long long got;
        // A read interrupted by a signal is retried rather than reported.
        do got = readSome(m_fd, m_data, sizeof m_data);
        while (got < 0 && errno == EINTR);
        // The stream turns the exception into its badbit: a read error is
        // never taken for the end of the file.
        if (got < 0) throw std::ios_base::failure("cannot read the file", std::error_code(errno, std::generic_category()));
        // A read of 0 bytes is end of file; the empty get area then makes the next read call
        // underflow again.
        setg(m_data, m_data, m_data + got);
        return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        // The buffer supports reading only; a request for the output position fails.
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        // The file's position is past the buffered bytes that were not read yet.
        if (dir == std::ios_base::cur) offset -= static_cast<off_type>(egptr() - gptr());
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        const std::int64_t at = seekTo(m_fd, static_cast<std::int64_t>(offset), whence);
        if (at < 0) return pos_type(off_type(-1));
        // Any seek, including the (0, cur) that tellg uses, empties the buffer, so the next read
        // fetches from the new position.
        setg(m_data, m_data, m_data);
        return pos_type(static_cast<off_type>(at));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    int m_fd;
    // 64 KiB get area, refilled whole by each underflow.
    char m_data[1 << 16];
};

RegularFileReader::RegularFileReader(const std::filesystem::path& file)
{
    const int fd = openForReading(file);
    if (fd < 0) {
        // The errno left by the failed open gives the message.
        m_error = "cannot open: " + std::generic_category().message(errno);
    } else if (const char* kind = kindOf(fd)) {
        // The descriptor is checked once opened, then closed again when it is not a regular file;
        // m_descriptor stays -1.
        closeFile(fd);
        m_error = std::string("not a regular file: ") + kind;
    } else {
        m_descriptor = fd;
#ifndef _WIN32
        // Reads of the file wait for the disk as any other.
        const int flags = ::fcntl(fd, F_GETFL);
        // Clearing O_NONBLOCK is needed only for the open.
        if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#endif
    }
    // Buffer and stream exist even when the open failed, so stream() always has an object to
    // return.
    m_buffer = std::make_unique<Buffer>(m_descriptor);
    m_stream = std::make_unique<std::istream>(m_buffer.get());
    // badbit on a failed open makes every read fail without reaching readSome with descriptor -1.
    if (m_descriptor < 0) m_stream->setstate(std::ios::badbit);
}

RegularFileReader::~RegularFileReader()
{
    // Stream goes first because it points at the buffer, and the buffer goes before the close
    // because it reads the descriptor.
    m_stream.reset();
    m_buffer.reset();
    if (m_descriptor >= 0) closeFile(m_descriptor);
}

}  // namespace nk
