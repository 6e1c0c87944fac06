#include "foundation/AtomicFileWriter.h"

#include <cerrno>
#include <random>
#include <streambuf>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace nk {

namespace {

#ifdef _WIN32
int createNew(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long long writeSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
std::int64_t seekTo(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
int syncToDisk(int fd) { return _commit(fd); }
int closeFile(int fd) { return _close(fd); }
// Windows keeps a file's attributes with its name's entry; nothing to copy.
void takeMode(const fs::path&, int) {}
void syncFolder(const fs::path&) {}
// Replaces an existing target too, and returns only once the move is on disk.
int moveOver(const fs::path& from, const fs::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}
#else
int createNew(const fs::path& file)
{
    // O_EXCL never follows a link planted at the name; 0666 leaves the mode
    // to the umask, as for any new file.
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
long long writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
std::int64_t seekTo(int fd, std::int64_t offset, int whence) { return ::lseek(fd, offset, whence); }
int syncToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
// A user's chmod of the file survives a save.
void takeMode(const fs::path& target, int fd)
{
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
}
// The rename is durable only once the folder's entry is on disk.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}
int moveOver(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; }
#endif

std::string reasonOf(int code) { return std::generic_category().message(code); }

// ".<name>.<random>.tmp" beside the target; the name is cut so that the whole
// stays within the usual 255-byte limit of a file name.
fs::path temporaryBeside(const fs::path& target, std::mt19937_64& random)
{
    std::string name = target.filename().u8string();
    std::size_t keep = name.size() < 200 ? name.size() : 200;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string salt;
    for (std::uint64_t value = random(); salt.size() < 12; value /= 36) salt += digits[value % 36];
    return target.parent_path() / fs::u8path("." + name + "." + salt + ".tmp");
}

}  // namespace

class AtomicFileWriter::Buffer : public std::streambuf
{
public:
    explicit Buffer(AtomicFileWriter& writer) : m_writer(writer) { setp(m_data, m_data + sizeof m_data); }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(m_data, m_data + sizeof m_data);
        return size == 0 || m_writer.write(m_data, size);
    }

    AtomicFileWriter& m_writer;
    char m_data[1 << 16];
};

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : m_target(target)
{
    // Saving through a link replaces the file it leads to, as editors do:
    // renaming over the link would cut it off from that file.
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(m_target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(m_target, ec);
        if (ec || hops == 40) {
            fail("cannot follow the link " + m_target.u8string() + ": ", ec ? ec.value() : ELOOP);
            return;
        }
        m_target = next.is_absolute() ? next : m_target.parent_path() / next;
    }
    // Only a file is replaced: never a folder, a device or a pipe.
    const fs::file_status status = fs::status(m_target, ec);
    if (m_target.filename().empty() || (fs::exists(status) && !fs::is_regular_file(status))) {
        m_failed = true;
        m_error = m_target.u8string() + " is not a file that can be replaced";
        return;
    }
    std::mt19937_64 random((std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = temporaryBeside(m_target, random);
        m_descriptor = createNew(m_temporary);
        if (m_descriptor >= 0 || errno != EEXIST) break;
    }
    if (m_descriptor < 0) {
        const int code = errno;
        m_temporary.clear();
        fail("cannot make a temporary file beside " + m_target.u8string() + ": ", code);
        return;
    }
    takeMode(m_target, m_descriptor);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::isOpen() const { return m_descriptor >= 0; }

bool AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (m_failed || m_descriptor < 0) return false;
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // A short write is no error in itself: the next one says why.
        const long long written = writeSome(m_descriptor, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail("cannot write " + m_target.u8string() + ": ", written < 0 ? errno : EIO);
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::int64_t AtomicFileWriter::seek(std::int64_t offset, int whence)
{
    if (m_failed || m_descriptor < 0) return -1;
    const std::int64_t position = seekTo(m_descriptor, offset, whence);
    if (position < 0) fail("cannot write " + m_target.u8string() + ": ", errno);
    return position;
}

std::ostream& AtomicFileWriter::stream()
{
    if (!m_stream) {
        m_buffer = std::make_unique<Buffer>(*this);
        m_stream = std::make_unique<std::ostream>(m_buffer.get());
        if (!isOpen()) m_stream->setstate(std::ios::badbit);
    }
    return *m_stream;
}

bool AtomicFileWriter::commit()
{
    if (m_stream && !m_stream->flush() && !m_failed) fail("cannot write " + m_target.u8string() + ": ", EIO);
    if (!m_failed && m_descriptor < 0) fail("cannot write " + m_target.u8string() + ": ", EBADF);
    // Some file systems cannot sync (EINVAL); their data is as safe as they make it.
    if (!m_failed && syncToDisk(m_descriptor) != 0 && errno != EINVAL)
        fail("cannot write " + m_target.u8string() + ": ", errno);
    if (!m_failed) {
        const int fd = m_descriptor;
        m_descriptor = -1;
        if (closeFile(fd) != 0) fail("cannot write " + m_target.u8string() + ": ", errno);
    }
    if (!m_failed)
        if (const int code = moveOver(m_temporary, m_target); code != 0)
            fail("cannot replace " + m_target.u8string() + ": ", code);
    if (m_failed) {
        discard();
        return false;
    }
    m_temporary.clear();
    syncFolder(m_target.parent_path());
    return true;
}

bool AtomicFileWriter::fail(const std::string& what, int code)
{
    if (!m_failed) m_error = what + reasonOf(code);
    m_failed = true;
    return false;
}

void AtomicFileWriter::discard()
{
    if (m_descriptor >= 0) closeFile(m_descriptor);
    m_descriptor = -1;
    std::error_code ec;
    if (!m_temporary.empty()) fs::remove(m_temporary, ec);
    m_temporary.clear();
}

bool writeFileAtomically(const fs::path& target, const std::function<bool(std::ostream&)>& write, std::string& error)
{
    AtomicFileWriter file(target);
    if (file.isOpen()) {
        if (!write(file.stream())) {
            error = file.error().empty() ? "the content of " + target.u8string() + " could not be made" : file.error();
            return false;
        }
        if (file.commit()) return true;
    }
    error = file.error();
    return false;
}

}  // namespace nk
