// The value processor: parse, clamp, slider scale, units and format, over
// tables of cases (no display needed).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "foundation/UnitsManager.h"
#include "widgets/params/ValuesProcessor.h"

using VornholtWidgets::ValuesProcessor;

namespace {

ParameterMap floatDescriptor()
{
    ParameterMap d;
    d["type"] = std::string("float");
    return d;
}

// Sets min, max and default together. The default is the value that text without a usable number
// leaves in place, as the cases with "abc", "inf" and "1e300" expect.
ParameterMap floatRange(float minimum, float maximum, float def = 0.0f)
{
    ParameterMap d = floatDescriptor();
    d["min"] = minimum;
    d["max"] = maximum;
    d["default"] = def;
    return d;
}

ParameterMap intRange(int minimum, int maximum)
{
    ParameterMap d;
    d["type"] = std::string("int");
    d["min"] = minimum;
    d["max"] = maximum;
    return d;
}

// One row of the table: the descriptor, the text typed, the text expected back and the slider
// position expected on the 0 to 255 scale.
struct TextCase {
    const char* name;
    ParameterMap descriptor;
    const wchar_t* typed;
    const char* shown;
    int slider;
};

// Runs the text overload with no units manager, so no unit conversion applies. It returns the
// display text as UTF-8 for a plain string comparison, and writes slider through the reference.
std::string processed(const ParameterMap& d, const wxString& text, int& slider)
{
    wxString out;
    ValuesProcessor::processValue(d, text, out, slider, nullptr);
    return std::string(out.utf8_str());
}

}  // namespace

TEST(ValuesProcessor, TypedTextIsParsedClampedAndFormatted) {
    ParameterMap withDefault = floatRange(0.0f, 1.0f, 0.25f);
    ParameterMap onlyMax = floatDescriptor();
    onlyMax["max"] = 10.0f;
    ParameterMap onlyMin = floatDescriptor();
    onlyMin["min"] = 2.0f;
    ParameterMap formatted = floatRange(0.0f, 100.0f);
    formatted["format"] = std::wstring(L"%.1f %%");
    ParameterMap badFormat = floatRange(0.0f, 100.0f);
    badFormat["format"] = std::wstring(L"%s%s");
    ParameterMap intFormatOnFloat = floatRange(0.0f, 100.0f);
    intFormatOnFloat["format"] = std::wstring(L"%i");
    ParameterMap twoConversions = floatRange(0.0f, 100.0f);
    twoConversions["format"] = std::wstring(L"%f %f");
    ParameterMap hugeWidth = floatRange(0.0f, 100.0f);
    hugeWidth["format"] = std::wstring(L"%999999f");
    ParameterMap doubleRange;
    doubleRange["type"] = std::string("double");
    doubleRange["min"] = -1.0;
    doubleRange["max"] = 1.0;

    // Slider positions truncate toward zero: 0.5 in 0..1 gives 127.5, so 127, and the default 0.25
    // gives 63.75, so 63. With one bound, the expectations fit the other bound read as 0: only max
    // 10 puts 5 at 127, and only min 2 puts 3 at (3−2)/(0−2)×255 = −127.5, so −127. Without limits
    // the span is zero and the slider reads 0. A format the check refuses falls back to the
    // two-decimal form.
    const TextCase cases[] = {
        {"no limits, leading blanks", floatDescriptor(), L"   3.14159", "3.14", 0},
        {"above max", withDefault, L"1.7", "1.00", 255},
        {"middle", withDefault, L"0.5", "0.50", 127},
        {"below min", withDefault, L"-3", "0.00", 0},
        {"no number keeps default", withDefault, L"abc", "0.25", 63},
        {"trailing garbage", withDefault, L"0.5abc", "0.50", 127},
        {"infinity is no number", withDefault, L"inf", "0.25", 63},
        {"nan is no number", withDefault, L"nan", "0.25", 63},
        {"beyond float keeps default", withDefault, L"1e300", "0.25", 63},
        {"only max", onlyMax, L"5", "5.00", 127},
        {"only min", onlyMin, L"3", "3.00", -127},
        {"own format", formatted, L"12.34", "12.3 %", 31},
        {"two strings: default format", badFormat, L"12.34", "12.34", 31},
        {"integer format on a float", intFormatOnFloat, L"12.34", "12.34", 31},
        {"two conversions", twoConversions, L"1", "1.00", 2},
        {"huge width", hugeWidth, L"1", "1.00", 2},
        {"int above max", intRange(1, 10), L"12.7", "10", 255},
        {"int empty text", intRange(1, 10), L"", "1", 0},
        {"int beyond 32 bits is clamped, not wrapped", intRange(0, 100), L"4294967297", "100", 255},
        {"int far below", intRange(0, 100), L"-99999999999999", "0", 0},
        {"double", doubleRange, L"0", "0.00", 127},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a value that no case expects, so a case that leaves slider untouched fails.
        int slider = -999;
        EXPECT_EQ(processed(c.descriptor, c.typed, slider), c.shown);
        EXPECT_EQ(slider, c.slider);
    }
}

TEST(ValuesProcessor, IntTextWithoutLimitsNeverWrapsNorBecomesTheNoValueMark) {
    ParameterMap d;
    d["type"] = std::string("int");
    int slider = 0;
    // The result stops one below INT_MAX. At the bottom it stops at INT_MIN itself, which for ints
    // prints as a number, unlike −2147483647 in the next test.
    EXPECT_EQ(processed(d, L"4294967297", slider), "2147483646");
    EXPECT_EQ(processed(d, L"-4294967297", slider), "-2147483648");
}

TEST(ValuesProcessor, StoredValuesAndNoValueMarks) {
    wxString out;
    int slider = 7;
    // FLT_MAX and −FLT_MAX, passed as stored values, are shown as "-" with the slider at 0. For
    // ints the mark is −2147483647, while INT_MIN, one below it, prints as a number.
    ValuesProcessor::processValue(floatRange(0, 1), FLT_MAX, out, slider, nullptr);
    EXPECT_EQ(out, "-");
    EXPECT_EQ(slider, 0);
    ValuesProcessor::processValue(floatRange(0, 1), -FLT_MAX, out, slider, nullptr);
    EXPECT_EQ(out, "-");
    ValuesProcessor::processValue(intRange(INT_MIN, 0), -2147483647, out, slider, nullptr);
    EXPECT_EQ(out, "-");
    ValuesProcessor::processValue(intRange(INT_MIN, 0), INT_MIN, out, slider, nullptr);
    EXPECT_EQ(out, "-2147483648");
    EXPECT_EQ(slider, 0);
    ParameterMap doubleDescriptor;
    doubleDescriptor["type"] = std::string("double");
    ValuesProcessor::processValue(doubleDescriptor, DBL_MAX, out, slider, nullptr);
    EXPECT_EQ(out, "-");

    // A stored value is clamped for display only.
    ValuesProcessor::processValue(floatRange(0, 1), 1.5f, out, slider, nullptr);
    // 1.5 in 0..1 is shown at the top of the range: the text 1.00 and slider 255.
    EXPECT_EQ(out, "1.00");
    EXPECT_EQ(slider, 255);
}

TEST(ValuesProcessor, UndefinedSliderRatiosGiveZero) {
    // NaN bounds and NaN values never reach an int cast.
    ParameterMap nanBounds = floatDescriptor();
    nanBounds["min"] = std::nanf("");
    nanBounds["max"] = 1.0f;
    wxString out;
    int slider = 9;
    ValuesProcessor::processValue(nanBounds, 0.5f, out, slider, nullptr);
    EXPECT_EQ(slider, 0);
    ValuesProcessor::processValue(floatRange(0, 1), std::nanf(""), out, slider, nullptr);
    EXPECT_EQ(slider, 0);
    // A zero span, where min equals max, gives 0 instead of dividing by zero.
    EXPECT_EQ(ValuesProcessor::toSlider(5.0f, 3.0f, 3.0f), 0);
    // An infinite ratio is no position; a finite huge one saturates.
    EXPECT_EQ(ValuesProcessor::toSlider(1e30f, 0.0f, 1e-30f), 0);
    // In double, 1e30 / 1e-30 = 1e60 is finite and saturates to INT_MAX. The float overload above
    // overflows the same ratio to infinity and returns 0.
    EXPECT_EQ(ValuesProcessor::toSlider(1e30, 0.0, 1e-30), INT_MAX);
    EXPECT_EQ(ValuesProcessor::toSlider(std::nan(""), 0.0, 1.0), 0);
    // The span INT_MIN..INT_MAX does not fit in an int, and the expected 255 still puts INT_MAX at
    // the top of the scale.
    EXPECT_EQ(ValuesProcessor::toSlider(INT_MAX, INT_MIN, INT_MAX), 255);
}

TEST(ValuesProcessor, SliderScaleBothWays) {
    // fromSlider and toSlider share this 255 scale. Traced: 128 of 255 over 0..10 is 5.02,
    // returned as the int 5; 0.127 over 0..1 is 32.385, so 32; 5 over 0..10 is 127.5, so 127.
    EXPECT_EQ(ValuesProcessor::getSliderScale(), 255.0f);
    EXPECT_FLOAT_EQ(ValuesProcessor::fromSlider(128, 0.0f, 1.0f), 128.0f / 255.0f);
    EXPECT_EQ(ValuesProcessor::fromSlider(128, 0, 10), 5);
    EXPECT_DOUBLE_EQ(ValuesProcessor::fromSlider(255, -1.0, 1.0), 1.0);
    EXPECT_EQ(ValuesProcessor::toSlider(0.127f, 0.0f, 1.0f), 32);
    EXPECT_EQ(ValuesProcessor::toSlider(5, 0, 10), 127);
}

TEST(ValuesProcessor, UnitsConvertTypedAndShownValues) {
    auto units = std::make_shared<nk::UnitsManager>();
    units->setCurrentUnitsSet(L"US");
    ParameterMap d = floatDescriptor();
    d["unit"] = std::wstring(L"m");
    d["format"] = std::wstring(L"%.3f");
    // This is the displayed number for one metre in the US units set, and the shown text must be
    // exactly this factor in the descriptor's %.3f format.
    const float shownFactor = units->get<float>(1.0f, L"m");
    wxString out;
    int slider = 0;
    ValuesProcessor::processValue(d, 1.0f, out, slider, units);
    EXPECT_EQ(out, wxString::Format("%.3f", static_cast<double>(shownFactor)));
    // Typed in display units, stored in base units, shown again in display units.
    ValuesProcessor::processValue(d, wxString("2"), out, slider, units);
    EXPECT_EQ(out, "2.000");
}

TEST(ValuesProcessor, OtherTypesPassTextThrough) {
    ParameterMap d;
    d["type"] = std::string("string");
    wxString out;
    int slider = 42;
    // A string type has no number to clamp, so the text comes back as it is and the slider keeps
    // its prior 42.
    ValuesProcessor::processValue(d, wxString("any text"), out, slider, nullptr);
    EXPECT_EQ(out, "any text");
    EXPECT_EQ(slider, 42);
}

TEST(ValuesProcessor, FormatsAreCheckedBeforeUse) {
    const struct {
        const wchar_t* format;
        bool integer;
        bool valid;
    } cases[] = {
        {L"%.2f", false, true},   {L"%5.1e", false, true}, {L"%g%%", false, true}, {L"x=%+08.3f", false, true},
        {L"%i", true, true},      {L"%03d", true, true},   {L"%s", false, false},  {L"%n", false, false},
        {L"%*f", false, false},   {L"%f%f", false, false}, {L"no conversion", false, false},
        {L"%f", true, false},     {L"%i", false, false},   {L"%lf", false, false}, {L"%", false, false},
        {L"%123f", false, false},
    };
    // integer chooses whether an integer conversion (%i, %d) or a floating one (%f, %e, %g) is
    // required. A valid format has one conversion besides %%. The cases with %s, %n, %*f, a length
    // modifier as in %lf, a lone %, a three-digit width, two conversions or a conversion of the
    // wrong kind are all refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(wxString(c.format).utf8_str()));
        EXPECT_EQ(ValuesProcessor::isValidFormat(c.format, c.integer), c.valid);
    }
}
