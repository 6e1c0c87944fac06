// Decodes arbitrary bytes as an encoded parameter map, through a stream and
// through a serializer that can't tell how much data remains. A decoded map
// must encode and decode again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "foundation/iface.h"

namespace {

class BufferSerializer : public iface::i_serializer_t {
public:
    BufferSerializer(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    void write(const void*, std::size_t) override {}
    std::size_t read(void* buffer, std::size_t length) override {
        const std::size_t n = std::min(length, m_size - m_pos);
        if (n) std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::string encode(const ParameterMap& map) {
    std::ostringstream out;
    iface::write(out, map);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ParameterMap map;
    bool ok = true;
    try {
        std::istringstream in(bytes);
        iface::read(in, map);
    } catch (const std::runtime_error&) {
        ok = false;
    }

    ParameterMap viaSerializer;
    bool okSerializer = true;
    try {
        BufferSerializer source(data, size);
        iface::read(&source, viaSerializer);
    } catch (const std::runtime_error&) {
        okSerializer = false;
    }
    if (ok != okSerializer) std::abort();
    if (!ok) return 0;

    const std::string once = encode(map);
    if (once != encode(viaSerializer)) std::abort();
    ParameterMap again;
    std::istringstream in(once);
    iface::read(in, again);
    if (encode(again) != once) std::abort();
    return 0;
}
