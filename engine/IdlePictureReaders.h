// Readers kept alive between pictures, waiting for the next one (the preset
// browser reads dozens in a row): as many as pictures are read at once.
#pragma once

#include <memory>

#include "engine/PictureReaderProcess.h"

namespace inkwave {

// An idle reader that is still there, or none; the dead ones end here.
std::unique_ptr<PictureReaderProcess> takeIdlePictureReader();
// Keeps a reader that answered for the next picture, while there is room.
void keepIdlePictureReader(std::unique_ptr<PictureReaderProcess> reader);
// For tests: whether idle readers are still to be ended, false once they
// are down to one (or none was kept).
bool endingIdlePictureReaders();

}  // namespace inkwave
