// A memory file for a picture's pixels, sealed at its size before a reader
// has it (a reader can neither shrink it under the host's reading nor grow
// it), and the host's read-only mapping of it.
#pragma once

#include <cstddef>

namespace inkwave {

struct PictureMemoryFile {
    int file = -1;
    const unsigned char* at = nullptr;
    size_t bytes = 0;
};

// A new memory file of `bytes`, mapped; none (null `at`) when the system
// gives none.
PictureMemoryFile createPictureMemoryFile(size_t bytes);
// Unmaps and closes it; it is none after.
void closePictureMemoryFile(PictureMemoryFile& shared);

}  // namespace inkwave
