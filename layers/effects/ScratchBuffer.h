#pragma once
// Working memory of one band's functor. Filter copies a functor for every
// band; the scratch space is per band and never worth copying. The memory
// itself belongs to the thread that runs the band and is kept for its next
// pass, so a pass over a large picture does not map and fault in fresh pages
// every time. Bands on one thread run one after the other, never interleaved.

#include <cstddef>
#include <vector>

namespace inkwave {

namespace scratch {
// The thread's byte block of a slot, at least `bytes` long.
unsigned char* threadBlock(int slot, size_t bytes);
// Frees the thread's block of a slot when it is larger than `keep` bytes.
void trimThreadBlock(int slot, size_t keep);
}  // namespace scratch

// Slot: one number per buffer a functor holds at the same time (0..7). A
// block over 8 MiB is given back after the band that needed it.
template <class T, int Slot>
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) {}
    ScratchBuffer& operator=(const ScratchBuffer&)
    {
        m_bUsed = false;
        return *this;
    }
    ~ScratchBuffer()
    {
        if (m_bUsed) scratch::trimThreadBlock(Slot, size_t(8) << 20);
    }

    // At least n elements. `fresh` is true on the first call of this object
    // (a new band): the contents are then left over from another pass.
    T* get(size_t n, bool& fresh)
    {
        fresh = !m_bUsed;
        m_bUsed = true;
        return reinterpret_cast<T*>(scratch::threadBlock(Slot, n * sizeof(T)));
    }

private:
    bool m_bUsed = false;
};

}  // namespace inkwave
