// The dark text fields (the widget library's and the slider entry's) on
// screen: each shows its own background colour, whatever lies behind it,
// and a light caret once it has the focus, with and without a theme; the
// widget library's field shows none while it is not editable.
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
    // Builds the field with the style bits `style` added to its own.
    std::function<Built(wxWindow* holder, long style)> make;
    wxColour field;  // what the field must show
    wxColour frame;  // the one-pixel frame around it (invalid: none)
};

const wxColour kRed(200, 0, 0);
const wxColour kDark(30, 30, 30);

std::vector<FieldCase> cases()
{
    return {
        {"widget_field",
         [](wxWindow* holder, long style) {
             VornTextCtrl* t = new VornTextCtrl(holder, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1), style);
             t->SetBackgroundColour(kDark);
             return Built{t, t};
         },
         kDark, wxColour()},
        {"widget_field_in_frame",
         [](wxWindow* holder, long style) {
             VornTextCtrl* t = nullptr;
             wxPanel* frame = VornGraphicLayout::createVornTextCtrlStatic(holder, &t, style, wxSize(160, -1));
             frame->SetBackgroundColour(wxColour(80, 80, 80));
             t->SetBackgroundColour(kDark);
             return Built{t, frame};
         },
         kDark, wxColour(80, 80, 80)},
        {"themed_widget_field",
         [](wxWindow* holder, long style) {
             // The theme styles the field natively: its own painting is off.
             static std::shared_ptr<VornGraphicLayout> theme = widgets_test::darkTheme();
             VornTextCtrl* t = nullptr;
             wxPanel* frame = theme->createVornTextCtrl(holder, &t, style, wxSize(160, -1));
             return Built{t, frame};
         },
         wxColour(40, 40, 40), wxColour(20, 20, 20)},
        {"slider_entry_field",
         [](wxWindow* holder, long style) {
             CustomCaretTextCtrl* t = new CustomCaretTextCtrl(holder, wxID_ANY, "88", wxDefaultPosition,
                                                              wxSize(160, -1), wxBORDER_NONE | wxTE_RIGHT | style);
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

class DarkTextField : public inkwave_test::WxTest, public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }

    // The case's field on a red holder filling the frame, shown.
    Built place(long style = 0)
    {
        m_frame->SetSizer(nullptr);
        m_frame->DestroyChildren();
        m_holder = new wxPanel(m_frame);
        m_holder->SetBackgroundColour(kRed);
        const Built built = GetParam().make(m_holder, style);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(built.placed, 0, wxALL, 20);
        m_holder->SetSizer(sizer);
        wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
        top->Add(m_holder, 1, wxEXPAND);
        m_frame->SetSizer(top);
        showFrame(wxSize(240, 100));
        return built;
    }

    // Clicks into the field (real X input) and waits for its focus.
    void focus(wxTextCtrl* field)
    {
        // From elsewhere: xdotool waits for a move that goes nowhere.
        inkwave_test::movePointer(wxPoint(1000, 900));
        inkwave_test::focusTopLevel(m_frame);
        ASSERT_TRUE(inkwave_test::clickAt(field));
        ASSERT_TRUE(inkwave_test::pumpUntil([&] { return field->HasFocus(); }));
        field->SetInsertionPointEnd();
    }

    // The field's rectangle in the holder's screenshots.
    wxRect fieldRect(wxTextCtrl* field) const
    {
        return wxRect(field->GetScreenPosition() - m_holder->GetScreenPosition(), field->GetSize());
    }

    // The caret's column in screenshots a blink apart (the last one stays in
    // `image`), or -1 when none shows one: taken until one does (a watchdog
    // of a minute) when a caret is expected, else four over more than a blink.
    int findCaret(wxTextCtrl* field, const std::string& name, bool expected, wxImage& image)
    {
        const wxRect r = fieldRect(field);
        return inkwave_test::caretInScreenshots(m_holder, name, expected, 4, [&](const wxImage& shot) {
            return lightColumn(shot, wxRect(r.x, r.y + 2, r.width, r.height - 4));
        }, image);
    }

    wxPanel* m_holder = nullptr;
};

}  // namespace

TEST_P(DarkTextField, ShowsItsOwnColourAndALightCaretWhenFocused)
{
    const FieldCase& c = GetParam();
    const Built built = place();
    focus(built.field);
    const wxRect field = fieldRect(built.field);
    // The caret blinks: look at a few pictures.
    wxImage image;
    const int caret = findCaret(built.field, std::string("dark_text_") + c.name, true, image);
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

// The widget library's field draws its caret only while it is editable:
// made read-only, "disabled" (which keeps it focusable) or set not
// editable, a click into it shows no caret; editable again, it does.
TEST_P(DarkTextField, ShowsNoCaretWhileNotEditable)
{
    const FieldCase& c = GetParam();
    if (!dynamic_cast<VornTextCtrl*>(place().field)) GTEST_SKIP() << "the slider entry shows its caret read-only too";
    struct Way {
        const char* name;
        long style;
        std::function<void(VornTextCtrl*, bool editable)> set;
    };
    const Way ways[] = {
        {"read_only", wxTE_READONLY, [](VornTextCtrl* t, bool editable) { t->SetEditable(editable); }},
        {"disabled", 0, [](VornTextCtrl* t, bool editable) { t->Enable(editable); }},
        {"not_editable", 0, [](VornTextCtrl* t, bool editable) { t->SetEditable(editable); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        VornTextCtrl* field = static_cast<VornTextCtrl*>(place(way.style).field);
        if (!way.style) way.set(field, false);
        ASSERT_FALSE(field->IsEditable());
        focus(field);
        if (HasFatalFailure()) return;
        const std::string name = std::string("dark_text_") + c.name + "_" + way.name;
        wxImage image;
        // GTK's caret in such a field is steady: it would be in every picture.
        EXPECT_LT(findCaret(field, name, false, image), 0) << "a caret in a field that is not editable";
        way.set(field, true);
        ASSERT_TRUE(field->IsEditable());
        EXPECT_GE(findCaret(field, name + "_editable_again", true, image), 0) << "no caret once editable again";
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, DarkTextField, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });
