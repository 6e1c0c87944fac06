// The dark text fields (the widget library's and the slider entry's) on
// screen: each shows its own background colour, whatever lies behind it,
// and a light caret once it has the focus, with and without a theme.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "DarkTheme.h"
#include "editor/CustomCaretTextCtrl.h"
#include "support/WxTestSupport.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornTextCtrl.h"

using namespace VornholtWidgets;

namespace {

// What a case builds on the red holder: the field, and the window placed in
// the holder's sizer (the field itself or its frame panel).
struct Built {
    wxTextCtrl* field = nullptr;
    wxWindow* placed = nullptr;
};

struct FieldCase {
    const char* name;
    std::function<Built(wxWindow* holder)> make;
    wxColour field;  // what the field must show
    wxColour frame;  // the one-pixel frame around it (invalid: none)
};

const wxColour kRed(200, 0, 0);
const wxColour kDark(30, 30, 30);

std::vector<FieldCase> cases()
{
    return {
        {"widget_field",
         [](wxWindow* holder) {
             VornTextCtrl* t = new VornTextCtrl(holder, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1));
             t->SetBackgroundColour(kDark);
             return Built{t, t};
         },
         kDark, wxColour()},
        {"widget_field_in_frame",
         [](wxWindow* holder) {
             VornTextCtrl* t = nullptr;
             wxPanel* frame = VornGraphicLayout::createVornTextCtrlStatic(holder, &t, 0, wxSize(160, -1));
             frame->SetBackgroundColour(wxColour(80, 80, 80));
             t->SetBackgroundColour(kDark);
             return Built{t, frame};
         },
         kDark, wxColour(80, 80, 80)},
        {"themed_widget_field",
         [](wxWindow* holder) {
             // The theme styles the field natively: its own painting is off.
             static std::shared_ptr<VornGraphicLayout> theme = widgets_test::darkTheme();
             VornTextCtrl* t = nullptr;
             wxPanel* frame = theme->createVornTextCtrl(holder, &t, 0, wxSize(160, -1));
             return Built{t, frame};
         },
         wxColour(40, 40, 40), wxColour(20, 20, 20)},
        {"slider_entry_field",
         [](wxWindow* holder) {
             CustomCaretTextCtrl* t = new CustomCaretTextCtrl(holder, wxID_ANY, "88", wxDefaultPosition,
                                                              wxSize(160, -1), wxBORDER_NONE | wxTE_RIGHT);
             t->SetBackgroundColour(kDark);
             t->SetForegroundColour(wxColour(220, 220, 220));  // as the slider control sets it
             return Built{t, t};
         },
         kDark, wxColour()},
    };
}

bool near(const wxImage& image, int x, int y, const wxColour& c, int tolerance = 2)
{
    return std::abs(image.GetRed(x, y) - c.Red()) <= tolerance && std::abs(image.GetGreen(x, y) - c.Green()) <= tolerance &&
           std::abs(image.GetBlue(x, y) - c.Blue()) <= tolerance;
}

// The x of a column inside `r` holding a vertical run of light pixels at
// least half as tall as the rectangle (the empty field's caret), or -1.
int lightColumn(const wxImage& image, const wxRect& r)
{
    for (int x = r.x; x <= r.GetRight(); ++x) {
        int run = 0, best = 0;
        for (int y = r.y; y <= r.GetBottom(); ++y) {
            const bool light = image.GetRed(x, y) > 170 && image.GetGreen(x, y) > 170 && image.GetBlue(x, y) > 170;
            run = light ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best * 2 >= r.height) return x;
    }
    return -1;
}

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class DarkTextField : public inkwave_test::WxTest, public ::testing::WithParamInterface<FieldCase> {};

}  // namespace

TEST_P(DarkTextField, ShowsItsOwnColourAndALightCaretWhenFocused)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const FieldCase& c = GetParam();
    wxPanel* holder = new wxPanel(m_frame);
    holder->SetBackgroundColour(kRed);
    const Built built = c.make(holder);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(built.placed, 0, wxALL, 20);
    holder->SetSizer(sizer);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(holder, 1, wxEXPAND);
    m_frame->SetSizer(top);
    showFrame(wxSize(240, 100));

    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(built.field));
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return built.field->HasFocus(); }, 5000));
    built.field->SetInsertionPointEnd();

    const wxPoint origin = holder->GetScreenPosition();
    const wxRect field(built.field->GetScreenPosition() - origin, built.field->GetSize());
    const std::string name = std::string("dark_text_") + c.name;
    // The caret blinks: look at a few pictures.
    wxImage image;
    int caret = -1;
    for (int attempt = 0; attempt < 12 && caret < 0; ++attempt) {
        const std::string path = inkwave_test::screenshot(holder, name);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG));
        caret = lightColumn(image, wxRect(field.x, field.y + 2, field.width, field.height - 4));
        if (caret < 0) inkwave_test::pumpFor(150);
    }
    EXPECT_GE(caret, 0) << "no caret in the focused field";

    // The field's own colour in its middle (away from the caret and the
    // text), not the red behind it nor the frame's colour.
    const int midY = field.y + field.height / 2;
    for (int x : {field.x + field.width * 2 / 5, field.x + field.width * 3 / 5})
        EXPECT_TRUE(near(image, x, midY, c.field))
            << "at " << x << ": " << int(image.GetRed(x, midY)) << "," << int(image.GetGreen(x, midY)) << ","
            << int(image.GetBlue(x, midY));
    if (c.frame.IsOk()) {
        // The frame shows as one pixel around the field.
        EXPECT_TRUE(near(image, field.x - 1, midY, c.frame));
        EXPECT_TRUE(near(image, field.GetRight() + 1, midY, c.frame));
    }
    EXPECT_TRUE(near(image, 5, 5, kRed));
}

INSTANTIATE_TEST_SUITE_P(Fields, DarkTextField, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });
