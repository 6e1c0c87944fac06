#pragma once

#include <memory>
#include <string>

#include "engine/Image.h"

namespace inkwave {

// Pictures read from files, decoded and scaled once: a live preview runs the
// same image layers and masks on every redraw, and decoding plus a
// high-quality rescale costs more than the rest of their work. An entry
// serves again while the file at its name is the very file it was read from
// (device, inode, size, modification and change time); any other file there
// is read anew. The pictures are shared: nobody writes to them.
class PictureCache {
public:
    // The picture in `file` (UTF-8) scaled to width x height (-1 x -1: its
    // own size), cut to the target's aspect first with crop, as the Image
    // file constructor makes it without an alpha of the caller, but for a
    // grey file's, which is kept one byte a pixel (Image(picture, alpha)
    // makes it RGB). Null when the file cannot be read.
    static std::shared_ptr<const Image> load(const std::string& file, int width, int height, bool crop);
    // Starts decoding the picture in `file` (UTF-8) on a thread of its own
    // when no picture of the file now at that name is kept or being decoded
    // (a load takes what was read only from that very file), for loads at
    // width x height with crop (-1 x -1: any size): the reader cuts and
    // scales it for such a load. A load of that file at that size then takes
    // the picture read instead of reading the file. Run for a stack's
    // pictures when a run starts, their decoding overlaps the layers before
    // them.
    static void prefetch(const std::string& file, int width = -1, int height = -1, bool crop = false);
    // Forgets every picture, kept or read ahead (waiting for the reading).
    static void clear();
    // Bytes the kept pictures may take together (256 MB unless set); a
    // picture larger than that alone is served and not kept. Returns the
    // budget before (tests set a small one).
    static size_t setByteBudget(size_t bytes);
    // Pictures kept now, and files being read ahead or read ahead and not
    // loaded yet (for tests).
    static size_t size();
    static size_t pendingCount();
    // Waits until every file being read ahead is read (for tests).
    static void waitForReadAheads();
};

}  // namespace inkwave
