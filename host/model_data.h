// Project data inside a host model: the chunks of project_chunks.h stored as
// Ruby Arrays in an attribute dictionary, and attribute-dictionary helpers.
// Ruby values are unsigned long.
#pragma once

#include "host/project_chunks.h"

#include <cstddef>
#include <string>
#include <vector>

// The Ruby Array of one chunk: [n, g0, g1, ...], 2 + n / 3 elements, each
// group three bytes least significant first, bytes past the chunk zero.
unsigned long charBufferToArray(unsigned long n, const char* bytes);
// Writes the groups of a chunk Array (from element 1) to `out`, three bytes
// each, never past `out_size` bytes. False when the value is not an Array or
// an element is not an Integer in 0..16,777,215.
bool arrayToCharBuffer(unsigned long array, char* out, size_t out_size);

// Attribute dictionaries (names and keys are UTF-8).
unsigned long getDictionary(const std::string& name, bool create);
unsigned long getDictionary(unsigned long model, const std::string& name, bool create);
unsigned long deleteDictionary(const std::string& name);
unsigned long deleteDictionary(unsigned long model, const std::string& name);
int getIntAttribute(unsigned long dictionary, const char* key);
unsigned int getUIntAttribute(unsigned long dictionary, const char* key);
// The attribute as a whole number; false when missing or not an Integer.
bool getIntegerAttribute(unsigned long dictionary, const char* key, long long& out);
unsigned long getDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key);
bool getDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key,
                            std::string& out);
unsigned long setDictionaryAttribute(unsigned long entity, const std::string& dictionary, const std::string& key,
                                     unsigned long value);
bool getDictAttr(unsigned long entity, const std::string& dictionary, const std::string& key,
                 unsigned long long& out);
bool setDictAttr(unsigned long entity, const std::string& dictionary, const std::string& key,
                 const unsigned long long& value);

// Copies every entry of the dictionary `from` into `to` (created when
// missing). False, with no `to` left behind, when the host refuses one.
bool copyDictionary(unsigned long model, const std::string& from, const std::string& to, std::string& error);

// Stores the project bytes in the model's dictionary `name`, replacing what
// was there. False when the host refuses any entry: the entries stored
// before are then put back as they were.
bool writeProjectData(unsigned long model, const std::string& name, const std::vector<char>& bytes,
                      std::string& error);
// Reads the project bytes back. An absent dictionary or a size of 0 gives
// empty bytes and true; damaged data gives empty bytes, false and `error`.
bool readProjectData(unsigned long model, const std::string& name, std::vector<char>& bytes, std::string& error);
