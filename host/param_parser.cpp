/*
 * Converts Ruby values to C++ types for renderer options and walks an option hash with
 * rb_hash_foreach. parse clears the stored error and lets the interpreter call parse_param for
 * each entry, which forwards to do_parse_param on the parser passed as the callback's data. The
 * first failure is kept in m_error and stops the walk. parse raises it afterwards as a ruby_error
 * TypeError, so no C++ exception crosses the interpreter's iteration.
 */
#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host/param_parser.h"

#include <climits>
#include <stdexcept>

#include "host/ruby_util.h"

int rb_to_i(unsigned long value)
{
    // Only Fixnums pass; a Bignum or a Float fails as a wrong type even when its value would fit
    // in an int.
    if (!FIXNUM_P(value)) throw std::runtime_error("Wrong type, expected int");
    const long v = FIX2LONG(value);
    // Ruby would raise its own RangeError here; raising is deferred to the caller.
    if (v < INT_MIN || v > INT_MAX) throw std::runtime_error("Integer out of range, expected int");
    return static_cast<int>(v);
}

std::string rb_to_s(unsigned long value)
{
    std::string out;
    if (!rb_to_std_string(value, out)) throw std::runtime_error("Wrong type, expected string");
    return out;
}

template <int N>
sml::mat<int, N, 1> rb_to_veci(unsigned long value)
{
    if (!RB_TYPE_P(value, T_ARRAY)) throw std::runtime_error("Wrong type, expected array");
    const long count = RARRAY_LEN(value);
    // The count must match N exactly: for N = 2, an Array of three Integers fails with "expected
    // 2".
    if (count != N) throw std::runtime_error("Wrong numer of elements, expected " + std::to_string(N));
    sml::mat<int, N, 1> out;
    for (int i = 0; i < N; ++i) out[i] = rb_to_i(rb_ary_entry(value, i));
    return out;
}

// Explicit instantiation for N = 2, the size do_parse_param uses; no other size is defined here.
template sml::mat<int, 2, 1> rb_to_veci<2>(unsigned long value);

void param_parser_t::parse(unsigned long hash)
{
    m_error.clear();
    rb_hash_foreach(hash, reinterpret_cast<int (*)(VALUE, VALUE, VALUE)>(&param_parser_t::parse_param),
                    reinterpret_cast<VALUE>(this));
    // Raised only after rb_hash_foreach has returned, outside the interpreter's iteration.
    if (!m_error.empty()) throw ruby_error(ruby_error::type_error, m_error);
}

// Runs inside the interpreter's iteration: nothing may be thrown through it.
int param_parser_t::parse_param(unsigned long key, unsigned long value, unsigned long parser)
{
    return reinterpret_cast<param_parser_t*>(parser)->do_parse_param(key, value);
}

int param_parser_t::do_parse_param(unsigned long key, unsigned long value)
{
    // The inner try prefixes converter failures with the key, e.g. "resolution: Wrong type,
    // expected array". The outer catches cover anything else thrown here, so the callback always
    // answers ST_STOP or ST_CONTINUE.
    try {
        std::string name;
        if (!rb_to_std_string(key, name)) {
            m_error = "no implicit conversion of " + rb_value_class_name(key) + " into String";
            return ST_STOP;
        }
        if (name == "resolution") {
            try {
                (*m_parameters)["resolution"] = rb_to_veci<2>(value);
            } catch (const std::runtime_error& e) {
                m_error = name + ": " + e.what();
                return ST_STOP;
            }
        }
        return ST_CONTINUE;
    } catch (const std::exception& e) {
        m_error = e.what();
        return ST_STOP;
    } catch (...) {
        m_error = "unknown error";
        return ST_STOP;
    }
}
