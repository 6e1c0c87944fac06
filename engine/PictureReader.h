// The host's side of the picture reader: every picture from outside is
// decoded in a process of ours (inkwave-picture-reader, beside the extension
// library), never in the host. A reader that crashes, runs out of its limits
// or answers nonsense costs that one picture: the caller gets a failure with
// a reason, and the next picture gets a fresh reader. Readers are kept alive
// for the next picture (the preset browser reads dozens in a row), in a
// session of their own, so that a terminal's signals to the host's group do
// not end them; one ended from outside or found stopped before its whole
// answer, or an idle one that does not take the request, is replaced and the
// request sent once more. Readers idle for some seconds end, down to one. No more pictures are read at once than the machine's
// cores and memory allow; other callers wait their turn. Where the platform
// has no such process (Windows), the decoders run in the host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

// Picture: the rows were delivered, from the file that is at the name now.
// Refused: the decoder refused the file's content (rows.file says which
// file: it stays refused while that file is unchanged). Crashed: the reader
// ended by its own fault while it read the file (an abort, a crash, its own
// limits), before it could say which file it opened. Failed: the reading
// went wrong (a file that could not be opened or read, not a regular file,
// over the size bound or changed while read; a reader ended from outside
// twice, out of time or that could not start; no memory in the host):
// another attempt may succeed.
enum class PictureRead { Picture, Refused, Crashed, Failed };

// Decodes the picture file (UTF-8 name; a relative one from the current
// folder now) into rows, reduced or scaled in the reader for fitWidth x
// fitHeight as `fit` says (0 x 0: whole; see PictureFit); the reason in a
// few words unless Picture ("not a regular file", "RLE run past the end of
// a row", "the picture reader ended without an answer").
PictureRead readPictureApart(const std::string& file, PictureRows& rows, std::string& reason, int fitWidth = 0,
                             int fitHeight = 0, PictureFit fit = PictureFit::Cover);

// Starts a reader ahead of the first picture when none waits, so that the
// first picture does not wait for a reader's start.
void startPictureReaderAhead();

// Where the reader program is looked for: beside the library (or program)
// this code is part of.
std::string pictureReaderPath();

// For tests: a request that makes a reader fail as a decoder gone wrong
// would; false with the reason, as for a picture.
bool sendPictureReaderTestRequest(ReaderRequest request, std::string& reason);
// For tests: called at each step of a request with the reader's process
// id: while it waits idle (before the request is sent), when the reader has
// answered the picture's size and waits for the memory file for its pixels
// (before the host sends it), and after the first word of its answer. Empty:
// none.
enum class PictureReaderStep { Idle, Shared, Answering };
void setPictureReaderStepHook(std::function<void(PictureReaderStep step, int readerId)> hook);
// For tests: the program started as a reader (empty: the one beside the
// library); returns the one before.
std::string setPictureReaderProgram(const std::string& program);
// The wall-clock time a reader has for one picture (60 s unless set);
// returns the time before.
double setPictureReaderTimeLimit(double seconds);
// Pictures read at once at most (from the machine's cores and memory unless
// set; 0 restores that); returns the limit before.
size_t setPictureReadLimit(size_t readers);
// The time an idle reader waits before it ends, all but the last one (10 s
// unless set); returns the time before.
double setPictureReaderIdleTime(double seconds);
// The host's memory files kept for readers' pixels now, and their bytes
// (for tests).
void pictureMemoryFilesKept(size_t& files, size_t& bytes);
// Readers kept alive now, and their process ids (for tests).
size_t idlePictureReaders();
std::vector<int> idlePictureReaderIds();
// Readers started so far, readers alive now, and the most alive at once
// since the last call of resetPictureReaderCounts (for tests and benchmarks).
size_t pictureReadersStarted();
// Requests sent to readers so far (for tests).
size_t pictureReaderRequests();
size_t pictureReadersAlive();
size_t mostPictureReadersAlive();
void resetPictureReaderCounts();
// Ends every idle reader.
void stopPictureReaders();

}  // namespace inkwave
