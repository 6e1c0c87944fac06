/*
 * Encodes a ParameterMap into the tagged little-endian format and decodes it back, over a standard
 * stream or an i_serializer_t. The public write and read wrap their target in a sink or source
 * class and hand it to the templates in detail, so a single encoder and decoder serve both
 * targets. Writing emits each key, then a tag and payload chosen by probing the std::any against a
 * fixed list of types. Reading switches on the tag and recurses for nested maps, counting depth.
 * Before any count or length sizes memory, checkAnnounced compares it with the bytes a stream
 * source says remain.
 */
#include "foundation/iface.h"

#include "foundation/StreamBytesLeft.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace iface {
namespace detail {

// Byte sinks and sources over a standard stream or a serializer. Sources know
// how many bytes remain when the stream can tell, so that announced counts
// and lengths are checked against the data before anything is sized by them.
class StreamSink {
public:
    explicit StreamSink(std::ostream& out) : m_out(out) {}
    void write(const void* buffer, std::size_t length) {
        m_out.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(length));
    }

private:
    std::ostream& m_out;
};

class SerializerSink {
public:
    explicit SerializerSink(i_serializer_t* out) : m_out(out) {}
    void write(const void* buffer, std::size_t length) { m_out->write(buffer, length); }

private:
    i_serializer_t* m_out;
};

class StreamSource {
public:
    // streamBytesLeft fills m_remaining and reports whether the stream could tell; when it can't,
    // known() is false and checkAnnounced skips the comparison.
    explicit StreamSource(std::istream& in) : m_in(in), m_remaining(0) {
        m_bKnown = nk::streamBytesLeft(in, m_remaining);
    }
    void read(void* buffer, std::size_t length) {
        if (length == 0) return;
        m_in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
        // A short read throws instead of leaving the buffer partly filled, so decoding stops at
        // the end of the input.
        if (static_cast<std::size_t>(m_in.gcount()) != length) throw corrupt_data("any_map data is cut off");
        // Clamped at zero so the unsigned count can't wrap if the stream delivers more than it
        // first reported.
        if (m_bKnown) m_remaining -= std::min<std::uint64_t>(m_remaining, length);
    }
    bool known() const { return m_bKnown; }
    std::uint64_t remaining() const { return m_remaining; }

private:
    std::istream& m_in;
    bool m_bKnown;
    std::uint64_t m_remaining;
};

class SerializerSource {
public:
    explicit SerializerSource(i_serializer_t* in) : m_in(in) {}
    void read(void* buffer, std::size_t length) {
        if (length == 0) return;
        if (m_in->read(buffer, length) != length) throw corrupt_data("any_map data is cut off");
    }
    // A serializer can't report what remains, so its counts are bounded only by reads failing once
    // the data runs out.
    bool known() const { return false; }
    std::uint64_t remaining() const { return 0; }

private:
    i_serializer_t* m_in;
};

// Little-endian primitives.
template <class Sink>
void writeU32(Sink& sink, std::uint32_t v) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    sink.write(b, 4);
}

template <class Sink>
void writeU64(Sink& sink, std::uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    sink.write(b, 8);
}

template <class Source>
std::uint32_t readU32(Source& source) {
    unsigned char b[4];
    source.read(b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

template <class Source>
std::uint64_t readU64(Source& source) {
    unsigned char b[8];
    source.read(b, 8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(b[i]) << (8 * i);
    return v;
}

template <class Sink>
void writeElement(Sink& sink, int v) { writeU32(sink, static_cast<std::uint32_t>(v)); }
template <class Sink>
void writeElement(Sink& sink, float v) {
    std::uint32_t u;
    // The bit pattern is copied unchanged, so the value reads back bit for bit.
    std::memcpy(&u, &v, 4);
    writeU32(sink, u);
}
template <class Sink>
void writeElement(Sink& sink, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    writeU64(sink, u);
}

template <class Source>
void readElement(Source& source, int& v) { v = static_cast<int>(readU32(source)); }
template <class Source>
void readElement(Source& source, float& v) {
    const std::uint32_t u = readU32(source);
    std::memcpy(&v, &u, 4);
}
template <class Source>
void readElement(Source& source, double& v) {
    const std::uint64_t u = readU64(source);
    std::memcpy(&v, &u, 8);
}

// Every entry takes at least a key length, a tag and four payload bytes; an
// encoded map at least its count.
constexpr std::uint64_t kMinEntryBytes = 12;
constexpr std::uint64_t kMinMapBytes = 4;
// Text whose length the source can't vouch for grows by this much at a time,
// so that a false length costs no more memory than the data really holds.
constexpr std::size_t kReadChunk = 1 << 16;

template <class Sink>
void write(Sink& sink, const ParameterMap& map);

template <class Sink>
void writeText(Sink& sink, const std::string& s) {
    writeU32(sink, static_cast<std::uint32_t>(s.size()));
    if (!s.empty()) sink.write(s.data(), s.size());
}

template <class Sink, class M>
bool writeMat(Sink& sink, const std::any& value, std::int32_t tag) {
    // A pointer any_cast yields null unless the stored type is exactly M, so each call is a probe,
    // and the || chain stops at the first match.
    const M* m = std::any_cast<M>(&value);
    if (!m) return false;
    writeU32(sink, static_cast<std::uint32_t>(tag));
    // Elements go out in storage order with no row or column counts, because the tag alone fixes
    // the shape.
    for (int i = 0; i < M::size; ++i) writeElement(sink, (*m)[i]);
    return true;
}

// Tag and payload of one value; unknown_type before anything is written for
// a type outside the table.
template <class Sink>
void write(Sink& sink, const std::any& value) {
    // Each probe matches only the exact stored type, so a bool is never taken for an int, and the
    // order of the probes doesn't change which tag is chosen.
    if (const auto* s = std::any_cast<std::string>(&value)) {
        writeU32(sink, 1);
        writeText(sink, *s);
        return;
    }
    if (const auto* i = std::any_cast<int>(&value)) {
        writeU32(sink, 3);
        writeElement(sink, *i);
        return;
    }
    if (const auto* b = std::any_cast<bool>(&value)) {
        writeU32(sink, 2);
        // A bool takes a full 4-byte word.
        writeU32(sink, *b ? 1u : 0u);
        return;
    }
    if (const auto* f = std::any_cast<float>(&value)) {
        writeU32(sink, 4);
        writeElement(sink, *f);
        return;
    }
    if (writeMat<Sink, sml::mat<float, 2, 1>>(sink, value, 5) || writeMat<Sink, sml::mat<float, 3, 1>>(sink, value, 6) ||
        writeMat<Sink, sml::mat<float, 4, 1>>(sink, value, 7) || writeMat<Sink, sml::mat<float, 3, 3>>(sink, value, 8) ||
        writeMat<Sink, sml::mat<float, 3, 4>>(sink, value, 9) || writeMat<Sink, sml::mat<float, 4, 4>>(sink, value, 10) ||
        writeMat<Sink, sml::mat<int, 2, 1>>(sink, value, 11) || writeMat<Sink, sml::mat<int, 3, 1>>(sink, value, 12) ||
        writeMat<Sink, sml::mat<int, 4, 1>>(sink, value, 13))
        return;
    if (const auto* d = std::any_cast<double>(&value)) {
        writeU32(sink, 14);
        writeElement(sink, *d);
        return;
    }
    if (writeMat<Sink, sml::mat<double, 2, 1>>(sink, value, 15) ||
        writeMat<Sink, sml::mat<double, 3, 1>>(sink, value, 16) ||
        writeMat<Sink, sml::mat<double, 4, 1>>(sink, value, 17) ||
        writeMat<Sink, sml::mat<double, 3, 3>>(sink, value, 18) ||
        writeMat<Sink, sml::mat<double, 3, 4>>(sink, value, 19) ||
        writeMat<Sink, sml::mat<double, 4, 4>>(sink, value, 20))
        return;
    if (const auto* m = std::any_cast<ParameterMap>(&value)) {
        writeU32(sink, 40);
        write(sink, *m);
        return;
    }
    if (const auto* v = std::any_cast<std::vector<ParameterMap>>(&value)) {
        writeU32(sink, 41);
        // The count comes first and is followed by the maps, each carrying its own entry count,
        // with no tag per element.
        writeU32(sink, static_cast<std::uint32_t>(v->size()));
        for (const ParameterMap& m : *v) write(sink, m);
        return;
    }
    // The entry's key and any earlier entries are already written, so the sink holds a partial
    // encoding when this throws.
    throw unknown_type();
}

template <class Sink>
void write(Sink& sink, const ParameterMap& map) {
    writeU32(sink, static_cast<std::uint32_t>(map.size()));
    for (const auto& entry : map) {
        writeText(sink, entry.first);
        write(sink, entry.second);
    }
}

template <class Source>
void read(Source& source, ParameterMap& map, int depth);

template <class Source>
void checkAnnounced(Source& source, std::uint64_t count, std::uint64_t bytesEach) {
    // Dividing remaining by bytesEach, rather than multiplying count, can't overflow. For example,
    // 100 bytes left at 12 each allow at most 8 entries, so a count of 9 is refused.
    if (source.known() && count > source.remaining() / bytesEach)
        throw corrupt_data("any_map data announces more than it holds");
}

template <class Source>
void readText(Source& source, std::string& s) {
    const std::uint32_t length = readU32(source);
    checkAnnounced(source, length, 1);
    s.clear();
    std::size_t done = 0;
    // When the remaining count is unknown, the string grows one chunk at a time. A false length of
    // 4 GB over 10 bytes therefore allocates only 64 KiB before the read throws.
    while (done < length) {
        const std::size_t chunk = std::min<std::size_t>(length - done, kReadChunk);
        s.resize(done + chunk);
        source.read(&s[done], chunk);
        done += chunk;
    }
}

template <class M, class Source>
std::any readMat(Source& source) {
    M m;
    for (int i = 0; i < M::size; ++i) readElement(source, m[i]);
    return m;
}

template <class Source>
void read(Source& source, std::vector<ParameterMap>& maps, int depth) {
    const std::uint32_t count = readU32(source);
    // Each map costs at least its 4-byte count, which makes that the minimum per item.
    checkAnnounced(source, count, kMinMapBytes);
    maps.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Maps are pushed one at a time with no reserve by count, so memory follows the data
        // actually read.
        ParameterMap m;
        // The caller has already raised depth for tag 41, so every map in the vector sits exactly
        // one level down.
        read(source, m, depth);
        maps.push_back(std::move(m));
    }
}

template <class Source>
void read(Source& source, std::any& value, int depth) {
    // The word is reinterpreted as signed; any value outside the cases falls to default and throws
    // unknown_type.
    const std::int32_t tag = static_cast<std::int32_t>(readU32(source));
    switch (tag) {
    case 1: {
        std::string s;
        readText(source, s);
        value = std::move(s);
        return;
    }
    // Any nonzero word reads as true, so decoding and re-encoding turns 7 into 1.
    case 2: value = readU32(source) != 0; return;
    case 3: { int i; readElement(source, i); value = i; return; }
    case 4: { float f; readElement(source, f); value = f; return; }
    case 5: value = readMat<sml::mat<float, 2, 1>>(source); return;
    case 6: value = readMat<sml::mat<float, 3, 1>>(source); return;
    case 7: value = readMat<sml::mat<float, 4, 1>>(source); return;
    case 8: value = readMat<sml::mat<float, 3, 3>>(source); return;
    case 9: value = readMat<sml::mat<float, 3, 4>>(source); return;
    case 10: value = readMat<sml::mat<float, 4, 4>>(source); return;
    case 11: value = readMat<sml::mat<int, 2, 1>>(source); return;
    case 12: value = readMat<sml::mat<int, 3, 1>>(source); return;
    case 13: value = readMat<sml::mat<int, 4, 1>>(source); return;
    case 14: { double d; readElement(source, d); value = d; return; }
    case 15: value = readMat<sml::mat<double, 2, 1>>(source); return;
    case 16: value = readMat<sml::mat<double, 3, 1>>(source); return;
    case 17: value = readMat<sml::mat<double, 4, 1>>(source); return;
    case 18: value = readMat<sml::mat<double, 3, 3>>(source); return;
    case 19: value = readMat<sml::mat<double, 3, 4>>(source); return;
    case 20: value = readMat<sml::mat<double, 4, 4>>(source); return;
    case 40: {
        // The check comes before recursing, so deeply nested tag-40 input is refused instead of
        // exhausting the stack.
        if (depth >= max_nesting_depth) throw corrupt_data("any_map data nests too deeply");
        ParameterMap m;
        read(source, m, depth + 1);
        value = std::move(m);
        return;
    }
    case 41: {
        if (depth >= max_nesting_depth) throw corrupt_data("any_map data nests too deeply");
        std::vector<ParameterMap> v;
        read(source, v, depth + 1);
        value = std::move(v);
        return;
    }
    default: throw unknown_type();
    }
}

template <class Source>
void read(Source& source, ParameterMap& map, int depth) {
    const std::uint32_t count = readU32(source);
    if (count == 0) return;
    checkAnnounced(source, count, kMinEntryBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        readText(source, key);
        std::any value;
        read(source, value, depth);
        // Assignment lets a later duplicate key replace an earlier one, while entries already in
        // map that the data doesn't name stay.
        map[key] = std::move(value);
    }
}

}  // namespace detail

void write(std::ostream& out, const ParameterMap& map) {
    detail::StreamSink sink(out);
    detail::write(sink, map);
}

// Depth starts at 0, so the limit counts only maps nested inside the top-level one.
void read(std::istream& in, ParameterMap& map) {
    detail::StreamSource source(in);
    detail::read(source, map, 0);
}

void write(iptr<i_serializer_t> out, const ParameterMap& map) {
    // SerializerSink calls through the raw pointer without checking it, so out must not be null.
    detail::SerializerSink sink(out.get());
    detail::write(sink, map);
}

void read(iptr<i_serializer_t> in, ParameterMap& map) {
    detail::SerializerSource source(in.get());
    detail::read(source, map, 0);
}

// These only swap the argument order of write and read.
void serialize(const ParameterMap& map, iptr<i_serializer_t> out) { write(out, map); }
void deserialize(ParameterMap& map, iptr<i_serializer_t> in) { read(in, map); }

}  // namespace iface
