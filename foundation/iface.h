#pragma once

#include <any>
#include <cstddef>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "foundation/ParameterMap.h"
#include "foundation/sml.h"

// The binary encoding of parameter maps: little-endian, no header; an entry
// count, then per entry (in key order) the key, a type tag and the payload.

namespace iface {

class unknown_type : public std::runtime_error {
public:
    unknown_type() : std::runtime_error("unknown type in the any_map") {}
};

class key_not_found : public std::runtime_error {
public:
    explicit key_not_found(const std::string& key) : std::runtime_error("key not found in any_map: " + key) {}
};

// Data that ends early, announces more than it holds, or nests too deeply.
class corrupt_data : public std::runtime_error {
public:
    explicit corrupt_data(const std::string& what) : std::runtime_error(what) {}
};

// Nested maps (and vectors of maps) deeper than this are refused on reading.
constexpr int max_nesting_depth = 64;

// An abstract byte sink and source.
class i_serializer_t {
public:
    virtual ~i_serializer_t() = default;
    virtual void write(const void* buffer, std::size_t length) = 0;
    // Fills the buffer; returns how many bytes it could deliver.
    virtual std::size_t read(void* buffer, std::size_t length) = 0;
};

// A non-owning pointer to an interface; the serialiser only calls through it.
template <class T>
class iptr {
public:
    iptr(T* p = nullptr) : m_p(p) {}
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p;
};

void write(std::ostream& out, const ParameterMap& map);
// Reads one encoded map and merges it into `map` (later values win).
// Throws unknown_type for an undefined tag and corrupt_data for data that is
// cut off, announces more than it holds or nests too deeply; entries read
// before the failure stay merged.
void read(std::istream& in, ParameterMap& map);
void write(iptr<i_serializer_t> out, const ParameterMap& map);
void read(iptr<i_serializer_t> in, ParameterMap& map);
void serialize(const ParameterMap& map, iptr<i_serializer_t> out);
void deserialize(ParameterMap& map, iptr<i_serializer_t> in);

// The value under `key`, which must hold exactly T: key_not_found when the
// key is absent, std::bad_any_cast when the type differs.
template <class T>
T get(const ParameterMap& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end()) throw key_not_found(key);
    return std::any_cast<T>(it->second);
}

}  // namespace iface
