/*
 * Creates the sealed memory file with its read-only mapping, and unmaps and closes it again. On
 * every failure the result is a default PictureMemoryFile (file -1, null at), which stands for
 * none.
 */
#include "engine/PictureMemoryFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace inkwave {

PictureMemoryFile createPictureMemoryFile(size_t bytes)
{
    const int file = memfd_create("inkwave-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return PictureMemoryFile();
    void* at = MAP_FAILED;
    // Shrink, grow and further seals fix the size at bytes before anything is mapped; if sizing or
    // sealing fails, at stays MAP_FAILED and the file is closed below.
    if (ftruncate(file, static_cast<off_t>(bytes)) == 0 &&
        fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        at = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, file, 0);
    if (at == MAP_FAILED) {
        ::close(file);
        return PictureMemoryFile();
    }
    return PictureMemoryFile{file, static_cast<const unsigned char*>(at), bytes};
}

void closePictureMemoryFile(PictureMemoryFile& shared)
{
    if (shared.at) munmap(const_cast<unsigned char*>(shared.at), shared.bytes);
    if (shared.file >= 0) ::close(shared.file);
    shared = PictureMemoryFile();
}

}  // namespace inkwave
#endif
