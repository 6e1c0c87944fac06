#include "foundation/AtomicFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <streambuf>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
// The old file stays as it is until the new content is complete.
int openInPlace(const fs::path& file, bool existed)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | (existed ? 0 : _O_CREAT),
                  _S_IREAD | _S_IWRITE);
}
long long readSome(int fd, char* data, std::size_t size)
{
    return _read(fd, data, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}
int openToRead(const fs::path& file) { return _wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int setLength(int fd, std::int64_t length) { return _chsize_s(fd, length) == 0 ? 0 : errno; }
// No unnamed files: the content goes straight into the target.
int makeStaging(fs::path&) { return -1; }
// Windows opens a file for writing without shared write access.
bool lockWhole(int) { return true; }
// A read-only file is kept, as a plain write keeps it.
int writeRefusal(const fs::path& file) { return _waccess(file.c_str(), 2) != 0 && errno == EACCES ? EACCES : 0; }
// A live writer's temporary is open without shared delete: only dead ones go.
bool holdAsWriter(int) { return true; }
void releaseWriter(int) {}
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
// The target for a write in place: never truncated here (the old content
// stays until the new one is complete), never waited for (a pipe put there
// meanwhile), only a regular file. An existing file is opened without
// O_CREAT, which a sticky folder may refuse for another user's file.
int openInPlace(const fs::path& file, bool existed)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                            (existed ? 0 : O_CREAT), 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
long long readSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
int openToRead(const fs::path& file) { return ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }
int setLength(int fd, std::int64_t length) { return ::ftruncate(fd, length) == 0 ? 0 : errno; }
// An unnamed file in the system's temporary folder (`folder`) for content
// that is written in place, gone with its descriptor; -1 when none can be made.
int makeStaging(fs::path& folder)
{
    std::error_code ec;
    folder = fs::temp_directory_path(ec);
    if (ec) return -1;
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = (folder / "inkwave-save-XXXXXX").string();
    const int named = ::mkostemp(&name[0], O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}
// How long a write in place waits for another writer of the file: enough
// for one of our own saves to copy its content over, while a holder that
// never lets go (a stopped program, a backup tool) costs a refused save, not
// a host that hangs with it.
constexpr std::chrono::seconds kLockWait{5};

// Takes, without waiting, both kinds of lock another writer may hold on the
// whole file: flock, which our saves and the flock(1) tool take, and a
// record lock (fcntl, lockf), which most programs take on a file they have
// open. The record lock is one of the open file description, not of the
// process: a process's own lock would merge with any the host holds on the
// file, and closing the target would drop the host's.
// False when another holds either; then neither is kept, so that a program
// that takes the two the other way round never waits on this one. A lock
// that the file system does not keep counts as taken: nobody else holds it
// there either.
bool tryLockWhole(int fd)
{
    int flocked;
    while ((flocked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (flocked != 0 && errno == EWOULDBLOCK) return false;
#ifdef F_OFD_SETLK
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from the start to any end the file gets
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) {
        if (flocked == 0) (void)::flock(fd, LOCK_UN);
        return false;
    }
#endif
    return true;
}
// Two writes in place of one file take turns. The locks are asked for again
// and again: only a signal ends a blocking wait, and a library in a host has
// none to send. False when another writer held one all the while.
bool lockWhole(int fd)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kLockWait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (tryLockWhole(fd)) return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}
// Why a plain write of the file by this user would be refused, or 0. Root
// passes every permission check, so for root the mode alone says whether a
// file was write-protected (chmod a-w): one that nobody may write is kept
// as it is for every other user. Anyone else gets the answer a plain write
// would give, by the effective ids and any access list.
int writeRefusal(const fs::path& file)
{
    if (::geteuid() == 0) {
        struct stat st;
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
        return 0;
    }
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}
// A writer holds a lock on its temporary from its creation until it was
// renamed or removed: a temporary whose lock is free was left by a writer
// that died. False when a sweep removed the fresh file before it was locked.
bool holdAsWriter(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return true;  // no locks here: nothing is swept either
    struct stat st;
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}
void releaseWriter(int fd) { ::close(fd); }
#endif

std::string reasonOf(int code) { return std::generic_category().message(code); }

const char kSaltDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kSaltLength = 12;

// The longest name a temporary may carry of its target: ".<name>.<salt>.tmp"
// stays within the usual 255-byte limit of a file name.
constexpr std::size_t kNameRoom = 255 - 1 - 1 - kSaltLength - 4;
constexpr std::size_t kDigestLength = 16;

// FNV-1a over the whole name: two long names that begin alike differ here.
std::string digestOf(const std::string& name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static const char hex[] = "0123456789abcdef";
    std::string text(kDigestLength, '0');
    for (std::size_t i = kDigestLength; i-- > 0; hash >>= 4) text[i] = hex[hash & 15];
    return text;
}

// ".<name>.": the start of every temporary of the target. A name too long
// for that keeps its beginning (cut on a character) and a digest of the
// whole, so that the temporaries of two long names never look alike.
std::string temporaryPrefix(const fs::path& target)
{
    std::string name = target.filename().u8string();
    if (name.size() <= kNameRoom) return "." + name + ".";
    std::size_t keep = kNameRoom - 1 - kDigestLength;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + "~" + digestOf(name) + ".";
}

// ".<name>.<random>.tmp" beside the target.
fs::path temporaryBeside(const fs::path& target, std::mt19937_64& random)
{
    std::string salt;
    for (std::uint64_t value = random(); salt.size() < kSaltLength; value /= 36) salt += kSaltDigits[value % 36];
    return target.parent_path() / fs::u8path(temporaryPrefix(target) + salt + ".tmp");
}

// Whether a name in the folder is one of the target's temporaries: exactly
// the form temporaryBeside makes, nothing else that lies there.
bool isTemporaryOf(const std::string& name, const std::string& prefix)
{
    static const std::string suffix = ".tmp";
    if (name.size() != prefix.size() + kSaltLength + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kSaltLength; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'))) return false;
    return true;
}

#ifdef _WIN32
// Removes the temporaries of earlier saves of the same target whose writer
// is gone: a live writer's file is open without shared delete and stays.
void removeStaleTemporaries(const fs::path& folder, const std::string& prefix)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ignored;
        if (isTemporaryOf(it->path().filename().u8string(), prefix) && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}
#else
// Removes the temporaries of earlier saves of the same target whose writer
// is gone, so that saves killed midway do not fill the folder.
void removeStaleTemporaries(const fs::path& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryOf(name, prefix)) continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, now;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            (void)::unlinkat(dfd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}
#endif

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

namespace {

// The file a save to `target` replaces, links followed; false (with the
// reason) for a loop of links or one that cannot be read.
bool resolveLinks(const fs::path& target, fs::path& resolved, std::string& error)
{
    // Saving through a link replaces the file it leads to, as editors do:
    // renaming over the link would cut it off from that file.
    resolved = target;
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(resolved, ec)); ++hops) {
        const fs::path next = fs::read_symlink(resolved, ec);
        if (ec || hops == 40) {
            error = "cannot follow the link " + resolved.u8string() + ": " + reasonOf(ec ? ec.value() : ELOOP);
            return false;
        }
        resolved = next.is_absolute() ? next : resolved.parent_path() / next;
    }
    return true;
}

// Why the resolved target may not be replaced, or empty.
std::string refusalOfResolved(const fs::path& target, bool& existed)
{
    // Only a file is replaced: never a folder, a device or a pipe.
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    existed = fs::exists(status);
    if (target.filename().empty() || (existed && !fs::is_regular_file(status)))
        return target.u8string() + " is not a file that can be replaced";
    // A write-protected file is kept, as a plain write would keep it: the
    // rename alone would replace it, since it asks only the folder.
    if (existed)
        if (const int code = writeRefusal(target); code != 0)
            return "cannot write " + target.u8string() + ": " + reasonOf(code);
    return std::string();
}

}  // namespace

std::string AtomicFileWriter::refusal(const fs::path& target)
{
    fs::path resolved;
    std::string error;
    if (!resolveLinks(target, resolved, error)) return error;
    bool existed = false;
    return refusalOfResolved(resolved, existed);
}

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : m_target(target)
{
    std::string refused;
    bool existed = false;
    if (!resolveLinks(target, m_target, refused) || !(refused = refusalOfResolved(m_target, existed)).empty()) {
        m_failed = true;
        m_error = refused;
        return;
    }
    removeStaleTemporaries(m_target.parent_path(), temporaryPrefix(m_target));
    std::mt19937_64 random((std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = temporaryBeside(m_target, random);
        m_descriptor = createNew(m_temporary);
        if (m_descriptor >= 0 && !holdAsWriter(m_descriptor)) {
            // Swept away before it was locked: a fresh name.
            closeFile(m_descriptor);
            m_descriptor = -1;
            errno = EEXIST;
        }
        if (m_descriptor >= 0 || errno != EEXIST) break;
    }
    if (m_descriptor < 0) {
        const int code = errno;
        m_temporary.clear();
        // No temporary beside the target (a folder that refuses new names, a
        // path too long for the temporary's): the file is written in place,
        // as the desktop's file library does.
        if (code == EACCES || code == EPERM || code == ENAMETOOLONG) {
            m_besideRefusal = code;
            startInPlace(existed, true);
            return;
        }
        fail("cannot make a temporary file beside " + m_target.u8string() + ": ", code);
        return;
    }
#ifndef _WIN32
    // The lock lives on this duplicate until the temporary is renamed, past
    // the close of the written descriptor.
    m_lock = ::dup(m_descriptor);
    if (m_lock >= 0) (void)::fcntl(m_lock, F_SETFD, FD_CLOEXEC);
#endif
    takeMode(m_target, m_descriptor);
}

// Opens the target now, so that a refusal comes before any work, but leaves
// its content alone: the new one is made whole elsewhere and copied over at
// the commit. With nowhere else to make it, it is written straight into the
// target under the lock, and its length set only at the commit.
bool AtomicFileWriter::startInPlace(bool existed, bool stage)
{
    m_inPlaceTarget = openInPlace(m_target, existed);
    if (m_inPlaceTarget < 0) {
        if (errno == EINVAL) {
            m_failed = true;
            m_error = m_target.u8string() + " is not a file that can be replaced";
            return false;
        }
        return fail("cannot write " + m_target.u8string() + ": ", errno);
    }
    m_inPlace = true;
    m_createdInPlace = !existed;
    m_descriptor = stage ? makeStaging(m_stagingFolder) : -1;
    if (m_descriptor >= 0) return true;
    m_stagingFolder.clear();
    if (!lockTarget()) return false;
    m_descriptor = m_inPlaceTarget;
    return true;
}

bool AtomicFileWriter::lockTarget()
{
    if (lockWhole(m_inPlaceTarget)) return true;
    // Whoever holds it may have made the file meanwhile: it stays theirs.
    m_createdInPlace = false;
    m_failed = true;
    m_error = m_target.u8string() + " is being written by another program";
    return false;
}

bool AtomicFileWriter::failWriting(int code)
{
    if (m_stagingFolder.empty()) return fail("cannot write " + m_target.u8string() + ": ", code);
    // The target's own disk may have room: say which folder has none.
    return fail("cannot write " + m_target.u8string() + ": no temporary file can be made beside it (" +
                    reasonOf(m_besideRefusal) + "), and the temporary folder " + m_stagingFolder.u8string() +
                    " cannot take the new content: ",
                code);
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
        if (written <= 0) return failWriting(written < 0 ? errno : EIO);
        next += written;
        size -= static_cast<std::size_t>(written);
        m_position += written;
        if (m_position > m_length) m_length = m_position;
    }
    return true;
}

std::int64_t AtomicFileWriter::seek(std::int64_t offset, int whence)
{
    if (m_failed || m_descriptor < 0) return -1;
    // The end is the content's: a target written straight in place still
    // holds the old file's bytes past it.
    if (whence == SEEK_END) {
        offset += m_length;
        whence = SEEK_SET;
    }
    const std::int64_t position = seekTo(m_descriptor, offset, whence);
    if (position < 0) failWriting(errno);
    else m_position = position;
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

// Puts the content of `from` (a descriptor of the staging file or of a
// temporary, read from its start) over the target, under the lock: the
// old file is overwritten only now, when the new content is whole.
bool AtomicFileWriter::copyInPlace(int from)
{
    if (from != m_inPlaceTarget) {
        if (!lockTarget()) return false;
        if (seekTo(from, 0, SEEK_SET) != 0 || seekTo(m_inPlaceTarget, 0, SEEK_SET) != 0)
            return fail("cannot write " + m_target.u8string() + ": ", errno);
        std::vector<char> buffer(1 << 16);
        for (std::int64_t left = m_length; left > 0;) {
            const std::size_t want = left < std::int64_t(buffer.size()) ? std::size_t(left) : buffer.size();
            const long long got = readSome(from, buffer.data(), want);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                const int code = got < 0 ? errno : EIO;
                if (from != m_descriptor || m_stagingFolder.empty())
                    return fail("cannot write " + m_target.u8string() + ": ", code);
                return fail("cannot read the new content of " + m_target.u8string() +
                                " back from the temporary folder " + m_stagingFolder.u8string() + ": ",
                            code);
            }
            for (long long done = 0; done < got;) {
                const long long put = writeSome(m_inPlaceTarget, buffer.data() + done, std::size_t(got - done));
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return fail("cannot write " + m_target.u8string() + ": ", put < 0 ? errno : EIO);
                done += put;
            }
            left -= got;
        }
    }
    // What is left of a longer old file goes only now.
    if (const int code = setLength(m_inPlaceTarget, m_length); code != 0)
        return fail("cannot write " + m_target.u8string() + ": ", code);
    if (syncToDisk(m_inPlaceTarget) != 0 && errno != EINVAL)
        return fail("cannot write " + m_target.u8string() + ": ", errno);
    const int fd = m_inPlaceTarget;
    m_inPlaceTarget = -1;
    if (fd == m_descriptor) m_descriptor = -1;
    if (closeFile(fd) != 0) return fail("cannot write " + m_target.u8string() + ": ", errno);
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_stream && !m_stream->flush() && !m_failed) fail("cannot write " + m_target.u8string() + ": ", EIO);
    if (!m_failed && m_descriptor < 0) fail("cannot write " + m_target.u8string() + ": ", EBADF);
    if (!m_failed && m_inPlace) {
        const bool copied = copyInPlace(m_descriptor);
        // A new file that did not get its content whole goes again.
        if (copied) m_createdInPlace = false;
        discard();  // the staging file, if any
        return copied;
    }
    // Some file systems cannot sync (EINVAL); their data is as safe as they make it.
    if (!m_failed && syncToDisk(m_descriptor) != 0 && errno != EINVAL)
        fail("cannot write " + m_target.u8string() + ": ", errno);
    if (!m_failed) {
        const int fd = m_descriptor;
        m_descriptor = -1;
        if (closeFile(fd) != 0) fail("cannot write " + m_target.u8string() + ": ", errno);
    }
    if (!m_failed) {
        if (const int code = moveOver(m_temporary, m_target); code == 0) {
            m_temporary.clear();
        } else {
            // A sticky folder refuses to rename over another user's file
            // that the user may still write: that file is written in place.
            if (code != EPERM && code != EACCES) {
                fail("cannot replace " + m_target.u8string() + ": ", code);
            } else if (const int from = openToRead(m_temporary); from < 0) {
                fail("cannot replace " + m_target.u8string() + ": ", code);
            } else {
                bool existed = false;
                const std::string refused = refusalOfResolved(m_target, existed);
                if (!refused.empty()) {
                    m_failed = true;
                    m_error = refused;
                } else if (startInPlace(existed, false)) {
                    // The temporary holds the content already.
                    m_descriptor = -1;
                    copyInPlace(from);
                }
                closeFile(from);
            }
        }
    }
    if (m_failed) {
        discard();
        return false;
    }
    m_createdInPlace = false;
    discard();  // a temporary that was copied in place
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
    if (m_descriptor >= 0 && m_descriptor != m_inPlaceTarget) closeFile(m_descriptor);
    m_descriptor = -1;
    if (m_inPlaceTarget >= 0) closeFile(m_inPlaceTarget);
    m_inPlaceTarget = -1;
    std::error_code ec;
    if (!m_temporary.empty()) fs::remove(m_temporary, ec);
    m_temporary.clear();
    // Written in place: a file that was not there before goes again.
    if (m_createdInPlace) fs::remove(m_target, ec);
    m_createdInPlace = false;
    if (m_lock >= 0) releaseWriter(m_lock);
    m_lock = -1;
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
