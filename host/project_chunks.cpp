#include "host/project_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <new>

// ---- compression -----------------------------------------------------------

void compressBits(const char* input, unsigned long count, char** output, unsigned long& length)
{
    *output = nullptr;
    length = 0;
    if (count == 0)
        return;
    uLongf bound = compressBound(count);
    char* buffer = new (std::nothrow) char[bound];
    if (!buffer)
        return;
    if (compress(reinterpret_cast<Bytef*>(buffer), &bound, reinterpret_cast<const Bytef*>(input), count) != Z_OK) {
        delete[] buffer;
        return;
    }
    *output = buffer;
    length = bound;
}

int uncompressBits(const char* input, unsigned long count, char* output, unsigned long& length)
{
    if (length == 0)
        return Z_OK;
    uLongf produced = length;
    const int rc = uncompress(reinterpret_cast<Bytef*>(output), &produced, reinterpret_cast<const Bytef*>(input), count);
    length = produced;
    return rc;
}

// ---- chunks ----------------------------------------------------------------

unsigned long projectChunkCount(unsigned long long compressed_size, unsigned long chunk_size)
{
    if (compressed_size == chunk_size)
        return 1;
    return static_cast<unsigned long>(compressed_size / chunk_size + 1);
}

unsigned long projectChunkGroup(const char* bytes, unsigned long n, unsigned long j)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    unsigned long v = 0;
    for (unsigned long k = 0; k < 3; ++k) {
        const unsigned long at = 3 * j + k;
        if (at < n)
            v |= static_cast<unsigned long>(b[at]) << (8 * k);
    }
    return v;
}

// ---- reading ---------------------------------------------------------------

bool decodeProjectData(StoredProject& stored, std::vector<char>& bytes, std::string& error, unsigned long chunk_size)
{
    bytes.clear();
    // A missing entry reads as 0; one that is there must be a whole number.
    long long version = 0, buffer_size = 0, compressed_size = 0;
    const char* keys[] = {"serialization_v", "buffer_size", "compressed_size"};
    long long* values[] = {&version, &buffer_size, &compressed_size};
    for (int i = 0; i < 3; ++i) {
        const StoredProject::Kind kind = stored.size(keys[i], *values[i]);
        if (kind == StoredProject::Kind::Missing) {
            *values[i] = 0;
        } else if (kind != StoredProject::Kind::Integer) {
            error = std::string("\"") + keys[i] + "\" is not a whole number";
            return false;
        }
    }
    if (buffer_size == 0 || compressed_size == 0)
        return true;

    // Sizes are checked before anything is allocated.
    if (buffer_size < 0 || compressed_size < 0 || static_cast<unsigned long long>(buffer_size) > kProjectMaxSize ||
        static_cast<unsigned long long>(compressed_size) > kProjectMaxSize) {
        error = "stored sizes out of range";
        return false;
    }
    const size_t total = static_cast<size_t>(compressed_size);
    unsigned long chunks = static_cast<unsigned long>(total / chunk_size);
    if (version != 1)
        chunks += 1;
    if (chunks < 1 || total == chunk_size)
        chunks = 1;

    // Where each chunk lands; a missing chunk leaves the offset where it was.
    // Only what the chunks can fill is allocated: a size larger than the
    // data costs nothing. A chunk holding less than its share (damaged data)
    // leaves a hole the stream cannot cross: the chunks after it are not
    // laid out, so the hole never counts as data that could decompress.
    std::vector<size_t> offsets(chunks, SIZE_MAX);
    size_t offset = 0, needed = 0;
    bool hole = false;
    for (unsigned long k = 0; k < chunks; ++k) {
        size_t elements = 0;
        const StoredProject::Kind kind = stored.chunk(k, elements);
        if (kind == StoredProject::Kind::Missing)
            continue;
        if (kind != StoredProject::Kind::Array) {
            error = "chunk " + std::to_string(k) + " is not an Array";
            return false;
        }
        if (hole)
            continue;
        offsets[k] = offset;
        const size_t groups = elements > 1 ? elements - 1 : 0;
        const size_t share = (k + 1 < chunks ? std::min(offset + chunk_size, total) : total) - offset;
        const size_t held = std::min(3 * groups, share);
        needed = std::max(needed, offset + held);
        hole = held < share;
        offset += share;
    }
    // zlib never makes more than this of the bytes that are there.
    if (static_cast<unsigned long long>(buffer_size) > static_cast<unsigned long long>(needed) * kZlibMaxRatio + 64) {
        error = "stored sizes do not fit the stored data";
        return false;
    }
    std::vector<char> compressed;
    try {
        compressed.assign(needed + 8, 0);
        bytes.assign(static_cast<size_t>(buffer_size), 0);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        error = "not enough memory for the stored project";
        return false;
    }
    for (unsigned long k = 0; k < chunks; ++k) {
        if (offsets[k] == SIZE_MAX || offsets[k] >= compressed.size())
            continue;
        if (!stored.unpack(k, compressed.data() + offsets[k], compressed.size() - offsets[k])) {
            bytes.clear();
            error = "chunk " + std::to_string(k) + " holds a value that is not three bytes";
            return false;
        }
    }
    // zlib stops at the end of its stream; what it does not produce of a
    // larger "buffer_size" stays zero.
    unsigned long produced = static_cast<unsigned long>(buffer_size);
    const int rc = uncompressBits(compressed.data(), static_cast<unsigned long>(compressed.size()), bytes.data(),
                                  produced);
    if (rc != Z_OK) {
        bytes.clear();
        error = rc == Z_BUF_ERROR ? "the stored project is incomplete or larger than its size"
                                  : "the stored project does not decompress";
        return false;
    }
    return true;
}
