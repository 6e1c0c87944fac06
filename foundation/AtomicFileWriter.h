#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace nk {

// Replaces a file so that no failure, a full disk or a process killed midway,
// ever leaves less than the old file: the new content goes to a temporary file
// of a fresh name in the target's folder, and only when every write, the flush
// to disk and the close went well is it renamed over the target. Anything else
// removes the temporary and leaves the target as it was.
//
// A target that is a symbolic link is saved through it: the file it leads to
// is replaced and the link stays. A replaced file keeps its permissions; a new
// one gets the usual ones of the process's umask. A file that the user may
// not write (write-protected) is refused, as a plain write would refuse it.
//
// When no temporary can be made beside the target (the folder refuses new
// names, or the temporary's path would be too long), or the folder refuses
// the rename (a sticky folder, a file of another user), the target is
// written in place: the content is made whole first in an unnamed file of
// the system's temporary folder, then copied over the old one under an
// exclusive lock, so that two such saves never mix. Only a kill or a full
// disk during that copy can lose the old file. A save waits a few seconds at
// most for a lock that another writer holds (flock or a record lock of
// fcntl or lockf), then is refused and leaves the file to it.
//
// Each save removes the temporaries of its target that earlier saves left
// when they were killed: while a writer lives it holds a lock on its own.
// A temporary's name holds the whole target name, or for a long one its
// beginning and a digest of the whole, so that each target sweeps its own.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);
    // An uncommitted temporary is removed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False when the temporary could not be made; error() says why.
    bool isOpen() const;

    // Writes through to the temporary; false (and error()) after any failure,
    // which also fails every later write and the commit.
    bool write(const void* data, std::size_t size);
    // Moves the write position like lseek; -1 on failure.
    std::int64_t seek(std::int64_t offset, int whence);
    // A buffered stream over write(); use either the stream or write/seek.
    std::ostream& stream();

    // Puts the written content in the target's place; true when it is there.
    bool commit();

    const std::string& error() const { return m_error; }

    // Why a save to `target` is refused before anything is written (not a
    // file that can be replaced, write-protected, a loop of links), in the
    // words error() would use; empty when it may go ahead.
    static std::string refusal(const std::filesystem::path& target);

private:
    class Buffer;

    bool fail(const std::string& what, int code);
    // A failure to write the content, naming the temporary folder when the
    // content was being staged there.
    bool failWriting(int code);
    bool startInPlace(bool existed, bool stage);
    // Takes the lock on the target for the write in place; false (and the
    // error) when another writer kept it.
    bool lockTarget();
    bool copyInPlace(int from);
    void discard();

    std::filesystem::path m_target;     // the file replaced (a link resolved)
    std::filesystem::path m_temporary;  // empty when none was made
    int m_descriptor = -1;
    int m_lock = -1;                    // holds the temporary's lock until it is renamed
    bool m_inPlace = false;             // no temporary could be made: the target is written
    bool m_createdInPlace = false;      // ... and was not there before
    int m_inPlaceTarget = -1;           // the target, open for the in-place write
    std::filesystem::path m_stagingFolder;  // where the content is staged for it; empty when not staged
    int m_besideRefusal = 0;            // why no temporary could be made beside the target
    std::int64_t m_position = 0;        // where the next write goes
    std::int64_t m_length = 0;          // the content's length: the end of the furthest write
    bool m_failed = false;
    std::string m_error;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
};

// Replaces `target` with what `write` puts in the stream. False, with the
// reason, when the stream failed, `write` returned false or the file could
// not take the content's place; the old file is then unchanged.
bool writeFileAtomically(const std::filesystem::path& target, const std::function<bool(std::ostream&)>& write,
                         std::string& error);

}  // namespace nk
