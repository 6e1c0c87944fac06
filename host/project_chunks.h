// The stored form of a project inside a host model, without the interpreter:
// zlib compression, chunks of at most 10,000,000 compressed bytes, three bytes
// per Integer, and the reader that turns the entries back into the bytes.
// model_data.h binds it to the model's attribute dictionary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Largest chunk of compressed bytes kept in one Array.
constexpr unsigned long kProjectChunkSize = 10000000;
// Stored sizes are 32-bit signed numbers.
constexpr unsigned long long kProjectMaxSize = 0x7FFFFFFF;
// zlib never expands data by more than this factor (plus a small constant).
constexpr unsigned long long kZlibMaxRatio = 1032;
// Largest value of one group of three bytes.
constexpr long long kProjectGroupMax = 0xFFFFFF;

// zlib `compress` of the bytes into a new[] buffer the caller frees; a count
// of 0, or a zlib failure, gives a null pointer and a length of 0.
void compressBits(const char* input, unsigned long count, char** output, unsigned long& length);
// zlib `uncompress` into `output` with room for `length` bytes; `length`
// receives the produced count. Returns zlib's result (Z_OK is 0).
int uncompressBits(const char* input, unsigned long count, char* output, unsigned long& length);

// Number of chunks for a compressed length (1 for exactly one chunk's worth).
unsigned long projectChunkCount(unsigned long long compressed_size, unsigned long chunk_size = kProjectChunkSize);

// Group j of a chunk of n bytes: bytes 3j, 3j+1, 3j+2, least significant
// first; bytes past the chunk count as zero.
unsigned long projectChunkGroup(const char* bytes, unsigned long n, unsigned long j);

// Writes one group's three bytes from `at` on, those below `out_size`, and
// moves `at` past them. False (nothing written) for a value out of range.
inline bool putProjectGroup(long long value, char* out, size_t out_size, size_t& at)
{
    if (value < 0 || value > kProjectGroupMax)
        return false;
    for (int k = 0; k < 3; ++k, ++at)
        if (at < out_size)
            out[at] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return true;
}

// The entries of a stored project as the reader asks for them.
class StoredProject
{
public:
    enum class Kind { Missing, Integer, Array, Other };
    virtual ~StoredProject() = default;
    // "serialization_v", "buffer_size" or "compressed_size": Integer (with
    // its value) only for a whole number that fits.
    virtual Kind size(const char* key, long long& value) = 0;
    // Chunk k: Array, with its element count, or what else is there.
    virtual Kind chunk(unsigned long k, size_t& elements) = 0;
    // Writes chunk k's groups (element 1 on) with putProjectGroup, never
    // past `out_size`. False when an element is not a group value. Called
    // only for a chunk that answered Array.
    virtual bool unpack(unsigned long k, char* out, size_t out_size) = 0;
};

// Reads the project bytes as the format reads them: missing sizes are 0 (and
// give empty bytes), a missing chunk is skipped without moving on, element 0
// is not read, elements past the data are ignored, a "buffer_size" larger
// than what decompresses is zero-filled. Damaged data (a size or element
// out of range or of another kind, data zlib refuses) gives empty bytes,
// false and `error`. Only what the chunks present can fill is allocated.
// `chunk_size` other than the stored one serves tests.
bool decodeProjectData(StoredProject& stored, std::vector<char>& bytes, std::string& error,
                       unsigned long chunk_size = kProjectChunkSize);
