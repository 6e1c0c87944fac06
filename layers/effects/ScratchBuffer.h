#pragma once
// Working memory of one band's functor. Filter copies a functor for every
// band (and copies it back after the band); the scratch space is per band and
// never worth copying, so a copy starts empty and is sized on first use.

#include <cstddef>
#include <vector>

namespace inkwave {

template <class T>
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) {}
    ScratchBuffer& operator=(const ScratchBuffer&) { return *this; }

    // At least n elements; the contents are kept only while the size holds.
    T* get(size_t n)
    {
        if (m_data.size() < n) m_data.resize(n);
        return m_data.data();
    }
    size_t size() const { return m_data.size(); }

private:
    std::vector<T> m_data;
};

}  // namespace inkwave
