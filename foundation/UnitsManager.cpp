/*
 * Keeps the conversion tables of all unit sets in one static map, built on first request, and
 * converts values with them. setCurrentUnitsSet copies one set's factor and offset tables into the
 * instance. get applies a unit's SI factor and offset and then, for a set other than SI, that
 * set's; getInverse undoes these steps in reverse order. A unit a table does not list converts
 * with factor 1 and offset 0.
 */
#include "foundation/UnitsManager.h"

#include <boost/format.hpp>
#include <cmath>
#include <limits>

#include "foundation/NKTranslation.h"
#include "foundation/TextConversion.h"

namespace nk {

// Shared by every instance; it stays empty until getConversionMapPairs fills it.
UnitsManager::ConversionMapPairs UnitsManager::m_conversionMapPairs;

namespace {

// A label the translator has no text for keeps its own name, so that
// translated rows still convert while no translator is installed.
std::wstring translated(const char* key) {
    const std::wstring& text = Translation::getTranslation(key);
    return text.empty() ? UTF8ToString(key) : text;
}

void addRow(UnitsManager::UnitTable& table, const std::wstring& unit, const std::wstring& display, double factor) {
    // The first row of a unit counts.
    table.emplace(unit, std::make_pair(display, factor));
}

UnitsManager::UnitTable usTable(bool inches) {
    UnitsManager::UnitTable t;
    // US factors carry the SI display value on to the US one, since get applies the SI row first:
    // stored 0.01 with cm shows 1 in SI, then 1 × 0.3937008 = 0.39 in.
    addRow(t, L"m", L"ft", 3.28084);
    addRow(t, L"dm", L"in.", 3.937008);
    addRow(t, L"cm", L"in.", 0.3937008);
    addRow(t, L"cm\u00B2", L"in.\u00B2", 0.15500031);
    addRow(t, L"mm", L"in.", 0.03937008);
    addRow(t, L"m/s", L"mph", 2.23694);
    addRow(t, L"\u00B0C", L"F", 1.8);
    addRow(t, L"W/m\u00B2K", L"Btu/(h*ft\u00B2*F)", 0.17611018192);
    addRow(t, L"m\u00B2K/W", L"(h*ft\u00B2*F)/Btu", 5.678263397934942);
    addRow(t, L"W/m\u00B2", L"Btu/(h*ft\u00B2)", 0.31699832732);
    // 1 W/m = 3.41214163 Btu/h per 3.28084 ft.
    addRow(t, translated("W/m"), translated("Btu/(h*ft)"), 1.0400201);
    addRow(t, L"kg/m\u00B3", L"lb/ft\u00B3", 0.06242797);
    addRow(t, L"kg/ms", L"lb/ft*s", 0.6719708);
    addRow(t, L"J/kgK", L"Btu/lb*F", 0.0002390057);
    // The flag, true only for US2, changes just this row.
    if (inches)
        addRow(t, L"W/mK", translated("Btu*in/\n(h*ft\xC2\xB2*F)"), 6.9334717985);
    else
        addRow(t, L"W/mK", translated("Btu*ft/\n(h*ft\xC2\xB2*F)"), 0.57778931654);
    return t;
}

double lookupFactor(const UnitsManager::UnitTable& table, const std::wstring& unit) {
    const auto it = table.find(unit);
    return it == table.end() ? 1.0 : it->second.second;
}

double lookupOffset(const UnitsManager::OffsetTable& table, const std::wstring& unit) {
    const auto it = table.find(unit);
    return it == table.end() ? 0.0 : it->second;
}

// Clamps before the cast, since converting an out-of-range long double to long is undefined; NaN
// gives 0.
long saturate(long double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<long double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    if (v >= static_cast<long double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    return static_cast<long>(v);
}

// One step back to the base unit in whole numbers: offset and factor are
// truncated toward zero. A factor that truncates to 0 (any factor below 1)
// would divide by zero, so that step is taken in floating point instead and
// its result truncated.
long inverseStep(long value, double offset, double factor) {
    const long o = saturate(std::trunc(static_cast<long double>(offset)));
    const long f = saturate(std::trunc(static_cast<long double>(factor)));
    // For example, factor 100 turns 250 into 2, while factor 0.3937008 truncates to 0, so 4 goes
    // through floating point as 4 / 0.3937008 = 10.16, giving 10.
    if (f == 0) {
        // A zero factor leaves the value as it is instead of dividing by zero.
        if (factor == 0.0) return value;
        return saturate(std::trunc((static_cast<double>(value) - offset) / factor));
    }
    const long shifted = saturate(static_cast<long double>(value) - o);
    // The minimum long divided by -1 overflows, so that one quotient is given as the largest long.
    if (f == -1 && shifted == std::numeric_limits<long>::min()) return std::numeric_limits<long>::max();
    return shifted / f;
}

}  // namespace

UnitsManager::UnitsManager() = default;

const UnitsManager::ConversionMapPairs& UnitsManager::getConversionMapPairs() {
    if (!m_conversionMapPairs.empty()) return m_conversionMapPairs;

    // SI rows scale the stored base value to the display unit: stored 0.5 with % shows as 50.
    UnitTable si;
    addRow(si, L"dm", L"dm", 10);
    addRow(si, L"cm", L"cm", 100);
    addRow(si, translated("cm\xC2\xB2"), translated("cm\xC2\xB2"), 10000);
    addRow(si, L"mm", L"mm", 1000);
    addRow(si, L"mm\u00B2", L"mm\u00B2", 1000000);
    addRow(si, L"%", L"%", 100);
    addRow(si, translated("g/m\xC2\xB2"), translated("g/m\xC2\xB2"), 1000);
    addRow(si, translated("g/m\xC2\xB3"), translated("g/m\xC2\xB3"), 1000);
    addRow(si, L"kW", L"kW", 0.001);

    OffsetTable usOffsets;
    // The offset is added after the factor, in US and US2 alike: 100 °C shows as 100 × 1.8 + 32 =
    // 212 F.
    usOffsets[L"\u00B0C"] = 32;

    m_conversionMapPairs[L"SI"] = std::make_pair(si, OffsetTable());
    m_conversionMapPairs[L"US"] = std::make_pair(usTable(false), usOffsets);
    m_conversionMapPairs[L"US2"] = std::make_pair(usTable(true), usOffsets);
    return m_conversionMapPairs;
}

void UnitsManager::setCurrentUnitsSet(const std::wstring& name) {
    m_currentUnitsSet = name;
    // Cleared first, so an unknown name leaves empty tables and the current-set step then uses
    // factor 1, offset 0 and the unit's own label.
    m_unitTable.clear();
    m_offsetTable.clear();
    const ConversionMapPairs& all = getConversionMapPairs();
    const auto it = all.find(name);
    if (it != all.end()) {
        m_unitTable = it->second.first;
        m_offsetTable = it->second.second;
    }
}

std::wstring UnitsManager::getCurrentUnit(const std::wstring& unit) const {
    const auto it = m_unitTable.find(unit);
    return it == m_unitTable.end() ? unit : it->second.first;
}

double UnitsManager::getConversionFactor(const std::wstring& unit, const std::wstring& set) const {
    const ConversionMapPairs& all = getConversionMapPairs();
    const auto it = all.find(set);
    return it == all.end() ? 1.0 : lookupFactor(it->second.first, unit);
}

double UnitsManager::getConversionOffset(const std::wstring& unit, const std::wstring& set) const {
    const ConversionMapPairs& all = getConversionMapPairs();
    const auto it = all.find(set);
    return it == all.end() ? 0.0 : lookupOffset(it->second.second, unit);
}

double UnitsManager::getConversionFactor(const std::wstring& unit) const {
    return lookupFactor(m_unitTable, unit);
}

double UnitsManager::getConversionOffset(const std::wstring& unit) const {
    return lookupOffset(m_offsetTable, unit);
}

template <class T>
T UnitsManager::get(T value, const std::wstring& unit) const {
    const T factor = static_cast<T>(getConversionFactor(unit));
    const T offset = static_cast<T>(getConversionOffset(unit));
    // In the SI set the current tables are the SI ones, so one step is enough; otherwise the SI
    // step comes first, as in the cm example of the US table.
    if (m_currentUnitsSet == L"SI") return value * factor + offset;
    const T v =
        value * static_cast<T>(getConversionFactor(unit, L"SI")) + static_cast<T>(getConversionOffset(unit, L"SI"));
    return v * factor + offset;
}

template <class T>
T UnitsManager::getInverse(T value, const std::wstring& unit) const {
    // The current set is undone first, then SI: 212 in US gives (212 - 32) / 1.8 = 100, then 100
    // stays 100 because no SI row lists °C.
    const T v = (value - static_cast<T>(getConversionOffset(unit))) / static_cast<T>(getConversionFactor(unit));
    if (m_currentUnitsSet == L"SI") return v;
    return (v - static_cast<T>(getConversionOffset(unit, L"SI"))) / static_cast<T>(getConversionFactor(unit, L"SI"));
}

template <>
long UnitsManager::getInverse<long>(long value, const std::wstring& unit) const {
    const long v = inverseStep(value, getConversionOffset(unit), getConversionFactor(unit));
    if (m_currentUnitsSet == L"SI") return v;
    return inverseStep(v, getConversionOffset(unit, L"SI"), getConversionFactor(unit, L"SI"));
}

// Only these types are compiled here and the header declares them extern, so get or getInverse
// with any other type does not link.
template float UnitsManager::get<float>(float, const std::wstring&) const;
template double UnitsManager::get<double>(double, const std::wstring&) const;
template float UnitsManager::getInverse<float>(float, const std::wstring&) const;
template double UnitsManager::getInverse<double>(double, const std::wstring&) const;

void UnitsManager::getUnitSetNames(std::list<std::wstring>& names) {
    // Appends without clearing; names come in map order: SI, US, US2.
    for (const auto& entry : getConversionMapPairs()) names.push_back(entry.first);
}

void UnitsManager::formatTime(double seconds, std::wstring& out, double range, const std::wstring& format) {
    // A zero range lets the value itself choose the unit.
    if (range == 0) range = seconds;

    if (range > 10368000.0) {
        static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
        static const int kMonthStartDays[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        // Position inside a year of 365 days.
        const double position = std::fmod(seconds, 31536000.0);
        // Searching from December down finds the last month that starts no later than the
        // position. For example, 40 days (3456000 s) is past day 31 but not day 59, so it gives
        // February; a negative position matches no month and stays January.
        int month = 0;
        for (int m = 11; m > 0; --m) {
            if (kMonthStartDays[m] * 86400.0 <= position) {
                month = m;
                break;
            }
        }
        out = Translation::getTranslation(kMonths[month]);
        return;
    }

    const wchar_t* suffix = L" s";
    double value = seconds;
    // The thresholds are 4 days, 4 hours and 4 minutes, so a range of 7200 s shows the value in
    // minutes, for example 120 m.
    if (range > 345600.0) {
        suffix = L" d";
        value = seconds / 86400.0;
    } else if (range > 14400.0) {
        suffix = L" h";
        value = seconds / 3600.0;
    } else if (range > 240.0) {
        suffix = L" m";
        value = seconds / 60.0;
    }
    // The suffix is appended to the format, so the format must take exactly one value.
    out = (boost::wformat(format + suffix) % value).str();
}

}  // namespace nk
