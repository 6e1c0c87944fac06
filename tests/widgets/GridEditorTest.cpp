// The grid editor: its sort order (a strict weak order over numbers and
// texts), the check of number formats from data, the stretched column
// widths, and the table in a panel: cells by column type, sorting by every
// column through real clicks on the headers, and the row cap.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include <wx/dcclient.h>
#include <wx/grid.h>

#include "DarkTheme.h"
#include "foundation/BmpImage.h"
#include "foundation/Vec.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/GridDescriptorGUI.h"
#include "widgets/params/PLXFlexGrid.h"

using namespace VornholtWidgets;
using namespace widgets_test;
using inkwave_test::clickAt;

namespace {

bool less(const char* a, const char* b)
{
    return columnSortingFunctionAscending({0, wxString::FromUTF8(a)}, {1, wxString::FromUTF8(b)});
}

}  // namespace

TEST(GridSortOrder, IsAStrictWeakOrderOverNumbersAndTexts)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"9", "10", true},      // numbers by value
        {"10", "9", false},     //
        {"10", "abc", true},    // numbers before texts
        {"abc", "9", false},    //
        {"1a", "9", false},     // a text that starts with a digit is a text
        {"abd", "abc", false},  // texts by text
        {"-", "abc", true},     //
        {"2.50", "2.5", false}, // ties: equal numbers in two spellings
        {"2.5", "2.50", false}, //
        {"x", "x", false},      // irreflexive
        {"nan", "1", false},    // NaN reads as text, after every number
        {"1", "nan", true},     //
        {"nan", "nan", false},  //
        {"-inf", "-1e308", true},
        {"", "0", false},       // an empty cell is a text
    };
    for (const Case& c : cases) EXPECT_EQ(less(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_TRUE(columnSortingFunctionDescending({0, "10"}, {1, "9"}));

    // Transitivity and incomparability are transitive over a mixed set (the
    // plain "numbers if both parse, else text" rule fails here: 9 < 10,
    // "10" < "1a", "1a" < "9").
    const char* values[] = {"9", "10", "1a", "abc", "nan", "-", "2.50", "2.5", "", "-3", "inf", "Z"};
    for (const char* a : values)
        for (const char* b : values)
            for (const char* c : values) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
                }
                const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
                if (ab && bc) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a)) << a << " " << b << " " << c;
                }
            }
}

TEST(GridNumberFormat, HoldsExactlyOneBoundedFloatingConversion)
{
    struct Case {
        const wchar_t* format;
        bool valid;
    } cases[] = {
        {L"%.2f", true},       {L"%g m", true},       {L"%8.3e", true},    {L"%lf", true},
        {L"100%% at %-+5.1f", true},                  {L"", false},        {L"plain", false},
        {L"%f %f", false},     {L"%d", false},        {L"%s", false},      {L"%n", false},
        {L"%*.2f", false},     {L"%.*f", false},      {L"%Lf", false},     {L"%1000f", false},
        {L"%.101f", false},    {L"%", false},         {L"%%", false},      {L"%5", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSingleNumberFormat(c.format), c.valid) << wxString(c.format);
    EXPECT_EQ(formatGridNumber(L"%.2f", 3.14159), "3.14");
    EXPECT_EQ(formatGridNumber(L"%s%s%n", 2.5), "2.5");  // rejected: "%g" stands in
    EXPECT_EQ(formatGridNumber(L"%.100f", DBL_MAX).size(), 309u + 1 + 100);
}

TEST(FlexGridWidths, ShareTheWidthByContent)
{
    EXPECT_EQ(flexColumnWidths({100, 200}, {0, 0}, 600, 10), (std::vector<int>{200, 400}));
    // The last column takes the rest after truncation.
    EXPECT_EQ(flexColumnWidths({1, 1, 1}, {0, 0, 0}, 100, 5), (std::vector<int>{33, 33, 34}));
    // No column goes below the acceptable width.
    EXPECT_EQ(flexColumnWidths({10, 100}, {0, 0}, 50, 15), (std::vector<int>{15, 35}));
    EXPECT_TRUE(flexColumnWidths({}, {}, 100, 5).empty());
    EXPECT_TRUE(flexColumnWidths({0, 0}, {0, 0}, 100, 5).empty());
}

namespace {

ParameterMap column(const char* bind, const char* type, const wchar_t* name)
{
    ParameterMap c;
    c["bind"] = std::string(bind);
    c["type"] = std::string(type);
    c["name"] = std::wstring(name);
    return c;
}

ParameterMap gridDescriptor()
{
    ParameterMap speed = column("speed", "float", L"Max speed");
    speed["unit"] = std::wstring(L"m/s");
    speed["format"] = std::wstring(L"%.1f");
    ParameterMap mode = column("mode", "choice", L"Mode");
    mode["choices"] = std::vector<std::pair<std::string, std::string>>{{"Walk", "w"}, {"Run", "r"}};
    ParameterMap noFormat = column("raw", "double", L"Raw");
    ParameterMap d;
    d["bind"] = std::string("table");
    d["type"] = std::string("grid");
    d["name"] = std::wstring(L"Runners");
    d["grid_cols"] = std::vector<ParameterMap>{column("name", "string", L"Name"), column("laps", "int", L"Laps"),
                                               speed, mode, column("done", "bool", L"Done"),
                                               column("tint", "color", L"Tint"), noFormat,
                                               column("pic", "image", L"Picture")};
    d["sorting_col"] = std::string("name");
    d["sorting_ascending"] = true;
    return d;
}

ParameterMap runner(const char* name, int laps, float speed, const char* mode, bool done, float red)
{
    ParameterMap r;
    r["name"] = std::string(name);
    r["laps"] = laps;
    r["speed"] = speed;
    r["mode"] = std::string(mode);
    r["done"] = done;
    r["tint"] = nk::math::vec4<float>(red, 0.5f, 0, 1);
    r["raw"] = 1.0;
    return r;
}

std::vector<ParameterMap> runners()
{
    return {runner("Cleo", 10, 4.5f, "r", true, 1.2f), runner("abe", 9, std::nanf(""), "w", false, 0),
            runner("Bo", 10, FLT_MAX, "x", true, 1), runner("7", 12, 3.0f, "r", false, 0.5f)};
}

// The rows with a 2 × 3 picture (one colour per pixel row) in the row of "7".
std::vector<ParameterMap> withPicture(std::vector<ParameterMap> rows)
{
    nk::image::bmp_image picture;
    const unsigned char pixels[2 * 3 * 3] = {0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0};
    picture.set(nk::image::bmp_image::FormatRGB, nk::image::bmp_image::TypeByte, 2, 3, pixels);
    rows.back()["pic"] = picture;
    return rows;
}

class Grid : public PanelTest {
protected:
    GridDescriptorGUI* build(const std::any& rows)
    {
        ParameterMap values;
        values["table"] = rows;
        m_panel->setDescriptors({gridDescriptor()}, values);
        showPanel(700);
        return editor<GridDescriptorGUI*>("table");
    }

    std::vector<wxString> columnTexts(int j)
    {
        std::vector<wxString> texts;
        wxGrid* t = editor<GridDescriptorGUI*>("table")->getTable();
        for (int i = 0; i < t->GetNumberRows(); ++i) texts.push_back(t->GetCellValue(i, j));
        return texts;
    }

    void clickHeader(wxGrid* table, int j)
    {
        int x = 0;
        for (int k = 0; k < j; ++k) x += table->GetColSize(k);
        wxWindow* labels = table->GetGridColLabelWindow();
        // The header has had the click once its release came and was handled.
        int released = 0;
        const auto count = [&released](wxMouseEvent& event) {
            ++released;
            event.Skip();
        };
        labels->Bind(wxEVT_LEFT_UP, count);
        ASSERT_TRUE(clickAt(labels, wxPoint(x + table->GetColSize(j) / 2, table->GetColLabelSize() / 2)));
        EXPECT_TRUE(inkwave_test::pumpUntil([&] { return released > 0; }));
        labels->Unbind(wxEVT_LEFT_UP, count);
        // xdotool's synchronous move waits long for a pointer already there.
        inkwave_test::xdotool("mousemove 0 0");
        inkwave_test::pumpEvents();
    }
};

typedef std::vector<wxString> Texts;

}  // namespace

TEST_F(Grid, CellsFollowTheirColumnTypes)
{
    GridDescriptorGUI* e = build(withPicture(runners()));
    ASSERT_TRUE(e && e->getTable());
    wxGrid* t = e->getTable();
    ASSERT_EQ(t->GetNumberRows(), 4);
    // Sorted by name: the number first, then texts by text.
    EXPECT_EQ(columnTexts(0), (Texts{"7", "Bo", "Cleo", "abe"}));
    EXPECT_EQ(columnTexts(1), (Texts{"12", "10", "10", "9"}));
    EXPECT_EQ(columnTexts(2), (Texts{"3.0", "-", "4.5", "-"}));
    EXPECT_EQ(columnTexts(3), (Texts{"Run", "-", "Run", "Walk"}));
    EXPECT_EQ(columnTexts(4), (Texts{"no", "yes", "yes", "no"}));
    EXPECT_EQ(columnTexts(6), (Texts{"", "", "", ""}));
    // Colours travel with their rows: Cleo's red 1.2 wraps to 306 % 256.
    EXPECT_EQ(t->GetCellBackgroundColour(2, 5), wxColour(50, 127, 0));
    EXPECT_EQ(t->GetCellBackgroundColour(0, 5), wxColour(127, 127, 0));
    // The picture of "7" (first row) is drawn in its cell; the others have none.
    wxGridCellAttr* attr = t->GetOrCreateCellAttr(0, 7);
    wxGridCellRenderer* renderer = attr->GetRenderer(t, 0, 7);
    wxClientDC dc(t);
    EXPECT_EQ(renderer->GetBestSize(*t, *attr, dc, 0, 7), wxSize(6, 7));
    renderer->DecRef();
    attr->DecRef();
    EXPECT_EQ(t->GetColLabelValue(2), "Max\nspeed\n[m/s]");
    EXPECT_GE(t->GetColLabelSize(), 60);
    EXPECT_EQ(m_notifications, 0);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "grid_native").empty());
}

TEST_F(Grid, SortsByEveryColumnThroughHeaderClicks)
{
    GridDescriptorGUI* e = build(runners());
    ASSERT_TRUE(e);
    wxGrid* t = e->getTable();
    // Name is sorted ascending: a click reverses it.
    clickHeader(t, 0);
    EXPECT_EQ(columnTexts(0), (Texts{"abe", "Cleo", "Bo", "7"}));
    EXPECT_FALSE(t->IsSortOrderAscending());
    // Another column sorts in the current direction; ties keep their order.
    clickHeader(t, 1);
    EXPECT_EQ(t->GetSortingColumn(), 1);
    EXPECT_EQ(columnTexts(1), (Texts{"12", "10", "10", "9"}));
    EXPECT_EQ(columnTexts(0), (Texts{"7", "Cleo", "Bo", "abe"}));
    clickHeader(t, 1);
    EXPECT_EQ(columnTexts(0), (Texts{"abe", "Cleo", "Bo", "7"}));
    // Speed ascending: numbers, then the "-" cells in their earlier order.
    clickHeader(t, 2);
    EXPECT_EQ(columnTexts(2), (Texts{"3.0", "4.5", "-", "-"}));
    clickHeader(t, 3);
    EXPECT_EQ(columnTexts(3), (Texts{"-", "Run", "Run", "Walk"}));
    clickHeader(t, 4);
    EXPECT_EQ(columnTexts(4), (Texts{"no", "no", "yes", "yes"}));
    // Colour cells have no text: all tie, the order stays.
    const std::vector<int> before = e->getOrder();
    clickHeader(t, 5);
    EXPECT_EQ(e->getOrder(), before);
    clickHeader(t, 6);
    EXPECT_EQ(e->getOrder(), before);
    EXPECT_EQ(m_notifications, 0);

    // Equal rows set again change nothing, not even the order.
    m_panel->setParameters(ParameterMap{{"table", std::any(runners())}});
    EXPECT_EQ(e->getOrder(), before);
}

TEST_F(Grid, WithoutSortingColumnNeverSorts)
{
    ParameterMap d = gridDescriptor();
    d.erase("sorting_col");
    ParameterMap values;
    values["table"] = runners();
    m_panel->setDescriptors({d}, values);
    showPanel(700);
    auto* e = editor<GridDescriptorGUI*>("table");
    ASSERT_TRUE(e);
    clickHeader(e->getTable(), 0);
    EXPECT_EQ(columnTexts(0), (Texts{"Cleo", "abe", "Bo", "7"}));
}

TEST_F(Grid, ShowsABoundedNumberOfRows)
{
    std::vector<ParameterMap> many(GridDescriptorGUI::kMaxRows + 5, runner("x", 1, 1, "w", true, 0));
    GridDescriptorGUI* e = build(many);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getTable()->GetNumberRows(), GridDescriptorGUI::kMaxRows);
    EXPECT_LE(e->getTable()->GetMinSize().y, 500);
    // The whole value stays the parameter's.
    EXPECT_EQ(std::any_cast<std::vector<ParameterMap>>(e->get()).size(), many.size());
}

TEST_F(Grid, DarkTheme)
{
    m_panel->setGraphicLayout(darkTheme());
    m_frame->SetBackgroundColour(darkTheme()->getColor(0));
    ASSERT_TRUE(build(runners()));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "grid_dark").empty());
}
