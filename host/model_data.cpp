/*
 * Stores a project byte buffer in a model attribute dictionary and reads it back, with small
 * helpers for dictionaries and integer attributes reached through protected Ruby calls.
 * writeProjectData compresses the bytes and writes a version, the two sizes and numbered chunk
 * Arrays built by charBufferToArray. It checks that each entry was kept and removes leftovers; on
 * any failure it restores a snapshot of the earlier entries. readProjectData hands the dictionary
 * to decodeProjectData through DictionaryProject, whose chunk lookups must come before the
 * matching unpack calls. Ruby values that must survive collection are held in locals guarded with
 * RB_GC_GUARD.
 */
#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host/model_data.h"

#include "host/ruby_util.h"

#include <cstdio>
#include <memory>

namespace {

std::string chunk_key(unsigned long k)
{
    char text[32];
    // Keys are the decimal text of the chunk index: k = 3 gives "3".
    std::snprintf(text, sizeof(text), "%i", static_cast<int>(k));
    return text;
}

unsigned long dictionary_get(unsigned long dictionary, const char* key)
{
    return rb_pcall(dictionary, "[]", rb_utf8(key));
}

}  // namespace

// ---- chunks ----------------------------------------------------------------

unsigned long charBufferToArray(unsigned long n, const char* bytes)
{
    // The Array holds n first, then n / 3 + 1 groups; for example, n = 10 gives 4 groups and
    // length 5, the 2 + n / 3 that writeProjectData checks for.
    const unsigned long groups = n / 3 + 1;
    VALUE array = rb_ary_new_capa(static_cast<long>(groups + 1));
    rb_ary_push(array, ULONG2NUM(n));
    for (unsigned long j = 0; j < groups; ++j)
        rb_ary_push(array, LONG2FIX(static_cast<long>(projectChunkGroup(bytes, n, j))));
    return array;
}

bool arrayToCharBuffer(unsigned long array, char* out, size_t out_size)
{
    if (!RB_TYPE_P(array, T_ARRAY))
        return false;
    const long len = RARRAY_LEN(array);
    size_t at = 0;
    // Element 0, the stored length, is skipped. Each later element must be a Fixnum that
    // putProjectGroup accepts at the running position at, or the whole unpack fails.
    for (long i = 1; i < len; ++i) {
        const VALUE e = RARRAY_AREF(array, i);
        if (!FIXNUM_P(e) || !putProjectGroup(FIX2LONG(e), out, out_size, at))
            return false;
    }
    return true;
}

// ---- dictionaries ----------------------------------------------------------

unsigned long getDictionary(const std::string& name, bool create)
{
    // With no active model this answers nil without calling into Ruby; deleteDictionary does the
    // same.
    const unsigned long model = getActiveModel();
    if (NIL_P(model))
        return Qnil;
    return getDictionary(model, name, create);
}

unsigned long getDictionary(unsigned long model, const std::string& name, bool create)
{
    // create decides whether the host makes a missing dictionary or answers nil.
    return rb_pcall(model, "attribute_dictionary", rb_utf8(name), create ? Qtrue : Qfalse);
}

unsigned long deleteDictionary(const std::string& name)
{
    const unsigned long model = getActiveModel();
    if (NIL_P(model))
        return Qnil;
    return deleteDictionary(model, name);
}

unsigned long deleteDictionary(unsigned long model, const std::string& name)
{
    const unsigned long dictionaries = rb_pcall(model, "attribute_dictionaries");
    // A model with no dictionaries at all answers nil and nothing is deleted.
    if (NIL_P(dictionaries))
        return Qnil;
    return rb_pcall(dictionaries, "delete", rb_utf8(name));
}

bool getIntegerAttribute(unsigned long dictionary, const char* key, long long& out)
{
    const unsigned long v = dictionary_get(dictionary, key);
    // A missing key, a non-integer and a value rb_to_long_long cannot convert all answer false.
    if (!RB_INTEGER_TYPE_P(v))
        return false;
    return rb_to_long_long(v, out);
}

int getIntAttribute(unsigned long dictionary, const char* key)
{
    long long v = 0;
    // 0 stands for missing, non-integer and out-of-range values alike, so a stored 0 cannot be
    // told apart from them.
    if (!getIntegerAttribute(dictionary, key, v) || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int>(v);
}

unsigned int getUIntAttribute(unsigned long dictionary, const char* key)
{
    long long v = 0;
    // The accepted range runs from INT32_MIN to UINT32_MAX; a negative value wraps, so -1 comes
    // back as 4294967295.
    if (!getIntegerAttribute(dictionary, key, v) || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
        return 0;
    return static_cast<unsigned int>(v);
}

unsigned long getDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key)
{
    return rb_pcall(entity, "get_attribute", rb_utf8(dictionary), rb_utf8(key));
}

bool getDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key,
                            std::string& out)
{
    const unsigned long v = getDictionaryAttribute(entity, dictionary, key);
    // nil, meaning no such attribute, answers false and leaves out untouched.
    if (NIL_P(v))
        return false;
    return rb_to_std_string(v, out);
}

unsigned long setDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key,
                                     unsigned long value)
{
    return rb_pcall(entity, "set_attribute", rb_utf8(dictionary), rb_utf8(key), value);
}

bool getDictAttr(unsigned long entity, const std::string& dictionary, const std::string& key,
                 unsigned long long& out)
{
    const unsigned long v = getDictionaryAttribute(entity, dictionary, key);
    long long n = 0;
    if (NIL_P(v) || !rb_to_long_long(v, n))
        return false;
    // Only the low 32 bits are kept; they are read as signed, then sign-extended, so a stored -1
    // comes back as 0xFFFFFFFFFFFFFFFF.
    out = static_cast<unsigned long long>(static_cast<long long>(static_cast<int>(n)));
    return true;
}

bool setDictAttr(unsigned long entity, const std::string& dictionary, const std::string& key,
                 const unsigned long long& value)
{
    // Only the low 32 bits are stored, as a signed int: 0x100000005 becomes 5, and 0xFFFFFFFF
    // becomes -1.
    const int v = static_cast<int>(static_cast<unsigned int>(value & 0xFFFFFFFFull));
    return !NIL_P(setDictionaryAttribute(entity, dictionary, key, INT2NUM(v)));
}

// ---- project data ----------------------------------------------------------

namespace {

// Stores one entry; a host that raises, or keeps another value, refuses it.
bool store_entry(unsigned long dictionary, const std::string& key, unsigned long value, long expected_length,
                 std::string& error)
{
    bool raised = false;
    const unsigned long argv[2] = {rb_utf8(key), value};
    // The method id is looked up once and kept for every later call.
    static const unsigned long assign = rb_method_id("[]=");
    rb_pcallv(dictionary, assign, 2, argv, &raised);
    if (!raised) {
        const VALUE stored = dictionary_get(dictionary, key.c_str());
        // A chunk counts as kept if it is an Array of the expected length; -1 skips that test, and
        // other entries must compare equal to the value given.
        const bool kept = expected_length >= 0
                              ? RB_TYPE_P(stored, T_ARRAY) && RARRAY_LEN(stored) == expected_length
                              : rb_equal(stored, value) == Qtrue;
        if (kept)
            return true;
    }
    // The Ruby error text is added only when the assignment raised; a silent refusal names just
    // the key.
    error = "the model refused the entry \"" + key + "\"" + (raised ? ": " + rb_last_error() : std::string());
    return false;
}

// The dictionary's entries as a Hash (key => value), nil without a dictionary.
VALUE snapshot(unsigned long dictionary)
{
    if (NIL_P(dictionary))
        return Qnil;
    VALUE entries = rb_hash_new();
    // A keys answer that is not an Array yields an empty snapshot rather than an error.
    const VALUE keys = rb_pcall(dictionary, "keys");
    for (long i = 0; RB_TYPE_P(keys, T_ARRAY) && i < RARRAY_LEN(keys); ++i) {
        const VALUE key = RARRAY_AREF(keys, i);
        rb_hash_aset(entries, key, rb_pcall(dictionary, "[]", key));
    }
    return entries;
}

// Removes every entry whose key `keep` does not hold (nil keeps none).
bool drop_other_entries(unsigned long dictionary, VALUE keep)
{
    const VALUE keys = rb_pcall(dictionary, "keys");
    bool ok = true;
    for (long i = 0; RB_TYPE_P(keys, T_ARRAY) && i < RARRAY_LEN(keys); ++i) {
        const VALUE key = RARRAY_AREF(keys, i);
        // rb_hash_lookup2 with Qundef as its default tells a missing key from one mapped to nil or
        // false.
        if (!NIL_P(keep) && rb_hash_lookup2(keep, key, Qundef) != Qundef)
            continue;
        bool raised = false;
        static const unsigned long remove = rb_method_id("delete_key");
        rb_pcallv(dictionary, remove, 1, &key, &raised);
        // The loop goes on after a failed removal so that as many entries as possible go, but the
        // failure is still reported.
        ok = ok && !raised;
    }
    return ok;
}

int restore_entry(VALUE key, VALUE value, VALUE dictionary)
{
    const unsigned long argv[2] = {key, value};
    static const unsigned long assign = rb_method_id("[]=");
    // Failures are ignored here; restore checks the result as a whole afterwards.
    rb_pcallv(dictionary, assign, 2, argv);
    return ST_CONTINUE;
}

// Puts the dictionary back as the snapshot had it (removes it when there was none).
bool restore(unsigned long model, const std::string& name, unsigned long dictionary, VALUE before)
{
    if (NIL_P(before)) {
        // A dictionary that did not exist before is undone by deleting it; success means it is
        // gone.
        deleteDictionary(model, name);
        return NIL_P(getDictionary(model, name, false));
    }
    drop_other_entries(dictionary, before);
    rb_hash_foreach(before, reinterpret_cast<int (*)(ANYARGS)>(restore_entry), dictionary);
    // Success means the dictionary now matches the snapshot entry for entry.
    return rb_equal(snapshot(dictionary), before) == Qtrue;
}

}  // namespace

bool copyDictionary(unsigned long model, const std::string& from, const std::string& to, std::string& error)
{
    const unsigned long source = getDictionary(model, from, false);
    // A missing source counts as success, with nothing copied.
    if (NIL_P(source))
        return true;
    VALUE entries = snapshot(source);
    const unsigned long target = getDictionary(model, to, true);
    if (NIL_P(target)) {
        error = "the model gave no attribute dictionary \"" + to + "\"";
        return false;
    }
    const VALUE keys = rb_funcall(entries, rb_intern("keys"), 0);
    for (long i = 0; i < RARRAY_LEN(keys); ++i) {
        const VALUE key = RARRAY_AREF(keys, i);
        std::string text;
        if (!rb_to_std_string(key, text)) {
            error = "a key of \"" + from + "\" is not text";
            // On any failure the target dictionary is deleted altogether, including any entries it
            // held before the copy.
            deleteDictionary(model, to);
            return false;
        }
        if (!store_entry(target, text, rb_hash_aref(entries, key), -1, error)) {
            deleteDictionary(model, to);
            return false;
        }
    }
    // Keeps the snapshot Hash reachable through the loop, which reads its keys and values from it.
    RB_GC_GUARD(entries);
    return true;
}

bool writeProjectData(unsigned long model, const std::string& name, const std::vector<char>& bytes,
                      std::string& error)
{
    // An empty buffer writes nothing and leaves any stored project in place.
    if (bytes.empty())
        return true;
    if (bytes.size() > kProjectMaxSize) {
        error = "the project is too large to store in the model";
        return false;
    }
    // Compress before touching the dictionary.
    char* compressed = nullptr;
    unsigned long compressed_size = 0;
    compressBits(bytes.data(), static_cast<unsigned long>(bytes.size()), &compressed, compressed_size);
    // Takes the compressed buffer so that every return below frees it.
    std::unique_ptr<char[]> owner(compressed);
    if (!compressed || compressed_size == 0) {
        error = "the project could not be compressed";
        return false;
    }
    if (compressed_size > kProjectMaxSize) {
        error = "the compressed project is too large to store in the model";
        return false;
    }

    // The entries stored before are kept aside (referenced from this frame)
    // and put back if the host refuses any part of the new project: a save
    // never leaves the model with no project or half of one.
    unsigned long dictionary = getDictionary(model, name, false);
    // The snapshot is taken before the dictionary may be created, so a nil snapshot marks a
    // dictionary that did not exist, and restore then deletes it.
    VALUE before = snapshot(dictionary);
    if (NIL_P(dictionary))
        dictionary = getDictionary(model, name, true);
    if (NIL_P(dictionary)) {
        error = "the model gave no attribute dictionary";
        return false;
    }

    // The && chain stops at the first refused entry, leaving error as store_entry set it.
    bool ok = store_entry(dictionary, "serialization_v", INT2NUM(2), -1, error) &&
              store_entry(dictionary, "buffer_size", INT2NUM(static_cast<int>(bytes.size())), -1, error) &&
              store_entry(dictionary, "compressed_size", INT2NUM(static_cast<int>(compressed_size)), -1, error);
    const unsigned long chunks = projectChunkCount(compressed_size);
    VALUE written = rb_hash_new();
    for (const char* key : {"serialization_v", "buffer_size", "compressed_size"})
        rb_hash_aset(written, rb_utf8(key), Qtrue);
    for (unsigned long k = 0; ok && k < chunks; ++k) {
        const unsigned long offset = k * kProjectChunkSize;
        // Every chunk but the last holds kProjectChunkSize bytes; the last takes the rest,
        // compressed_size minus its offset.
        const unsigned long n = k + 1 < chunks ? kProjectChunkSize : compressed_size - offset;
        ok = store_entry(dictionary, chunk_key(k), charBufferToArray(n, compressed + offset),
                         static_cast<long>(2 + n / 3), error);
        // Each chunk key is marked as written, so drop_other_entries keeps it and removes stale
        // higher chunks of a longer earlier project.
        rb_hash_aset(written, rb_utf8(chunk_key(k)), Qtrue);
    }
    // Stale chunks of a longer project, and whatever else was there, go.
    if (ok && !drop_other_entries(dictionary, written)) {
        // A refused removal fails the save, and the restore below then rolls the entries back.
        error = "the model refused to remove an old entry";
        ok = false;
    }
    if (!ok && !restore(model, name, dictionary, before))
        error += "; the project stored before could not be put back";
    RB_GC_GUARD(before);
    RB_GC_GUARD(written);
    return ok;
}

namespace {

// The model's dictionary as the reader sees it. The chunk Arrays looked up
// are kept in a Ruby Array of our own, so they live while they are read.
class DictionaryProject : public StoredProject
{
public:
    explicit DictionaryProject(unsigned long dictionary) : m_chunks(rb_ary_new()), m_dictionary(dictionary) {}

    Kind size(const char* key, long long& value) override
    {
        const VALUE v = dictionary_get(m_dictionary, key);
        // Missing, Integer and Other let decodeProjectData tell an absent size from a malformed
        // one.
        if (NIL_P(v))
            return Kind::Missing;
        return RB_INTEGER_TYPE_P(v) && rb_to_long_long(v, value) ? Kind::Integer : Kind::Other;
    }

    Kind chunk(unsigned long k, size_t& elements) override
    {
        const VALUE v = dictionary_get(m_dictionary, chunk_key(k).c_str());
        // Each looked-up value, nil included, is stored at index k to keep it alive and to let
        // unpack find it, so chunk(k) must come before unpack(k).
        rb_ary_store(m_chunks, static_cast<long>(k), v);
        if (NIL_P(v))
            return Kind::Missing;
        if (!RB_TYPE_P(v, T_ARRAY))
            return Kind::Other;
        elements = static_cast<size_t>(RARRAY_LEN(v));
        return Kind::Array;
    }

    bool unpack(unsigned long k, char* out, size_t out_size) override
    {
        // An index never looked up gives nil, which arrayToCharBuffer rejects.
        return arrayToCharBuffer(rb_ary_entry(m_chunks, static_cast<long>(k)), out, out_size);
    }

    VALUE m_chunks;

private:
    unsigned long m_dictionary;
};

}  // namespace

bool readProjectData(unsigned long model, const std::string& name, std::vector<char>& bytes, std::string& error)
{
    // bytes is emptied first, so a failed or absent read leaves no stale data.
    bytes.clear();
    const unsigned long dictionary = getDictionary(model, name, false);
    // A model without the dictionary has no project: the read succeeds with empty bytes.
    if (NIL_P(dictionary))
        return true;
    DictionaryProject stored(dictionary);
    const bool ok = decodeProjectData(stored, bytes, error);
    RB_GC_GUARD(stored.m_chunks);
    return ok;
}
