/*
 * Checks UnitsManager conversion. A value is first scaled by its unit's SI factor, then, for the
 * US sets, by a factor and offset into the unit shown. getInverse undoes both steps, and
 * getCurrentUnit names the shown unit. Also checks the static per-set tables, the appended set
 * names, and formatTime, which picks seconds, minutes, hours, days or a month name from the range.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>

#include "foundation/NKTranslation.h"
#include "foundation/UnitsManager.h"

using nk::UnitsManager;

namespace {

const std::wstring kDegC = L"\u00B0C";

// Returns the manager by value with its tables already set for the named units set.
UnitsManager manager(const wchar_t* set) {
    UnitsManager m;
    m.setCurrentUnitsSet(set);
    return m;
}

}  // namespace

// In SI only the field's own factor applies: % multiplies by 100, kW by 0.001, and px by 1.
TEST(UnitsManager, SiConvertsByItsFactor) {
    const UnitsManager si = manager(L"SI");
    EXPECT_DOUBLE_EQ(si.get(0.25, L"%"), 25.0);
    EXPECT_DOUBLE_EQ(si.getInverse(25.0, L"%"), 0.25);
    EXPECT_FLOAT_EQ(si.get(0.25f, L"%"), 25.0f);
    EXPECT_EQ(si.getCurrentUnit(L"%"), L"%");
    EXPECT_DOUBLE_EQ(si.get(2.0, L"kW"), 0.002);
    EXPECT_DOUBLE_EQ(si.get(3.0, L"px"), 3.0);
    // Rows with translated names still convert while no translator is installed.
    EXPECT_DOUBLE_EQ(si.get(1.0, L"cm\u00B2"), 10000.0);
    EXPECT_EQ(si.getCurrentUnit(L"cm\u00B2"), L"cm\u00B2");
}

// Values are held in SI base units and shown in US units. For example, 2 m times 3.28084 gives
// 6.56168 ft, 1 m shown in a cm field gives 39.37008 in., and 100 degrees C gives 100 * 1.8 + 32 =
// 212 F.
TEST(UnitsManager, UsConvertsThroughSiFirst) {
    const UnitsManager us = manager(L"US");
    EXPECT_NEAR(us.get(2.0, L"m"), 6.56168, 1e-12);
    EXPECT_EQ(us.getCurrentUnit(L"m"), L"ft");
    EXPECT_NEAR(us.get(1.0, L"cm"), 39.37008, 1e-9);
    EXPECT_EQ(us.getCurrentUnit(L"cm"), L"in.");
    EXPECT_NEAR(us.get(100.0, kDegC), 212.0, 1e-12);
    EXPECT_NEAR(us.getInverse(212.0, kDegC), 100.0, 1e-12);
    EXPECT_EQ(us.getCurrentUnit(kDegC), L"F");
    EXPECT_DOUBLE_EQ(us.get(4.0, L"px"), 4.0);
    EXPECT_EQ(us.getCurrentUnit(L"px"), L"px");
    EXPECT_DOUBLE_EQ(us.get(1.0, L"mm\u00B2"), 1000000.0);
    EXPECT_EQ(us.getCurrentUnit(L"mm\u00B2"), L"mm\u00B2");
    // 1 m2 is 10000 cm2 is 1550 square inches.
    EXPECT_NEAR(us.get(1.0, L"cm\u00B2"), 1550.0031, 1e-6);
    // A decimetre field shows inches like its neighbours.
    EXPECT_EQ(us.getCurrentUnit(L"dm"), L"in.");
    EXPECT_NEAR(us.get(1.0, L"dm"), 39.37008, 1e-9);
    // Round trips in both precisions.
    for (const wchar_t* unit : {L"m", L"cm", L"mm", L"m/s", L"\u00B0C", L"W/m", L"W/mK", L"kg/m\u00B3"}) {
        // The round trips use both the double and the float overloads; the float tolerance is
        // looser to cover single precision.
        EXPECT_NEAR(us.getInverse(us.get(1.75, unit), unit), 1.75, 1e-9) << unit;
        EXPECT_NEAR(us.getInverse(us.get(1.75f, unit), unit), 1.75f, 1e-4f) << unit;
    }
}

// With no set, or with an unknown set name, only the SI step applies: 0.5 in a cm field becomes
// 50. Lookups by the unknown name give factor 1 and offset 0.
TEST(UnitsManager, UnknownOrNoSetOnlyAppliesTheSiStep) {
    UnitsManager none;
    EXPECT_EQ(none.getCurrentUnitsSet(), L"");
    EXPECT_DOUBLE_EQ(none.get(0.5, L"cm"), 50.0);
    EXPECT_EQ(none.getCurrentUnit(L"cm"), L"cm");

    const UnitsManager xx = manager(L"XX");
    EXPECT_EQ(xx.getCurrentUnitsSet(), L"XX");
    EXPECT_EQ(xx.getCurrentUnit(L"m"), L"m");
    EXPECT_DOUBLE_EQ(xx.get(0.5, L"cm"), 50.0);
    EXPECT_DOUBLE_EQ(xx.getInverse(50.0, L"cm"), 0.5);
    EXPECT_DOUBLE_EQ(xx.getConversionFactor(L"cm", L"XX"), 1.0);
    EXPECT_DOUBLE_EQ(xx.getConversionOffset(kDegC, L"XX"), 0.0);

    // Switching sets replaces the tables.
    UnitsManager m = manager(L"US");
    // Switching from US back to SI replaces the US table, so the offset for degrees C returns to
    // 0.
    m.setCurrentUnitsSet(L"SI");
    EXPECT_EQ(m.getCurrentUnit(L"m"), L"m");
    EXPECT_DOUBLE_EQ(m.getConversionOffset(kDegC), 0.0);
}

// Lookups by set name read the static tables. Units missing from a set give a factor of 1.
TEST(UnitsManager, FactorsAndOffsetsByName) {
    const UnitsManager m;
    EXPECT_DOUBLE_EQ(m.getConversionFactor(L"cm", L"SI"), 100.0);
    EXPECT_DOUBLE_EQ(m.getConversionFactor(L"m", L"US"), 3.28084);
    EXPECT_DOUBLE_EQ(m.getConversionOffset(kDegC, L"US"), 32.0);
    EXPECT_DOUBLE_EQ(m.getConversionOffset(kDegC, L"US2"), 32.0);
    EXPECT_DOUBLE_EQ(m.getConversionFactor(L"m\u00B2K/W", L"US"), 1.0 / 0.17611018192);
    EXPECT_DOUBLE_EQ(m.getConversionFactor(L"nothing", L"US"), 1.0);
    // The current-set forms use the object's own (here empty) tables.
    EXPECT_DOUBLE_EQ(m.getConversionFactor(L"cm"), 1.0);
}

// There are three sets. US and US2 hold the same rows with the same names and factors, except
// W/mK, whose name and factor differ.
TEST(UnitsManager, UsAndUs2DifferOnlyInThermalConductivity) {
    const auto& all = UnitsManager::getConversionMapPairs();
    ASSERT_EQ(all.size(), 3u);
    const auto& us = all.at(L"US").first;
    const auto& us2 = all.at(L"US2").first;
    ASSERT_EQ(us.size(), us2.size());
    for (const auto& row : us) {
        const auto& other = us2.at(row.first);
        if (row.first == L"W/mK") {
            EXPECT_EQ(row.second.first, L"Btu*ft/\n(h*ft\u00B2*F)");
            EXPECT_EQ(other.first, L"Btu*in/\n(h*ft\u00B2*F)");
            EXPECT_DOUBLE_EQ(row.second.second, 0.57778931654);
            EXPECT_DOUBLE_EQ(other.second, 6.9334717985);
        } else {
            EXPECT_EQ(row.second, other) << row.first;
        }
    }
    EXPECT_EQ(all.at(L"US").second, all.at(L"US2").second);
}

// The long overload truncates: 250 / 100 gives 2, and 99 / 100 gives 0. The kW case shows that a
// factor below 1 still divides without a zero divisor, giving 5000.
TEST(UnitsManager, LongInverseTruncatesAndSurvivesFactorsBelowOne) {
    const UnitsManager si = manager(L"SI");
    EXPECT_EQ(si.getInverse(250L, L"cm"), 2L);
    EXPECT_EQ(si.getInverse(99L, L"cm"), 0L);
    EXPECT_EQ(si.getInverse(7L, L"px"), 7L);
    // kW has the factor 0.001: 5 kW are 5000 W, no division by zero.
    EXPECT_EQ(si.getInverse(5L, L"kW"), 5000L);

    const UnitsManager us = manager(L"US");
    // Offset and factor truncated: (212 - 32) / 1 = 180.
    EXPECT_EQ(us.getInverse(212L, kDegC), 180L);
    // 3.28084 truncates to 3: 30 ft -> 10 m.
    EXPECT_EQ(us.getInverse(30L, L"m"), 10L);
    // 0.3937008 in. per cm: 394 in. are about 1000 cm, 10 m.
    EXPECT_EQ(us.getInverse(394L, L"cm"), 10L);
    // 100 in this field maps back to 418400.
    EXPECT_EQ(us.getInverse(100L, L"J/kgK"), 418400L);
}

// The set names are appended after whatever the list already holds.
TEST(UnitsManager, UnitSetNamesAreAppended) {
    std::list<std::wstring> names{L"mine"};
    UnitsManager::getUnitSetNames(names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"mine", L"SI", L"US", L"US2"}));
}

// With a range of 0 the value picks the unit: 30 s and 240 s stay seconds, 7200 s becomes 120
// minutes, 90000 s 25 hours, and five days 5 d.
TEST(UnitsManager, FormatTimeChoosesTheUnitByRange) {
    std::wstring out = L"old";
    UnitsManager::formatTime(7200, out, 0, L"%.1f");
    EXPECT_EQ(out, L"120.0 m");
    UnitsManager::formatTime(90000, out, 0, L"%.0f");
    EXPECT_EQ(out, L"25 h");
    UnitsManager::formatTime(30, out, 0, L"%g");
    EXPECT_EQ(out, L"30 s");
    UnitsManager::formatTime(240, out, 0, L"%g");
    EXPECT_EQ(out, L"240 s");
    UnitsManager::formatTime(5 * 86400.0, out, 0, L"%.0f");
    EXPECT_EQ(out, L"5 d");
    // The range, not the value, picks the unit.
    UnitsManager::formatTime(60, out, 20000, L"%.2f");
    EXPECT_EQ(out, L"0.02 h");
}

// With a 200-day range the output is the translated month name, counted from day 0. Day 30 is
// still January, and day 31 is February. Negative days give January. Day 424 wraps past one year
// to March. Even 1e300 seconds yields a translated name.
TEST(UnitsManager, FormatTimeNamesTheMonthForLongRanges) {
    nk::Translation::setTranslatorC(
        [](const char* key, std::wstring& out) { out = L"<" + std::wstring(key, key + std::strlen(key)) + L">"; });
    const double day = 86400.0, range = 200 * day;
    struct Case {
        double seconds;
        const wchar_t* month;
    };
    const Case cases[] = {
        {40 * day, L"<February>"}, {31 * day, L"<February>"},  {30 * day, L"<January>"},          {0, L"<January>"},
        {-5 * day, L"<January>"},  {334 * day, L"<December>"}, {365 * day + 59 * day, L"<March>"}};
    for (const Case& c : cases) {
        std::wstring out;
        UnitsManager::formatTime(c.seconds, out, range, L"%g");
        EXPECT_EQ(out, c.month) << c.seconds;
    }
    std::wstring far;
    UnitsManager::formatTime(1e300, far, 0, L"%g");
    EXPECT_EQ(far.substr(0, 1), L"<");
    // Leave the shared ring empty for later readers.
    nk::Translation::setTranslatorC([](const char*, std::wstring& out) { out.clear(); });
    for (int i = 0; i < 64; ++i) nk::Translation::getTranslation("");
    nk::Translation::setTranslatorC(nullptr);
}
