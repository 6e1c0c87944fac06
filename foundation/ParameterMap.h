#pragma once

#include <any>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>

// Every setting travels as a ParameterMap: text keys (UTF-8, byte order) to
// values of any type. Readers never fail loudly: a missing key or a value of
// an unfitting type makes them return false and leave the output as it was,
// so callers preset their fallback.
typedef std::map<std::string, std::any> ParameterMap;

namespace nk {

using ::ParameterMap;

namespace detail {

template <class T>
struct is_arithmetic_target
    : std::integral_constant<bool, std::is_same<T, bool>::value || std::is_same<T, int>::value ||
                                       std::is_same<T, long>::value || std::is_same<T, float>::value ||
                                       std::is_same<T, double>::value> {};

// Converts like the language does, except that a floating value outside the
// range of an integer target saturates (NaN gives 0) instead of being
// undefined.
template <class T, class S>
T convertNumber(S v) {
    if constexpr (std::is_same<T, bool>::value) {
        return v != S(0);
    } else if constexpr (std::is_integral<T>::value && std::is_floating_point<S>::value) {
        if (std::isnan(v)) return T(0);
        const long double lv = static_cast<long double>(v);
        if (lv <= static_cast<long double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (lv >= static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    } else if constexpr (std::is_floating_point<T>::value && std::is_floating_point<S>::value &&
                         (sizeof(S) > sizeof(T))) {
        // Narrowing a finite value beyond the target's range gives infinity.
        if (std::isfinite(v) && std::fabs(v) > static_cast<S>(std::numeric_limits<T>::max()))
            return v > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
        return static_cast<T>(v);
    } else {
        return static_cast<T>(v);
    }
}

template <class T, class S>
bool tryArithmetic(const std::any& value, T& out) {
    if (const S* p = std::any_cast<S>(&value)) {
        out = convertNumber<T>(*p);
        return true;
    }
    return false;
}

}  // namespace detail

// The arithmetic rule: the stored value may be any of twelve arithmetic types,
// tested in this order, and is converted to T (bool, int, long, float or
// double). Any other type (text included) gives false, output untouched.
template <class T>
bool get_param(const std::any& value, T& out, std::integral_constant<bool, true>) {
    static_assert(detail::is_arithmetic_target<T>::value, "arithmetic reads are for bool, int, long, float, double");
    using namespace detail;
    return tryArithmetic<T, float>(value, out) || tryArithmetic<T, double>(value, out) ||
           tryArithmetic<T, int>(value, out) || tryArithmetic<T, unsigned long>(value, out) ||
           tryArithmetic<T, unsigned int>(value, out) || tryArithmetic<T, long>(value, out) ||
           tryArithmetic<T, short>(value, out) || tryArithmetic<T, unsigned short>(value, out) ||
           tryArithmetic<T, char>(value, out) || tryArithmetic<T, unsigned char>(value, out) ||
           tryArithmetic<T, long double>(value, out) || tryArithmetic<T, bool>(value, out);
}

// By key: the arithmetic rule for bool, int, long, float and double; for any
// other T the stored value must be exactly a T, and is copied whole.
template <class T>
bool get_param(const std::string& key, const ParameterMap& map, T& out) {
    const auto it = map.find(key);
    if (it == map.end()) return false;
    if constexpr (detail::is_arithmetic_target<T>::value) {
        return get_param(it->second, out, std::integral_constant<bool, true>());
    } else {
        const T* p = std::any_cast<T>(&it->second);
        if (!p) return false;
        out = *p;
        return true;
    }
}

// By key, pointer form: `out` receives the address of the value inside the
// map when it is exactly a T. Valid while the entry is neither replaced nor
// erased and the map lives.
template <class T>
bool get_param(const std::string& key, const ParameterMap& map, const T*& out) {
    const auto it = map.find(key);
    if (it == map.end()) return false;
    const T* p = std::any_cast<T>(&it->second);
    if (!p) return false;
    out = p;
    return true;
}

// Mutable pointer form for nested maps.
bool get_param(const std::string& key, ParameterMap& map, ParameterMap*& out);

// Text rule: a std::string is copied, a std::wstring converted to UTF-8.
bool get_param(const std::string& key, const ParameterMap& map, std::string& out);
// Text rule: a std::wstring is copied, a std::string decoded from UTF-8.
bool get_param(const std::string& key, const ParameterMap& map, std::wstring& out);

// Stores a copy of the value under the key, replacing whatever was there.
template <class T>
void set_param(const std::string& key, ParameterMap& map, const T& value) {
    map[key] = value;
}
// Text literals are stored as text, never as a pointer to them.
void set_param(const std::string& key, ParameterMap& map, const char* value);
void set_param(const std::string& key, ParameterMap& map, const wchar_t* value);

// Whether the key exists, whatever its value (an empty value included).
bool has_param(const std::string& key, const ParameterMap& map);

// The value converted to float by the arithmetic rule; 0 when the key is
// missing or its value is not arithmetic.
float fparam(const std::string& key, const ParameterMap& map);

}  // namespace nk
