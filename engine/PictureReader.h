// The host's side of the picture reader: every picture from outside is
// decoded in a process of ours (inkwave-picture-reader, beside the extension
// library), never in the host. A reader that crashes, runs out of its limits
// or answers nonsense costs that one picture: the caller gets a refusal with
// a reason, and the next picture gets a fresh reader. Readers are kept alive
// for the next picture (the preset browser reads dozens in a row). Where the
// platform has no such process (Windows), the decoders run in the host.
#pragma once

#include <string>

#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

// Decodes the picture file (UTF-8 name) into rows; false with a reason in a
// few words ("not a regular file", "RLE run past the end of a row", "the
// picture reader ended without an answer").
bool readPictureApart(const std::string& file, PictureRows& rows, std::string& reason);

// Where the reader program is looked for: beside the library (or program)
// this code is part of.
std::string pictureReaderPath();

// For tests: a request that makes a reader fail as a decoder gone wrong
// would; false with the reason, as for a picture.
bool sendPictureReaderTestRequest(ReaderRequest request, std::string& reason);
// The wall-clock time a reader has for one picture (60 s unless set);
// returns the time before.
double setPictureReaderTimeLimit(double seconds);
// Readers kept alive now, and their process ids (for tests).
size_t idlePictureReaders();
// Ends every idle reader.
void stopPictureReaders();

}  // namespace inkwave
