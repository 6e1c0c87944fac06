// Reads a project stored in a model's dictionary, built from arbitrary
// entries, through the reader the model record uses. Damaged entries must be
// refused with a reason and no bytes; nothing may allocate more than the
// entries present can decompress to; bytes that were read must be written
// and read again unchanged.
//
// Input layout (little-endian):
//   u8   chunk size: 0 the stored one, n a chunk of n bytes (several chunks
//        from a small input)
//   3 x  "serialization_v", "buffer_size", "compressed_size":
//        u8 kind (0 missing, 1 Integer, else another value) [+ i64 if Integer]
//   then chunk "0", "1", ... until the input ends:
//        u8 kind (0 missing, 1 Array, else another value)
//        for an Array: u16 element count, then that many i32 elements
//        (element 0 included; INT32_MIN stands for a value that is not an
//        Integer); the input's end cuts the Array short.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/project_chunks.h"

namespace {

constexpr int32_t kNotAnInteger = INT32_MIN;

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    template <class T>
    T take() {
        T value{};
        const size_t n = std::min(sizeof(T), m_size - m_at);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Entry {
    StoredProject::Kind kind = StoredProject::Kind::Missing;
    long long value = 0;
    std::vector<int32_t> elements;
};

class FuzzedProject : public StoredProject {
public:
    Kind size(const char* key, long long& value) override {
        const auto it = m_sizes.find(key);
        if (it == m_sizes.end()) return Kind::Missing;
        value = it->second.value;
        return it->second.kind;
    }
    Kind chunk(unsigned long k, size_t& elements) override {
        if (k >= m_chunks.size()) return Kind::Missing;
        elements = m_chunks[k].elements.size();
        return m_chunks[k].kind;
    }
    bool unpack(unsigned long k, char* out, size_t out_size) override {
        if (k >= m_chunks.size() || m_chunks[k].kind != Kind::Array) std::abort();
        size_t at = 0;
        const auto& elements = m_chunks[k].elements;
        for (size_t i = 1; i < elements.size(); ++i)
            if (elements[i] == kNotAnInteger || !putProjectGroup(elements[i], out, out_size, at)) return false;
        return true;
    }

    std::map<std::string, Entry> m_sizes;
    std::vector<Entry> m_chunks;
};

// The entries the writer stores for the bytes, in chunks of `chunk_size`.
FuzzedProject written(const std::vector<char>& bytes, unsigned long chunk_size) {
    char* compressed = nullptr;
    unsigned long length = 0;
    compressBits(bytes.data(), static_cast<unsigned long>(bytes.size()), &compressed, length);
    const std::unique_ptr<char[]> owner(compressed);
    if (!compressed) std::abort();
    FuzzedProject project;
    project.m_sizes["serialization_v"] = {StoredProject::Kind::Integer, 2, {}};
    project.m_sizes["buffer_size"] = {StoredProject::Kind::Integer, static_cast<long long>(bytes.size()), {}};
    project.m_sizes["compressed_size"] = {StoredProject::Kind::Integer, static_cast<long long>(length), {}};
    const unsigned long chunks = projectChunkCount(length, chunk_size);
    for (unsigned long k = 0; k < chunks; ++k) {
        const unsigned long offset = k * chunk_size;
        const unsigned long n = k + 1 < chunks ? chunk_size : length - offset;
        Entry chunk{StoredProject::Kind::Array, 0, {static_cast<int32_t>(n)}};
        for (unsigned long j = 0; j <= n / 3; ++j)
            chunk.elements.push_back(static_cast<int32_t>(projectChunkGroup(compressed + offset, n, j)));
        project.m_chunks.push_back(std::move(chunk));
    }
    return project;
}

StoredProject::Kind kindOf(uint8_t code, StoredProject::Kind present) {
    return code == 0 ? StoredProject::Kind::Missing : code == 1 ? present : StoredProject::Kind::Other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    const uint8_t chunkCode = input.take<uint8_t>();
    const unsigned long chunkSize = chunkCode == 0 ? kProjectChunkSize : chunkCode;

    FuzzedProject project;
    for (const char* key : {"serialization_v", "buffer_size", "compressed_size"}) {
        Entry entry;
        entry.kind = kindOf(input.take<uint8_t>(), StoredProject::Kind::Integer);
        if (entry.kind == StoredProject::Kind::Integer) entry.value = input.take<int64_t>();
        if (entry.kind != StoredProject::Kind::Missing) project.m_sizes[key] = entry;
    }
    // With a small chunk size a large claimed size means millions of chunk
    // look-ups that say nothing new: the stored chunk size covers those.
    const auto compressed = project.m_sizes.find("compressed_size");
    if (chunkCode != 0 && compressed != project.m_sizes.end() && compressed->second.value > 4096LL * chunkSize)
        return 0;

    size_t elements = 0;
    while (!input.empty()) {
        Entry chunk;
        chunk.kind = kindOf(input.take<uint8_t>(), StoredProject::Kind::Array);
        if (chunk.kind == StoredProject::Kind::Array) {
            const uint16_t count = input.take<uint16_t>();
            for (uint16_t i = 0; i < count && !input.empty(); ++i) chunk.elements.push_back(input.take<int32_t>());
            elements += chunk.elements.size();
        }
        project.m_chunks.push_back(std::move(chunk));
    }

    std::vector<char> bytes{'x'};
    std::string error;
    if (!decodeProjectData(project, bytes, error, chunkSize)) {
        if (!bytes.empty() || error.empty()) std::abort();
        return 0;
    }
    // Never more than the groups present can decompress to.
    if (bytes.size() > 3 * elements * kZlibMaxRatio + 64) std::abort();
    if (!bytes.empty() && static_cast<long long>(bytes.size()) != project.m_sizes["buffer_size"].value) std::abort();
    // The round trip compresses again: keep it to projects of a sensible size.
    if (bytes.empty() || bytes.size() > (1u << 20)) return 0;

    FuzzedProject again = written(bytes, chunkSize);
    std::vector<char> back;
    if (!decodeProjectData(again, back, error, chunkSize) || back != bytes) std::abort();
    return 0;
}
