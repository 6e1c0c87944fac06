// Small helpers through which the rest of the system talks to the host's Ruby.
//
// Ruby values are held as unsigned long (the interpreter's VALUE on the
// platforms we build for); this header deliberately does not include ruby.h,
// whose macros clash with the standard library and wx.
//
// Every call into a host method goes through rb_protect: a Ruby exception
// raised by the host never longjmps over C++ frames. A failed call answers
// nil (or the documented fallback) and leaves one line in the log.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class wxString;

// The interpreter's special constants (checked against ruby.h in ruby_util.cpp).
constexpr unsigned long rb_false_value = 0x00;
constexpr unsigned long rb_true_value = 0x14;
constexpr unsigned long rb_nil_value = 0x08;
inline unsigned long rb_bool(bool b) { return b ? rb_true_value : rb_false_value; }

// ---- host access ---------------------------------------------------------

unsigned long getActiveModel();
unsigned long getActiveView();
std::string getModelGUID(unsigned long model);
std::string getActiveModelGUID();
void refreshViewport();
bool getActiveModelPath(std::filesystem::path& out);
bool getActiveModelFolder(std::filesystem::path& out);
// Start time in seconds of a scene page in the host's slideshow; -1 when the
// page index is out of range. With `flag` the page's own delay is included.
float getPageTime(int page, bool flag);

// ---- strings ---------------------------------------------------------------

// A Ruby String of `text` in the interpreter's encoding named `encoding`.
unsigned long rb_enc_str_new_2(const char* text, const char* encoding);
// A Ruby String of the text's UTF-8 bytes, no encoding set.
unsigned long rb_str(const wxString& text);
// The text without the byte sequences that are not valid UTF-8.
std::string drop_invalid_utf8(const std::string& text);
// A UTF-8 Ruby String of the bytes.
unsigned long rb_utf8(const std::string& text);

// ---- protected calls -------------------------------------------------------

// Interned method name (cached by the caller in a function-local static).
unsigned long rb_method_id(const char* name);

// recv.method(*argv) under rb_protect. On a Ruby exception: answers nil,
// logs the exception and, when given, sets *raised.
unsigned long rb_pcallv(unsigned long recv, unsigned long method_id, int argc,
                        const unsigned long* argv, bool* raised = nullptr);

template <class... Args>
unsigned long rb_pcall(unsigned long recv, const char* method, Args... args)
{
    const unsigned long argv[sizeof...(Args) + 1] = {static_cast<unsigned long>(args)..., 0};
    return rb_pcallv(recv, rb_method_id(method), static_cast<int>(sizeof...(Args)), argv);
}

// Evaluates a script under rb_protect; false (and a log line) when it raised.
bool rb_eval_protected(const std::string& script, unsigned long* result = nullptr);

// A constant looked up under rb_protect (nil when missing); `scope` 0 means
// the top level (Object).
unsigned long rb_const_protected(unsigned long scope, const char* name);

// A class variable ("@@name") of a module under rb_protect; nil when missing.
unsigned long rb_cvar_protected(unsigned long module, const char* name);

// Text of the last Ruby exception caught by the protected calls.
std::string rb_last_error();

// ---- value tests and conversions that never raise ------------------------

bool rb_is_nil(unsigned long v);
bool rb_is_true(unsigned long v);   // exactly true
bool rb_is_false(unsigned long v);  // exactly false
bool rb_is_string(unsigned long v);
bool rb_is_array(unsigned long v);
bool rb_is_hash(unsigned long v);
bool rb_is_integer(unsigned long v);  // Fixnum or Bignum
bool rb_is_fixnum(unsigned long v);
bool rb_is_numeric(unsigned long v);  // Integer or Float
// The String's bytes; false (out untouched) when not a String.
bool rb_to_std_string(unsigned long v, std::string& out);
// Integer or Float (truncated) as long long; false when not numeric or out of range.
bool rb_to_long_long(unsigned long v, long long& out);
bool rb_to_double(unsigned long v, double& out);
// The value's class name ("" when it cannot be read).
std::string rb_value_class_name(unsigned long v);

// Ruby arrays and hashes (no method calls, so nothing raises).
unsigned long rb_new_array(long capacity = 0);
void rb_array_push(unsigned long array, unsigned long value);
long rb_array_length(unsigned long array);  // -1 when not an Array
unsigned long rb_array_at(unsigned long array, long index);  // nil out of range
unsigned long rb_int(long long v);
unsigned long rb_float(double v);

// ---- boundary between Ruby and C++ ----------------------------------------

// Thrown inside a module function to raise a Ruby exception once every C++
// local is gone (see rb_guard).
class ruby_error : public std::runtime_error
{
public:
    enum kind_t { type_error, argument_error, runtime_error };
    ruby_error(kind_t kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}
    kind_t kind() const { return m_kind; }

private:
    kind_t m_kind;
};

// Plain record of an exception to raise after the C++ frames are unwound.
struct rb_pending_error_t
{
    int kind = -1;  // -1: none
    char message[512] = {0};
};

void rb_pending_set(rb_pending_error_t& pending, int kind, const char* message);
[[noreturn]] void rb_pending_raise(const rb_pending_error_t& pending);
void rb_guard_log(const char* where, const char* what);

// Runs `body` (returning a Ruby value) at the boundary of a module function,
// timer or callback: no C++ exception leaves it. A `ruby_error` becomes the
// matching Ruby exception, raised only after `body` and its locals are gone;
// any other exception is logged and answers `on_error` (false by default).
// The frames that the raise then skips (this one and the caller's Ruby entry
// function) hold nothing that needs destruction.
template <class F>
unsigned long rb_guard(const char* where, F&& body, unsigned long on_error = rb_false_value)
{
    rb_pending_error_t pending;
    unsigned long result = on_error;
    try {
        result = body();
    } catch (const ruby_error& e) {
        rb_pending_set(pending, e.kind(), e.what());
    } catch (const std::exception& e) {
        rb_guard_log(where, e.what());
        result = on_error;
    } catch (...) {
        rb_guard_log(where, "unknown exception");
        result = on_error;
    }
    if (pending.kind >= 0)
        rb_pending_raise(pending);
    return result;
}
