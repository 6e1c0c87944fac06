#pragma once
// Turns what a user typed into a numeric field into the canonical text shown
// back in it: parse by the descriptor's "type", clamp to "min"/"max", place
// the companion slider on its 0..255 scale, convert units, format.

#include <memory>

#include <wx/string.h>

#include "foundation/ParameterMap.h"

namespace nk {
class UnitsManager;
}

namespace VornholtWidgets {

class ValuesProcessor {
public:
    typedef std::shared_ptr<nk::UnitsManager> Units;

    // Text typed into a "float", "double" or "int" field; any other type
    // passes the text through and leaves the slider position alone.
    static void processValue(const ParameterMap& descriptor, const wxString& text, wxString& out, int& slider,
                             Units units);
    static void processValue(const ParameterMap& descriptor, float value, wxString& out, int& slider, Units units);
    static void processValue(const ParameterMap& descriptor, double value, wxString& out, int& slider, Units units);
    static void processValue(const ParameterMap& descriptor, int value, wxString& out, int& slider, Units units);

    static int toSlider(float value, float minimum, float maximum);
    static int toSlider(double value, double minimum, double maximum);
    static int toSlider(int value, int minimum, int maximum);
    static float fromSlider(int position, float minimum, float maximum);
    static double fromSlider(int position, double minimum, double maximum);
    static int fromSlider(int position, int minimum, int maximum);
    static float getSliderScale() { return 255.0f; }

    // The descriptor's "format" when it holds exactly one conversion that
    // suits the value (floating for "float"/"double", integer for "int"),
    // else the fallback. Formats come from data and go to printf.
    static wxString checkedFormat(const ParameterMap& descriptor, bool integer, const wchar_t* fallback);
    static bool isValidFormat(const wxString& format, bool integer);
    // The longest leading number of a text (wcstod / wcstol rules); false
    // when there is none, it is out of range, or (reals) it is not finite.
    static bool parseReal(const wxString& text, double& out);
    static bool parseInteger(const wxString& text, long long& out);
    // printf of one number through a checked format.
    static wxString format(const wxString& checked, double value);
    static wxString format(const wxString& checked, int value);
};

}  // namespace VornholtWidgets
