// The colours of an XPM picture by their characters (one to four a pixel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkwave {

inline uint32_t xpmKeyOf(const unsigned char* p, size_t cpp)
{
    uint32_t key = 0;
    for (size_t i = 0; i < cpp; ++i) key |= uint32_t(p[i]) << (8 * i);
    return key;
}

// The colours by their characters: a table indexed by them for one or two
// characters a pixel, else a hash table (open addressing, at most half
// full). A key given twice takes its last colour.
class XpmPalette {
public:
    explicit XpmPalette(size_t cpp) : m_cpp(cpp) {}
    void add(const unsigned char* chars, const unsigned char* rgba)
    {
        m_keys.push_back(xpmKeyOf(chars, m_cpp));
        m_colours.insert(m_colours.end(), rgba, rgba + 4);
    }
    void finish()
    {
        size_t slots = size_t(1) << (8 * m_cpp);
        if (m_cpp > 2) {
            for (slots = 16, m_shift = 28; slots < 2 * m_keys.size(); slots *= 2) --m_shift;
            m_slotKeys.assign(slots, 0);
        }
        m_slots.assign(slots, -1);
        for (size_t i = 0; i < m_keys.size(); ++i) {
            const size_t at = slot(m_keys[i]);
            m_slots[at] = static_cast<int32_t>(i);
            if (!m_slotKeys.empty()) m_slotKeys[at] = m_keys[i];
        }
    }
    // The colour's RGBA, or null for characters no colour has.
    const unsigned char* find(const unsigned char* chars) const
    {
        ++m_finds;
        const int32_t i = m_slots[slot(xpmKeyOf(chars, m_cpp))];
        return i < 0 ? nullptr : &m_colours[size_t(i) * 4];
    }

    // Slots looked at by find, and finds (for tests: a lookup looks at about
    // one slot, however many colours there are).
    size_t probes() const { return m_probes; }
    size_t finds() const { return m_finds; }

private:
    // The key's own slot in the direct table; in the hash table the slot
    // that holds it, or the free one where it would go.
    size_t slot(uint32_t key) const
    {
        ++m_probes;
        if (m_slotKeys.empty()) return key;
        const size_t mask = m_slots.size() - 1;
        size_t at = (key * 0x9E3779B1u) >> m_shift;
        while (m_slots[at] >= 0 && m_slotKeys[at] != key) {
            at = (at + 1) & mask;
            ++m_probes;
        }
        return at;
    }

    size_t m_cpp;
    std::vector<uint32_t> m_keys;
    std::vector<unsigned char> m_colours;
    std::vector<int32_t> m_slots;
    std::vector<uint32_t> m_slotKeys;
    unsigned m_shift = 0;
    mutable size_t m_probes = 0, m_finds = 0;
};


}  // namespace inkwave
