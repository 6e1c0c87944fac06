#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>

namespace nk {

// Converts values between the SI base units in which parameters are stored
// and the units of the current unit set ("SI", "US", "US2"), and gives the
// label to show beside a value.
class UnitsManager {
public:
    // Unit name -> (display unit, factor).
    typedef std::map<std::wstring, std::pair<std::wstring, double>> UnitTable;
    // Unit name -> offset.
    typedef std::map<std::wstring, double> OffsetTable;
    typedef std::map<std::wstring, std::pair<UnitTable, OffsetTable>> ConversionMapPairs;

    UnitsManager();

    void setCurrentUnitsSet(const std::wstring& name);
    const std::wstring& getCurrentUnitsSet() const { return m_currentUnitsSet; }

    // The display unit of `unit` in the current set, or `unit` itself.
    std::wstring getCurrentUnit(const std::wstring& unit) const;

    // Factor and offset of `unit` in the named set (1 and 0 when not listed,
    // or when the set is unknown).
    double getConversionFactor(const std::wstring& unit, const std::wstring& set) const;
    double getConversionOffset(const std::wstring& unit, const std::wstring& set) const;
    // The same in the current set.
    double getConversionFactor(const std::wstring& unit) const;
    double getConversionOffset(const std::wstring& unit) const;

    // Stored base value -> display value (float and double).
    template <class T>
    T get(T value, const std::wstring& unit) const;
    // Display value -> stored base value (float, double and long).
    template <class T>
    T getInverse(T value, const std::wstring& unit) const;

    static const ConversionMapPairs& getConversionMapPairs();
    static void getUnitSetNames(std::list<std::wstring>& names);
    // Writes a time span as text: months for ranges above 120 days, else
    // days, hours, minutes or seconds through `format` (a printf-like format).
    static void formatTime(double seconds, std::wstring& out, double range, const std::wstring& format);

    static ConversionMapPairs m_conversionMapPairs;

private:
    std::wstring m_currentUnitsSet;
    UnitTable m_unitTable;
    OffsetTable m_offsetTable;
};

extern template float UnitsManager::get<float>(float, const std::wstring&) const;
extern template double UnitsManager::get<double>(double, const std::wstring&) const;
extern template float UnitsManager::getInverse<float>(float, const std::wstring&) const;
extern template double UnitsManager::getInverse<double>(double, const std::wstring&) const;
// Whole numbers: offsets and factors truncated toward zero, integer division.
template <>
long UnitsManager::getInverse<long>(long value, const std::wstring& unit) const;

}  // namespace nk
