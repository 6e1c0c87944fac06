/*
 * Parses, clamps, converts and formats the numbers of "float", "double" and "int" fields, and maps
 * them to and from a 0..255 slider. Typed text enters the text overload of processValue, which
 * parses a wide number seeded with the descriptor's "default", undoes the display unit, narrows it
 * without wrapping and passes it to a typed overload. Each typed overload runs processNumber,
 * which spots the no-value marks, clamps to "min"/"max", places the slider through toSlider and
 * prints through a checked format. A descriptor's format reaches snprintf only after isValidFormat
 * accepts it, and formatted measures the output before filling a buffer of that size.
 */
#include "widgets/params/ValuesProcessor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <type_traits>
#include <vector>

#include "foundation/UnitsManager.h"

namespace VornholtWidgets {

namespace {

// No-value marks, one per stored type; processNumber shows a value equal to its mark, or to the
// mark's negative, as "-" with the slider at 0. kNoInt is the largest int.
const float kNoFloat = std::numeric_limits<float>::max();
const double kNoDouble = std::numeric_limits<double>::max();
const int kNoInt = 2147483647;

// A slider position from a ratio computed in floating point: an undefined
// ratio (NaN bounds, a zero-length range reached through rounding) is 0, and
// nothing outside int reaches the cast.
int truncatedPosition(double position)
{
    if (!std::isfinite(position)) return 0;
    if (position <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (position >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    // The cast truncates toward zero, so 127.5 gives 127 and -0.7 gives 0.
    return static_cast<int>(position);
}

// Empty, meaning no conversion, unless a units manager is given and the descriptor has a "unit"
// entry.
std::wstring unitOf(const ParameterMap& descriptor, const ValuesProcessor::Units& units)
{
    std::wstring unit;
    if (units) nk::get_param("unit", descriptor, unit);
    return unit;
}

// Shows a stored number: the no-value marks as "-", others clamped,
// placed on the slider, converted to display units (reals) and formatted.
template <class T>
void processNumber(const ParameterMap& descriptor, T value, wxString& out, int& slider,
                   const ValuesProcessor::Units& units, T noValue)
{
    const bool integer = std::is_integral<T>::value;
    // Both signs count, so -kNoFloat, -kNoDouble and -2147483647 also show as "-".
    if (value == noValue || value == -noValue) {
        out = "-";
        slider = 0;
        return;
    }
    // A bound that is absent stays 0; with neither bound given, toSlider sees 0 == 0 and puts the
    // slider at 0.
    T minimum = 0, maximum = 0;
    if (nk::get_param("min", descriptor, minimum) && minimum > value) value = minimum;
    if (nk::get_param("max", descriptor, maximum) && maximum < value) value = maximum;
    // The slider takes the clamped value in stored units, before any unit conversion: 5 with min 0
    // and max 10 gives 127.
    slider = ValuesProcessor::toSlider(value, minimum, maximum);
    const wxString format = ValuesProcessor::checkedFormat(descriptor, integer, integer ? L"%i" : L"%.2f");
    if constexpr (std::is_integral<T>::value) {
        out = ValuesProcessor::format(format, value);
    } else {
        const std::wstring unit = unitOf(descriptor, units);
        // The conversion comes after clamping, so "min" and "max" bound the stored value, not the
        // shown one.
        if (!unit.empty()) value = units->get<T>(value, unit);
        out = ValuesProcessor::format(format, static_cast<double>(value));
    }
}

}  // namespace

void ValuesProcessor::processValue(const ParameterMap& descriptor, const wxString& text, wxString& out, int& slider,
                                   Units units)
{
    const std::wstring unit = unitOf(descriptor, units);
    std::string type;
    nk::get_param("type", descriptor, type);
    if (type == "float" || type == "double") {
        // Seeded with "default" (0 without one), so a text that parseReal rejects, whose result is
        // not checked here, leaves the default; a "float" default is read as float and widened.
        double number = 0.0;
        if (type == "float") {
            float start = 0.0f;
            nk::get_param("default", descriptor, start);
            number = start;
        } else {
            nk::get_param("default", descriptor, number);
        }
        const double start = number;
        // Only the leading number counts: "12.5 mm" gives 12.5, while "abc" keeps the default.
        parseReal(text, number);
        if (!unit.empty()) number = units->getInverse<double>(number, unit);
        if (type == "double") {
            processValue(descriptor, number, out, slider, units);
            return;
        }
        // Beyond float the number cannot be stored: keep the start value.
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) number = start;
        processValue(descriptor, static_cast<float>(number), out, slider, units);
    } else if (type == "int") {
        int start = 0;
        nk::get_param("default", descriptor, start);
        long long number = start;
        // As with reals, a text with no number, or one beyond long long, keeps the default.
        parseInteger(text, number);
        if (!unit.empty()) number = units->getInverse<long>(static_cast<long>(number), unit);
        // Clamp while the number is still wide, so that no typed value wraps
        // around when it is narrowed (and none turns into the no-value mark).
        int minimum = 0, maximum = 0;
        if (nk::get_param("min", descriptor, minimum) && number < minimum) number = minimum;
        if (nk::get_param("max", descriptor, maximum) && number > maximum) number = maximum;
        if (number < std::numeric_limits<int>::min()) number = std::numeric_limits<int>::min();
        // The largest int is the no-value mark, so 2147483647 and above become 2147483646 and
        // still display as a number.
        if (number >= kNoInt) number = kNoInt - 1;
        processValue(descriptor, static_cast<int>(number), out, slider, units);
    } else {
        // Any other type: the shown text is the typed text and the slider is left as it was.
        out = text;
    }
}

void ValuesProcessor::processValue(const ParameterMap& descriptor, float value, wxString& out, int& slider,
                                   Units units)
{
    processNumber<float>(descriptor, value, out, slider, units, kNoFloat);
}

void ValuesProcessor::processValue(const ParameterMap& descriptor, double value, wxString& out, int& slider,
                                   Units units)
{
    processNumber<double>(descriptor, value, out, slider, units, kNoDouble);
}

void ValuesProcessor::processValue(const ParameterMap& descriptor, int value, wxString& out, int& slider,
                                   Units units)
{
    processNumber<int>(descriptor, value, out, slider, units, kNoInt);
}

int ValuesProcessor::toSlider(float value, float minimum, float maximum)
{
    // Equal bounds would divide by zero; the position is 0 instead.
    if (minimum == maximum) return 0;
    // 5 in 0..10 gives 0.5 * 255 = 127.5, truncated to 127; values outside the bounds are not
    // clamped here and give positions outside 0..255.
    return truncatedPosition((value - minimum) / (maximum - minimum) * getSliderScale());
}

int ValuesProcessor::toSlider(double value, double minimum, double maximum)
{
    if (minimum == maximum) return 0;
    return truncatedPosition((value - minimum) / (maximum - minimum) * getSliderScale());
}

int ValuesProcessor::toSlider(int value, int minimum, int maximum)
{
    if (minimum == maximum) return 0;
    // Done in double so that maximum - minimum cannot overflow int, as with bounds of -2147483648
    // and 2147483647.
    return truncatedPosition((static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum) *
                             getSliderScale());
}

float ValuesProcessor::fromSlider(int position, float minimum, float maximum)
{
    // No rounding: position 127 in 0..10 gives about 4.98, and positions outside 0..255
    // extrapolate past the bounds.
    return minimum + (position / getSliderScale()) * (maximum - minimum);
}

double ValuesProcessor::fromSlider(int position, double minimum, double maximum)
{
    return minimum + static_cast<double>(position / getSliderScale()) * (maximum - minimum);
}

int ValuesProcessor::fromSlider(int position, int minimum, int maximum)
{
    // Goes through truncatedPosition, so a result beyond int saturates instead of overflowing the
    // cast.
    const double v = minimum + static_cast<double>(position / getSliderScale()) *
                                   (static_cast<double>(maximum) - minimum);
    return truncatedPosition(v);
}

bool ValuesProcessor::parseReal(const wxString& text, double& out)
{
    const std::wstring wide = text.ToStdWstring();
    const wchar_t* begin = wide.c_str();
    wchar_t* end = nullptr;
    // Cleared first so that ERANGE reports this call only.
    errno = 0;
    const double v = std::wcstod(begin, &end);
    // "inf" and "nan" are no numbers a user means to store.
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ValuesProcessor::parseInteger(const wxString& text, long long& out)
{
    const std::wstring wide = text.ToStdWstring();
    const wchar_t* begin = wide.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(begin, &end, 10);
    // E.g. "99999999999999999999" sets ERANGE and is rejected, leaving out unchanged.
    if (end == begin || errno == ERANGE) return false;
    out = v;
    return true;
}

bool ValuesProcessor::isValidFormat(const wxString& format, bool integer)
{
    const std::wstring f = format.ToStdWstring();
    int conversions = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != L'%') continue;
        ++i;
        // "%%" is a literal percent and counts as no conversion.
        if (i < f.size() && f[i] == L'%') continue;
        while (i < f.size() && std::wcschr(L"-+ #0", f[i])) ++i;
        // Width and precision of at most two digits: no '*', no huge fields.
        int digits = 0;
        // "%8.3f" passes, while "%100d" fails on its third width digit.
        while (i < f.size() && std::iswdigit(f[i])) {
            ++i;
            if (++digits > 2) return false;
        }
        if (i < f.size() && f[i] == L'.') {
            ++i;
            digits = 0;
            while (i < f.size() && std::iswdigit(f[i])) {
                ++i;
                if (++digits > 2) return false;
            }
        }
        // A '%' at the end, or a length modifier such as "l" where a conversion letter should be,
        // rejects the format.
        if (i >= f.size()) return false;
        const wchar_t* accepted = integer ? L"di" : L"fFeEgG";
        if (!std::wcschr(accepted, f[i])) return false;
        ++conversions;
    }
    // "%d of %d" has two conversions and fails; "value" has none and fails too.
    return conversions == 1;
}

wxString ValuesProcessor::checkedFormat(const ParameterMap& descriptor, bool integer, const wchar_t* fallback)
{
    std::wstring format;
    if (nk::get_param("format", descriptor, format) && isValidFormat(format, integer)) return wxString(format);
    return wxString(fallback);
}

namespace {

// The whole text, however long the format's own words are: a fixed buffer
// would cut a long text, possibly inside a UTF-8 sequence, and such a text
// decodes to nothing. The checked format's one conversion is bounded (two
// digits of width and precision), so the length is the format's and a number's.
template <class T>
wxString formatted(const wxString& checked, T value)
{
    const wxScopedCharBuffer format = checked.utf8_str();
    // The first call only measures; an encoding error (negative) or an empty output yields an
    // empty string.
    const int length = std::snprintf(nullptr, 0, format.data(), value);
    if (length <= 0) return wxString();
    // One extra byte for the terminator that snprintf writes; the result takes exactly length
    // bytes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format.data(), value);
    return wxString::FromUTF8(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

// The format must come from checkedFormat with integer false, so its one conversion takes a
// double.
wxString ValuesProcessor::format(const wxString& checked, double value) { return formatted(checked, value); }

// Here the format must have passed with integer true, so its conversion is %d or %i.
wxString ValuesProcessor::format(const wxString& checked, int value) { return formatted(checked, value); }

}  // namespace VornholtWidgets
