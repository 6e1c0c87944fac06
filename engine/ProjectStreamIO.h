#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace inkwave {

// 32-bit signed little-endian integers of the project stream.
inline void writeInt32(std::ostream& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.write(bytes, 4);
}

// False, with value 0, when the stream ends before four bytes.
inline bool readInt32(std::istream& in, int32_t& value) {
    value = 0;
    unsigned char bytes[4] = {0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(bytes), 4);
    if (in.gcount() != 4) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                 (static_cast<uint32_t>(bytes[2]) << 16) |
                                 (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

}  // namespace inkwave
