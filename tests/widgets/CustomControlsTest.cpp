// The custom-drawn scroll bar and gauge, and the dark text field: geometry
// without a display, behaviour and pictures with one.
#include <gtest/gtest.h>

#include <climits>

#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "support/WxTestSupport.h"
#include "widgets/controls/VornGauge.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/controls/VornTextCtrl.h"

using namespace VornholtWidgets;
using inkwave_test::WxTest;

// The expected values trace the mapping: a 300-pixel track with a 40-pixel thumb leaves 260 pixels
// of travel, so range 1000 gives a ratio of 1000/260 and position 1000 puts the thumb at 260..299.
TEST(ScrollBarGeometry, ThumbLengthRatioAndPosition) {
    VornScrollBar::Thumb t;
    VornScrollBar::layoutThumb(300, 0, 0, 1000, t);
    EXPECT_EQ(t.end - t.start, 39);  // 40 pixels long, end is inclusive
    EXPECT_DOUBLE_EQ(t.ratio, 1000.0 / 260.0);
    VornScrollBar::layoutThumb(300, 0, 1000, 1000, t);
    EXPECT_EQ(t.start, 260);
    EXPECT_EQ(t.end, 299);

    // With range 100 the thumb is 200 pixels long (50..249), leaving 100 pixels of travel, so the
    // ratio is 1 and position 50 starts it at pixel 50.
    VornScrollBar::layoutThumb(300, 0, 50, 100, t);
    EXPECT_DOUBLE_EQ(t.ratio, 1.0);
    EXPECT_EQ(t.start, 50);
    EXPECT_EQ(t.end, 249);

    // With an inset the thumb starts inside it.
    VornScrollBar::layoutThumb(290, 5, 0, 100, t);
    EXPECT_EQ(t.start, 5);
}

TEST(ScrollBarGeometry, NothingToScrollAndNoRoomToTravel) {
    VornScrollBar::Thumb t;
    // The ratio is preset to 3 so the test can tell that a range of 0 leaves it unwritten while
    // collapsing the thumb to one point.
    t.ratio = 3.0;
    VornScrollBar::layoutThumb(300, 0, 0, 0, t);
    EXPECT_EQ(t.start, t.end);
    EXPECT_DOUBLE_EQ(t.ratio, 3.0);  // kept
    // Tracks of 40 pixels or less, down to negative sizes, leave no travel for a range of 1000,
    // and each must still yield ratio 0 and a thumb starting at 0.
    for (int track : {40, 10, 0, -5}) {
        SCOPED_TRACE(track);
        VornScrollBar::layoutThumb(track, 0, 500, 1000, t);
        // No division by zero or by a negative travel: a thumb over the track.
        EXPECT_DOUBLE_EQ(t.ratio, 0.0);
        EXPECT_EQ(t.start, 0);
        EXPECT_GE(t.end, t.start);
    }
}

TEST(ScrollBarGeometry, ShiftStaysInsideTheBar) {
    // Each expectation adds the first two arguments and keeps the result within the bar: -50 + 20
    // becomes 0, 40 + 100 stays 140, and 40 + 250 = 290 stops at 259, which is 299 less 40.
    EXPECT_EQ(VornScrollBar::shiftedStart(-50, 20, 40, 300), 0);
    EXPECT_EQ(VornScrollBar::shiftedStart(40, 100, 40, 300), 140);
    EXPECT_EQ(VornScrollBar::shiftedStart(40, 250, 40, 299), 259);
}

TEST(GaugeGeometry, FillRoundingAndLimits) {
    // The fill is value over range of the width, so 50 of 100 over 199 pixels is 99.5; values
    // beyond the range are held at 199 and at 0.
    EXPECT_EQ(VornGauge::filledLength(50, 100, 199), 100);  // 99.5 rounds up
    EXPECT_EQ(VornGauge::filledLength(100, 100, 199), 199);
    EXPECT_EQ(VornGauge::filledLength(150, 100, 199), 199);
    EXPECT_EQ(VornGauge::filledLength(-5, 100, 199), 0);
    // Range 0: no NaN or infinity reaches an int.
    EXPECT_EQ(VornGauge::filledLength(0, 0, 199), 0);
    // With range 0 any positive value fills the whole width, and zero or a negative value fills
    // nothing.
    EXPECT_EQ(VornGauge::filledLength(5, 0, 199), 199);
    EXPECT_EQ(VornGauge::filledLength(-5, 0, 199), 0);
    // Value times width here far exceeds INT_MAX, yet the result must still be the full 199.
    EXPECT_EQ(VornGauge::filledLength(INT_MAX, 1, 199), 199);

    // Percentages are value times 100 over range, cut toward zero; a full gauge and a zero range
    // with a non-negative value are expected to give -1, and -3 over range 0 gives -100.
    EXPECT_EQ(VornGauge::percentShown(42, 100), 42);
    EXPECT_EQ(VornGauge::percentShown(17, 40), 42);  // 42.5 truncates
    EXPECT_EQ(VornGauge::percentShown(100, 100), -1);
    EXPECT_EQ(VornGauge::percentShown(0, 0), -1);
    EXPECT_EQ(VornGauge::percentShown(3, 0), -1);
    EXPECT_EQ(VornGauge::percentShown(-3, 0), -100);
}

// The width callback makes every character 7 pixels, so left-aligned text starts at x = 1 and the
// caret after two characters sits at 1 + 14 = 15.
TEST(TextFieldCaret, FollowsTheAlignment) {
    auto width = [](const wxString& s) { return static_cast<int>(s.length()) * 7; };
    EXPECT_EQ(VornTextCtrl::caretX(0, 0, 100, "abcd", 0, width), 1);
    EXPECT_EQ(VornTextCtrl::caretX(0, 0, 100, "abcd", 2, width), 15);
    // Right-aligned, the text ends 2 pixels inside the 100-pixel field, and the caret after the
    // first of four characters sits the remaining three characters (21 pixels) before that end.
    EXPECT_EQ(VornTextCtrl::caretX(wxTE_RIGHT, 0, 100, "abcd", 1, width), 100 - 2 - 21);
    // Centred, the 28-pixel text starts at (100 - 28) / 2 = 36, so the caret after all four
    // characters is at 64.
    EXPECT_EQ(VornTextCtrl::caretX(wxTE_CENTRE, 0, 100, "abcd", 4, width), (100 - 28) / 2 + 28);
    // Position 9 in a two-character text lands after the last character, at 1 + 14.
    EXPECT_EQ(VornTextCtrl::caretX(0, 0, 100, "ab", 9, width), 15);  // clamped to the text
}

namespace {

// An empty fixture that gives these window tests their own suite name on top of WxTest's frame and
// helpers.
class Controls : public WxTest {};

}  // namespace

TEST_F(Controls, GaugeValueRangeAndPicture) {
    VornGauge* gauge = new VornGauge(m_frame, wxID_ANY, 100, wxDefaultPosition, wxSize(200, 14));
    gauge->SetBackgroundColour(wxColour(30, 30, 30));
    gauge->setGaugeColor(wxColour(0, 200, 0));
    gauge->showPercentage(true);
    // Setting 150 against range 100 is expected to store 100, and a negative range to become 0;
    // the range is then restored so the picture shows half a bar.
    gauge->setValue(150);
    EXPECT_EQ(gauge->getValue(), 100);
    gauge->setRange(-5);
    EXPECT_EQ(gauge->getRange(), 0);
    gauge->setRange(100);
    gauge->setValue(50);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(gauge, 0, wxALL, 10);
    m_frame->SetSizer(sizer);
    showFrame(wxSize(220, 40));
    const std::string path = inkwave_test::screenshot(gauge, "gauge_half");
    ASSERT_FALSE(path.empty());
    wxImage image(wxString::FromUTF8(path));
    ASSERT_TRUE(image.IsOk());
    // The left half is the bar's colour, the right half the background.
    EXPECT_EQ(image.GetGreen(20, 3), 200);
    EXPECT_EQ(image.GetGreen(180, 7), 30);
}

TEST_F(Controls, ScrollBarFollowsAndScrollsItsTarget) {
    wxScrolledWindow* scrolled = new wxScrolledWindow(m_frame, wxID_ANY, wxDefaultPosition, wxSize(200, 300));
    scrolled->SetScrollRate(0, 10);
    scrolled->SetVirtualSize(200, 1300);
    VornScrollBar* bar =
        new VornScrollBar(m_frame, VornScrollBar::Vertical, scrolled, true, wxID_ANY, wxDefaultPosition, wxSize(12, 300));
    bar->SetBackgroundColour(wxColour(230, 230, 230));
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(scrolled, 0);
    sizer->Add(bar, 0, wxEXPAND);
    m_frame->SetSizer(sizer);
    showFrame(wxSize(212, 300));
    bar->updateScroll();
    // A 1300-pixel virtual height in a 300-pixel window leaves 1000 pixels to scroll, the range
    // the bar must report.
    EXPECT_EQ(bar->thumb().range, 1000);
    EXPECT_EQ(bar->thumb().start, 0);

    // The target scrolls: the bar follows on its next paint.
    scrolled->Scroll(0, 50);
    bar->Refresh();
    inkwave_test::pumpUntil([&] { return bar->thumb().start > 0; });
    // Scroll(0, 50) at 10 pixels per unit moves the view 500 pixels, so the thumb must start at
    // 500 divided by the ratio.
    EXPECT_EQ(bar->thumb().start, static_cast<int>(500 / bar->thumb().ratio));

    // A real click below the thumb pages the target down by one thumb length.
    int scrolledTo = -1;
    // The callback only records the position it receives, so the wait below ends once the click
    // has been handled.
    bar->m_scrollCallback = [&](int position) { scrolledTo = position; };
    const int before = bar->thumb().start;
    const int length = bar->thumb().end - bar->thumb().start;
    ASSERT_TRUE(inkwave_test::clickAt(bar, wxPoint(6, 280)));
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return scrolledTo >= 0; }));
    EXPECT_EQ(bar->thumb().start, before + length);
    int vx = 0, vy = 0;
    scrolled->GetViewStart(&vx, &vy);
    // The view start is in scroll units, so more than 50 means the target moved past the earlier
    // 500 pixels.
    EXPECT_GT(vy, 50);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "scrollbar_paged").empty());
}

TEST_F(Controls, DarkTextFieldKeepsItsColoursWhenDisabled) {
    VornTextCtrl* text = new VornTextCtrl(m_frame, wxID_ANY, "dark", wxDefaultPosition, wxSize(120, -1));
    text->SetBackgroundColour(wxColour(30, 30, 30));
    // The stored background is expected to carry alpha 0 while keeping its red value of 30.
    EXPECT_EQ(text->GetBackgroundColour().Alpha(), 0);
    EXPECT_EQ(text->GetBackgroundColour().Red(), 30);
    // Enable(false) is expected to report a change yet leave the window enabled and only stop
    // editing; a repeat call reports no change, and Enable(true) restores editing.
    EXPECT_TRUE(text->Enable(false));
    EXPECT_TRUE(text->IsEnabled());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_FALSE(text->Enable(false));
    EXPECT_TRUE(text->Enable(true));
    EXPECT_TRUE(text->IsEditable());

    // A field created read-only must stay not editable after a disable and enable round trip.
    VornTextCtrl* readOnly = new VornTextCtrl(m_frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    readOnly->Enable(false);
    readOnly->Enable(true);
    EXPECT_FALSE(readOnly->IsEditable());

    // Setting custom painting off, then on twice, checks that customPaint reflects the last
    // setting and that a repeated call changes nothing.
    text->setCustomPaint(false);
    EXPECT_FALSE(text->customPaint());
    text->setCustomPaint(true);
    text->setCustomPaint(true);
    EXPECT_TRUE(text->customPaint());
}
