#pragma once

#include <cstddef>
#include <memory>

#include "engine/Image.h"

namespace inkwave {

// Picture-sized buffers kept from one run to the next. A 4K picture is too
// big for the allocator to keep: every fresh one is mapped anew and its pages
// faulted in again, which costs more than most layers' whole pass over it.
// The pool keeps a few buffers of one picture size and hands one out only
// while nothing but the pool refers to it, so a picture that a layer, the
// processor's shown result or any other reader still holds is never handed
// out. Asking at another picture size lets go of everything kept for the
// old one; a buffer bigger than the byte bound is never kept.
// Planes that are not pictures (depth as floats or bytes, masks) come as
// images of 4 or 1 bytes a pixel.
class ImageBufferPool {
public:
    // A width x height x channels image with undefined pixels: a kept one
    // nobody else holds, else a new one, kept while the bounds allow.
    static std::shared_ptr<Image> acquire(int width, int height, int channels);
    // A copy of `source` in a pooled buffer, the rows copied in bands on the
    // workers. An empty source gives an empty image.
    static std::shared_ptr<Image> copy(const Image& source);
    // Lets go of every kept buffer; the ones in use stay with their holders.
    static void release();

    struct Counters {
        size_t allocations = 0;  // buffers made
        size_t reuses = 0;       // kept buffers handed out again
        size_t keptBuffers = 0;  // buffers the pool refers to now
        size_t keptBytes = 0;
        int width = 0, height = 0;  // the picture size kept for
    };
    static Counters counters();
    // Bounds on what the pool keeps (tests lower them); the defaults hold
    // a few 4K pictures.
    static void setBounds(size_t maxBuffers, size_t maxBytes);
    static const size_t kDefaultMaxBuffers;
    static const size_t kDefaultMaxBytes;
};

}  // namespace inkwave
