// Memory files of readers that ended, kept for the next readers: their
// pages are in place already. Only an ended reader's: no reader sees
// another's.
#pragma once

#include <cstddef>

#include "engine/PictureMemoryFile.h"
#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

// A spare memory file of at least `bytes` and not much more (a reader fills
// only what a picture needs, but maps the whole), the largest for 0, or
// none.
PictureMemoryFile takeSparePictureMemoryFile(size_t bytes);
// Keeps an ended reader's memory file while there is room (it is none
// after); the caller closes one that was not kept.
void keepSparePictureMemoryFile(PictureMemoryFile& shared);
// Closes the spare ones: no reader is to start soon.
void dropSparePictureMemoryFiles();
// The spare ones kept now, and their bytes (added to the counts given).
void sparePictureMemoryFiles(size_t& files, size_t& bytes);

}  // namespace inkwave
