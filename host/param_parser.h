// Reading the option hash of renderFrameStart, and the Ruby value
// converters it uses. The converters throw std::runtime_error with the text
// the caller hands on inside a TypeError.
#pragma once

#include <string>

#include "foundation/ParameterMap.h"
#include "foundation/sml.h"

// A Fixnum as int; throws "Wrong type, expected int" for anything else.
int rb_to_i(unsigned long value);
// A String's bytes; throws "Wrong type, expected string" for anything else.
std::string rb_to_s(unsigned long value);
// An Array of N Fixnums; throws "Wrong type, expected array" or
// "Wrong numer of elements, expected N".
template <int N>
sml::mat<int, N, 1> rb_to_veci(unsigned long value);

// Visits an option hash and fills a run-parameter map. Only "resolution" is
// read (an Array of two Integers); every other key is ignored.
class param_parser_t
{
public:
    explicit param_parser_t(ParameterMap* parameters) : m_parameters(parameters) {}

    // Visits every entry in the hash's order. Throws ruby_error (TypeError)
    // for a key that is not a String or a value that does not convert; the
    // message is the key, ": " and the converter's text.
    void parse(unsigned long hash);

    // The rb_hash_foreach callback (key, value, parser); answers 0 to go on.
    static int parse_param(unsigned long key, unsigned long value, unsigned long parser);
    int do_parse_param(unsigned long key, unsigned long value);

    ParameterMap* m_parameters;

private:
    std::string m_error;  // first failure; the visit stops there
};
