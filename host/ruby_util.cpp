/*
 * Wraps interpreter calls so that a Ruby exception never unwinds through C++ frames. Each call
 * goes through a trampoline under rb_protect. On failure, take_exception clears the pending
 * exception, stores "context: Class: message" for rb_last_error and logs it through the extension
 * instance, while the wrapper returns nil or false. On top of this sit accessors for the host
 * model (active model, view, GUID, path, slideshow page times), string and number converters,
 * Array helpers, and a pending-error record that is raised later as TypeError, ArgumentError or
 * RuntimeError.
 */
#define RUBY_DONT_SUBST
#include <ruby.h>
#include <ruby/encoding.h>

#include "host/ruby_util.h"

#include "host/SketchUpExtension.h"

#include <wx/string.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// Values cross into other files as unsigned long, and rb_false_value, rb_true_value and
// rb_nil_value stand for the special constants there. These asserts stop the build if the
// interpreter disagrees.
static_assert(std::is_same<VALUE, unsigned long>::value, "Ruby values are held as unsigned long");
static_assert(RUBY_Qfalse == rb_false_value && RUBY_Qtrue == rb_true_value && RUBY_Qnil == rb_nil_value,
              "Ruby special constants");

namespace {

// Text of the most recent failure. Each take_exception overwrites it; a later successful call does
// not clear it.
std::string g_last_error;

// Method name interned once per call site.
#define RB_METHOD(name) ([]() -> ID { static const ID id = rb_intern2(name, sizeof(name) - 1); return id; }())

// rb_protect hands its callback a single VALUE, so receiver, method and arguments travel as a
// pointer to this struct on the caller's stack.
struct call_args_t
{
    VALUE recv;
    ID mid;
    int argc;
    const VALUE* argv;
};

VALUE call_trampoline(VALUE data)
{
    const call_args_t* a = reinterpret_cast<const call_args_t*>(data);
    return rb_funcallv(a->recv, a->mid, a->argc, a->argv);
}

// An exception's to_s may itself raise, so it is called under its own rb_protect.
VALUE to_s_trampoline(VALUE v)
{
    return rb_obj_as_string(v);
}

VALUE eval_trampoline(VALUE script)
{
    return rb_eval_string(reinterpret_cast<const char*>(script));
}

struct const_args_t
{
    VALUE scope;
    ID id;
};

VALUE const_trampoline(VALUE data)
{
    const const_args_t* a = reinterpret_cast<const const_args_t*>(data);
    // Testing first makes an undefined name give nil instead of raising NameError.
    if (!rb_const_defined(a->scope, a->id))
        return Qnil;
    return rb_const_get(a->scope, a->id);
}

void log_line(const std::string& text)
{
    if (SketchUpExtension::m_instance)
        SketchUpExtension::m_instance->log(text);
}

// Takes the pending Ruby exception out of the interpreter and records it.
void take_exception(const char* what)
{
    // The exception is taken and cleared at once, so it is no longer pending when control returns
    // to Ruby.
    VALUE err = rb_errinfo();
    rb_set_errinfo(Qnil);
    std::string text = what ? what : "";
    if (!NIL_P(err)) {
        text += ": ";
        text += rb_obj_classname(err);
        int state = 0;
        VALUE message = rb_protect(to_s_trampoline, err, &state);
        // If to_s raises, that second exception is cleared too, and the text keeps only context
        // and class, e.g. "guid: NoMethodError".
        if (state)
            rb_set_errinfo(Qnil);
        else if (RB_TYPE_P(message, T_STRING)) {
            text += ": ";
            text.append(RSTRING_PTR(message), static_cast<size_t>(RSTRING_LEN(message)));
        }
    }
    g_last_error = text;
    log_line("Ruby error in " + text);
}

VALUE active_model()
{
    // Scope 0 means Object, the top level, so this looks up ::Sketchup; nil when it is not
    // defined.
    VALUE sketchup = rb_const_protected(0, "Sketchup");
    if (NIL_P(sketchup))
        return Qnil;
    return rb_pcallv(sketchup, RB_METHOD("active_model"), 0, nullptr);
}

// Calls provider[key]. A nil provider, a call that raises, or a value that is neither Integer nor
// Float all give fallback.
float option_number(VALUE provider, const char* key, float fallback)
{
    if (NIL_P(provider))
        return fallback;
    VALUE k = rb_utf8_str_new_cstr(key);
    VALUE v = rb_pcallv(provider, RB_METHOD("[]"), 1, &k);
    double d = 0;
    if (rb_to_double(v, d))
        return static_cast<float>(d);
    return fallback;
}

}  // namespace

// ---- protected calls -------------------------------------------------------

unsigned long rb_method_id(const char* name)
{
    return rb_intern(name);
}

unsigned long rb_pcallv(unsigned long recv, unsigned long method_id, int argc, const unsigned long* argv,
                        bool* raised)
{
    // argv is passed on as it is; argc must not exceed its length.
    call_args_t args{recv, method_id, argc, argv};
    int state = 0;
    VALUE result = rb_protect(call_trampoline, reinterpret_cast<VALUE>(&args), &state);
    // Both a failed call and a call answering nil return nil; raised tells them apart.
    if (raised)
        *raised = state != 0;
    if (state) {
        // The method's name becomes the context of the recorded error.
        std::string what = rb_id2name(method_id) ? rb_id2name(method_id) : "?";
        take_exception(what.c_str());
        return Qnil;
    }
    return result;
}

bool rb_eval_protected(const std::string& script, unsigned long* result)
{
    int state = 0;
    VALUE r = rb_protect(eval_trampoline, reinterpret_cast<VALUE>(script.c_str()), &state);
    if (state) {
        take_exception("script");
        if (result)
            *result = Qnil;
        return false;
    }
    if (result)
        *result = r;
    return true;
}

unsigned long rb_const_protected(unsigned long scope, const char* name)
{
    // The interpreter looks constants up only in modules (nil would crash it).
    if (scope && !RB_TYPE_P(scope, T_MODULE) && !RB_TYPE_P(scope, T_CLASS))
        return Qnil;
    const_args_t args{scope ? scope : rb_cObject, rb_intern(name)};
    int state = 0;
    VALUE r = rb_protect(const_trampoline, reinterpret_cast<VALUE>(&args), &state);
    if (state) {
        take_exception(name);
        return Qnil;
    }
    return r;
}

namespace {
struct cvar_args_t
{
    VALUE module;
    ID id;
};

VALUE cvar_trampoline(VALUE data)
{
    const cvar_args_t* a = reinterpret_cast<const cvar_args_t*>(data);
    // Testing first makes an undefined class variable give nil instead of raising NameError.
    if (!RTEST(rb_cvar_defined(a->module, a->id)))
        return Qnil;
    return rb_cvar_get(a->module, a->id);
}
}  // namespace

unsigned long rb_cvar_protected(unsigned long module, const char* name)
{
    // A nil module gives nil without entering the interpreter.
    if (NIL_P(module))
        return Qnil;
    cvar_args_t args{module, rb_intern(name)};
    int state = 0;
    VALUE r = rb_protect(cvar_trampoline, reinterpret_cast<VALUE>(&args), &state);
    if (state) {
        take_exception(name);
        return Qnil;
    }
    return r;
}

std::string rb_last_error()
{
    return g_last_error;
}

// ---- host access ---------------------------------------------------------

unsigned long getActiveModel()
{
    return active_model();
}

unsigned long getActiveView()
{
    VALUE model = active_model();
    if (NIL_P(model))
        return Qnil;
    return rb_pcallv(model, RB_METHOD("active_view"), 0, nullptr);
}

std::string getModelGUID(unsigned long model)
{
    if (NIL_P(model))
        return std::string();
    VALUE guid = rb_pcallv(model, RB_METHOD("guid"), 0, nullptr);
    std::string out;
    // A failed call or a guid that is not a String leaves the result empty.
    rb_to_std_string(guid, out);
    return out;
}

std::string getActiveModelGUID()
{
    return getModelGUID(active_model());
}

void refreshViewport()
{
    VALUE view = getActiveView();
    if (!NIL_P(view))
        rb_pcallv(view, RB_METHOD("invalidate"), 0, nullptr);
}

bool getActiveModelPath(std::filesystem::path& out)
{
    VALUE model = active_model();
    if (NIL_P(model))
        return false;
    VALUE path = rb_pcallv(model, RB_METHOD("path"), 0, nullptr);
    std::string text;
    if (!rb_to_std_string(path, text))
        return false;
    // u8path expects UTF-8, so invalid bytes are dropped first. Backslashes become '/', so
    // "C:\a\b.skp" gives "C:/a/b.skp". An empty String still answers true with an empty path.
    text = drop_invalid_utf8(text);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    out = std::filesystem::u8path(text);
    return true;
}

bool getActiveModelFolder(std::filesystem::path& out)
{
    std::filesystem::path p;
    if (!getActiveModelPath(p))
        return false;
    // remove_filename keeps the trailing separator: "C:/a/b.skp" gives "C:/a/".
    out = p.remove_filename();
    return true;
}

// Sums, in seconds, the slideshow time of the pages before page: each one's delay plus its
// transition. With flag, page's own delay is added too. Example with delay 2 and transition 0.5 on
// every page, page 1: without flag 2.5, with flag 4.5. Answers -1 when there is no model or pages,
// or when page is out of range.
float getPageTime(int page, bool flag)
{
    VALUE model = active_model();
    if (NIL_P(model))
        return -1.0f;
    VALUE options = rb_pcallv(model, RB_METHOD("options"), 0, nullptr);
    VALUE page_options = Qnil, slideshow_options = Qnil;
    if (!NIL_P(options)) {
        VALUE k1 = rb_utf8_str_new_cstr("PageOptions");
        page_options = rb_pcallv(options, RB_METHOD("[]"), 1, &k1);
        VALUE k2 = rb_utf8_str_new_cstr("SlideshowOptions");
        slideshow_options = rb_pcallv(options, RB_METHOD("[]"), 1, &k2);
    }
    // Model-wide defaults: a missing option or a non-numeric one gives 0 for transitions and 1 for
    // slides.
    const float transition_default = option_number(page_options, "TransitionTime", 0.0f);
    const float slide_default = option_number(slideshow_options, "SlideTime", 1.0f);

    VALUE pages = rb_pcallv(model, RB_METHOD("pages"), 0, nullptr);
    if (NIL_P(pages))
        return -1.0f;
    long long count = 0;
    if (!rb_to_long_long(rb_pcallv(pages, RB_METHOD("count"), 0, nullptr), count))
        return -1.0f;
    if (page < 0 || page >= count)
        return -1.0f;

    float sum = 0.0f;
    for (long long i = 0; i < count; ++i) {
        if (i == page && !flag)
            break;
        VALUE index = LL2NUM(i);
        VALUE p = rb_pcallv(pages, RB_METHOD("[]"), 1, &index);
        if (NIL_P(p))
            continue;
        std::string label;
        rb_to_std_string(rb_pcallv(p, RB_METHOD("label"), 0, nullptr), label);
        // A page whose label is wrapped in parentheses, e.g. "(hidden)", adds neither delay nor
        // transition.
        if (label.size() >= 2 && label.front() == '(' && label.back() == ')')
            continue;
        double delay = -1.0;
        rb_to_double(rb_pcallv(p, RB_METHOD("delay_time"), 0, nullptr), delay);
        // A negative delay, or one that is not a number (delay stays -1), takes the slide default.
        sum += delay < 0 ? slide_default : static_cast<float>(delay);
        // The requested page's own transition is never added.
        if (i == page)
            break;
        double transition = -1.0;
        rb_to_double(rb_pcallv(p, RB_METHOD("transition_time"), 0, nullptr), transition);
        sum += transition < 0 ? transition_default : static_cast<float>(transition);
    }
    return sum;
}

// ---- strings ---------------------------------------------------------------

// Drops byte sequences that are not valid UTF-8.
std::string drop_invalid_utf8(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // Sequence length from the lead byte: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4.
        // Anything else gives 0 and is dropped a byte at a time. For "a\xC3(" only \xC3 goes,
        // since '(' is not a continuation byte and is kept on the next step, giving "a(".
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = n > 0 && i + n <= in.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        // Lead bytes 0xC0 and 0xC1 can only encode values below 0x80.
        if (ok && n == 2 && c < 0xC2)
            ok = false;  // overlong
        if (ok) {
            out.append(in, i, n);
            i += n;
        } else {
            ++i;
        }
    }
    return out;
}


unsigned long rb_enc_str_new_2(const char* text, const char* encoding)
{
    VALUE s = rb_str_new_cstr(text ? text : "");
    // With an unknown encoding name, the String keeps the binary encoding rb_str_new_cstr gives
    // it.
    int index = rb_enc_find_index(encoding);
    if (index >= 0)
        rb_enc_associate_index(s, index);
    return s;
}

unsigned long rb_str(const wxString& text)
{
    // The bytes are UTF-8, but rb_str_new tags the String as binary; rb_utf8 below tags it UTF-8.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (!utf8.data())
        return rb_str_new("", 0);
    return rb_str_new(utf8.data(), static_cast<long>(utf8.length()));
}

unsigned long rb_utf8(const std::string& text)
{
    return rb_utf8_str_new(text.data(), static_cast<long>(text.size()));
}

// ---- value tests -----------------------------------------------------------

bool rb_is_nil(unsigned long v) { return NIL_P(v); }
bool rb_is_true(unsigned long v) { return v == Qtrue; }
bool rb_is_false(unsigned long v) { return v == Qfalse; }
bool rb_is_string(unsigned long v) { return RB_TYPE_P(v, T_STRING); }
bool rb_is_array(unsigned long v) { return RB_TYPE_P(v, T_ARRAY); }
bool rb_is_hash(unsigned long v) { return RB_TYPE_P(v, T_HASH); }
bool rb_is_integer(unsigned long v) { return RB_INTEGER_TYPE_P(v); }
bool rb_is_fixnum(unsigned long v) { return FIXNUM_P(v); }
bool rb_is_numeric(unsigned long v) { return RB_INTEGER_TYPE_P(v) || RB_FLOAT_TYPE_P(v); }

bool rb_to_std_string(unsigned long v, std::string& out)
{
    if (!RB_TYPE_P(v, T_STRING))
        return false;
    out.assign(RSTRING_PTR(v), static_cast<size_t>(RSTRING_LEN(v)));
    return true;
}

bool rb_to_long_long(unsigned long v, long long& out)
{
    if (FIXNUM_P(v)) {
        out = FIX2LONG(v);
        return true;
    }
    if (RB_TYPE_P(v, T_BIGNUM)) {
        unsigned long long mag = 0;
        // r carries the sign. ±2 means the magnitude does not fit in 64 bits. The negative side
        // allows one more, so -2^63 is accepted.
        int r = rb_integer_pack(v, &mag, 1, sizeof(mag), 0, INTEGER_PACK_LSWORD_FIRST | INTEGER_PACK_NATIVE_BYTE_ORDER);
        if (r == 2 || r == -2)
            return false;
        const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
        if (r >= 0) {
            if (mag > limit)
                return false;
            out = static_cast<long long>(mag);
        } else {
            if (mag > limit + 1)
                return false;
            // Unsigned negation wraps to the two's-complement value of -mag.
            out = static_cast<long long>(0 - mag);
        }
        return true;
    }
    if (RB_FLOAT_TYPE_P(v)) {
        double d = RFLOAT_VALUE(v);
        // Truncates toward zero (3.9 gives 3, -3.9 gives -3). ±9.2e18 stays below 2^63, about
        // 9.223e18, so the cast cannot overflow.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return false;
        out = static_cast<long long>(d);
        return true;
    }
    return false;
}

bool rb_to_double(unsigned long v, double& out)
{
    if (RB_FLOAT_TYPE_P(v)) {
        out = RFLOAT_VALUE(v);
        return true;
    }
    if (FIXNUM_P(v)) {
        out = static_cast<double>(FIX2LONG(v));
        return true;
    }
    if (RB_TYPE_P(v, T_BIGNUM)) {
        out = rb_big2dbl(v);
        return true;
    }
    return false;
}

std::string rb_value_class_name(unsigned long v)
{
    const char* name = rb_obj_classname(v);
    return name ? name : "";
}

unsigned long rb_new_array(long capacity)
{
    return capacity > 0 ? rb_ary_new_capa(capacity) : rb_ary_new();
}

void rb_array_push(unsigned long array, unsigned long value)
{
    rb_ary_push(array, value);
}

long rb_array_length(unsigned long array)
{
    // -1 keeps a non-Array apart from an empty Array.
    if (!RB_TYPE_P(array, T_ARRAY))
        return -1;
    return RARRAY_LEN(array);
}

unsigned long rb_array_at(unsigned long array, long index)
{
    // Unlike Ruby's own indexing, a negative index does not count from the end; it gives nil.
    if (!RB_TYPE_P(array, T_ARRAY) || index < 0 || index >= RARRAY_LEN(array))
        return Qnil;
    return RARRAY_AREF(array, index);
}

unsigned long rb_int(long long v)
{
    return LL2NUM(v);
}

unsigned long rb_float(double v)
{
    return DBL2NUM(v);
}

// ---- boundary --------------------------------------------------------------

void rb_pending_set(rb_pending_error_t& pending, int kind, const char* message)
{
    pending.kind = kind;
    // strncpy leaves no terminator when it truncates, so the last byte is set to 0 and longer
    // messages are cut to sizeof(message) - 1 bytes.
    std::strncpy(pending.message, message ? message : "", sizeof(pending.message) - 1);
    pending.message[sizeof(pending.message) - 1] = 0;
}

void rb_pending_raise(const rb_pending_error_t& pending)
{
    // Any kind other than type_error or argument_error raises RuntimeError.
    VALUE klass = pending.kind == ruby_error::type_error       ? rb_eTypeError
                  : pending.kind == ruby_error::argument_error ? rb_eArgError
                                                               : rb_eRuntimeError;
    // rb_exc_raise does not return; control leaves through the interpreter's non-local jump.
    rb_exc_raise(rb_exc_new_cstr(klass, pending.message));
}

void rb_guard_log(const char* where, const char* what)
{
    log_line(std::string("Error in ") + (where ? where : "?") + ": " + (what ? what : ""));
}
