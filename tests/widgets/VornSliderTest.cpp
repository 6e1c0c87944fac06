// The custom slider: its value/pixel mapping and spin zones without a
// display, and dragging and clicking with real pointer input.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <wx/panel.h>
#include <wx/time.h>

#include "support/WxTestSupport.h"
#include "widgets/controls/VornSlider.h"

using VornholtWidgets::VornSlider;
using VornholtWidgets::VornSliderGeometry;

namespace {

VornSliderGeometry horizontal(int minimum, int maximum, int width, int zone = 0)
{
    VornSliderGeometry g;
    g.minimum = minimum;
    g.maximum = maximum;
    g.axisLength = width;
    g.spinZone = zone;
    return g;
}

}  // namespace

TEST(VornSliderGeometry, MapsValuesOntoTheTravel)
{
    const VornSliderGeometry g = horizontal(0, 100, 130);
    EXPECT_EQ(g.travel(), 119);
    EXPECT_EQ(g.screenExtents(), 120);
    EXPECT_EQ(g.valueToScreen(50), 59);
    EXPECT_EQ(g.valueToScreen(0), 0);
    EXPECT_EQ(g.valueToScreen(100), 119);
    // Out-of-range values sit at the ends.
    EXPECT_EQ(g.valueToScreen(-40), 0);
    EXPECT_EQ(g.valueToScreen(400), 119);
    EXPECT_EQ(g.screenToValue(119), 100);
    EXPECT_EQ(g.screenToValue(500), 100);
    EXPECT_EQ(g.screenToValue(-5), 0);
    EXPECT_EQ(g.screenToValue(59), 49);  // truncation, as the thumb's edge reads it
    for (int v = 0; v <= 100; ++v) EXPECT_LE(std::abs(g.screenToValue(g.valueToScreen(v)) - v), 1) << v;
}

TEST(VornSliderGeometry, VerticalHasTheMaximumAtTheTop)
{
    VornSliderGeometry g = horizontal(10, 20, 100);
    g.vertical = true;
    const int top = 0, bottom = g.axisLength - g.thumbLength - 1;
    EXPECT_EQ(g.screenToValue(top), 20);
    EXPECT_EQ(g.screenToValue(bottom), 10);
    EXPECT_EQ(g.valueToScreen(20), top);
    EXPECT_EQ(g.valueToScreen(10), bottom);
    for (int v = 10; v <= 20; ++v) EXPECT_EQ(g.screenToValue(g.valueToScreen(v)), v) << v;
}

TEST(VornSliderGeometry, DegenerateRangesAndTracksStayDefined)
{
    // min == max: the quotient counts as 0, the thumb stays at the start.
    EXPECT_EQ(horizontal(5, 5, 130).valueToScreen(5), 0);
    EXPECT_EQ(horizontal(5, 5, 130).screenToValue(60), 5);
    VornSliderGeometry v = horizontal(5, 5, 130);
    v.vertical = true;
    EXPECT_EQ(v.valueToScreen(5), 130 - 10 - 1);
    // A slider narrower than its thumb has no travel.
    EXPECT_EQ(horizontal(0, 100, 4).valueToScreen(50), 0);
    EXPECT_EQ(horizontal(0, 100, 4).screenToValue(3), 0);
    EXPECT_EQ(horizontal(0, 100, 11).screenToValue(3), 0);
    // Extreme ranges do not overflow.
    EXPECT_EQ(horizontal(INT_MIN, INT_MAX, 130).valueToScreen(INT_MAX), 119);
    EXPECT_EQ(horizontal(INT_MIN, INT_MAX, 130).screenToValue(1000), INT_MAX);
}

TEST(VornSliderGeometry, ClicksStepInSpinZonesAndJumpElsewhere)
{
    const VornSliderGeometry g = horizontal(0, 100, 130, 10);
    struct Case {
        int value, press, expected;
    } cases[] = {
        {50, 0, 45}, {50, 9, 45}, {3, 5, 0},  {0, 5, 0},  // first zone, never below the minimum
        {50, 121, 55}, {50, 129, 55}, {98, 125, 100}, {100, 125, 100},  // second zone, never above
        {50, 10, 0},   {50, 120, 100},                       // inside the travel: jump
    };
    for (const Case& c : cases) EXPECT_EQ(g.clickValue(c.value, c.press, 5), c.expected) << c.press;
    // Without spin zones every click jumps.
    EXPECT_EQ(horizontal(0, 100, 130).clickValue(50, 0, 5), 0);
    EXPECT_EQ(horizontal(0, 100, 130).clickValue(50, 129, 5), 100);
}

TEST(VornSliderGeometry, ClicksCountOnlyInTheThumbBand)
{
    // 20 high, band 10: rows 5..15 count.
    EXPECT_FALSE(VornSliderGeometry::clickInBand(4, 20, 10));
    EXPECT_TRUE(VornSliderGeometry::clickInBand(5, 20, 10));
    EXPECT_TRUE(VornSliderGeometry::clickInBand(15, 20, 10));
    EXPECT_FALSE(VornSliderGeometry::clickInBand(16, 20, 10));
}

namespace {

// Records the scroll events a slider sends.
struct ScrollRecorder {
    std::vector<wxEventType> types;
    std::vector<int> positions;
    void attach(VornSlider* s)
    {
        for (const wxEventTypeTag<wxScrollEvent>& t : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
            s->Bind(t, [this](wxScrollEvent& e) {
                types.push_back(e.GetEventType());
                positions.push_back(e.GetPosition());
            });
    }
    int count(wxEventType t) const { return int(std::count(types.begin(), types.end(), t)); }
};

class VornSliderWindowTest : public inkwave_test::WxTest {
protected:
    VornSlider* makeSlider(int value, int minimum, int maximum, const wxSize& size, long style = wxSL_HORIZONTAL)
    {
        // A frame stretches a lone child: the sliders sit on a panel.
        if (!m_panel) m_panel = new wxPanel(m_frame);
        VornSlider* s = new VornSlider(m_panel, wxID_ANY, value, minimum, maximum, wxPoint(20, 20), size, style);
        m_panel->SetBackgroundColour(wxColour(45, 45, 45));
        s->SetBackgroundColour(wxColour(45, 45, 45));
        s->setColors(wxColour(150, 150, 150), wxColour(200, 200, 200));
        return s;
    }
    wxPanel* m_panel = nullptr;
};

}  // namespace

TEST_F(VornSliderWindowTest, SetValueClampsAndThumbRectFollows)
{
    VornSlider* s = makeSlider(500, 0, 100, wxSize(130, 20));
    EXPECT_EQ(s->getValue(), 500);  // kept unclamped until the next change
    s->setValue(50);
    wxRect r;
    s->getThumbRect(r);
    EXPECT_EQ(r, wxRect(59, 5, 10, 10));
    s->setValue(-3);
    EXPECT_EQ(s->getValue(), 0);
    s->setValue(1000);
    EXPECT_EQ(s->getValue(), 100);
    VornSlider* inverted = makeSlider(0, 10, 5, wxSize(130, 20));
    inverted->setValue(7);
    EXPECT_EQ(inverted->getValue(), 10);
    s->setSpinStep(5);
    EXPECT_EQ(s->getSpinZone(), 10);
    s->setSpinStep(0);
    EXPECT_EQ(s->getSpinZone(), 10);
}

TEST_F(VornSliderWindowTest, DraggingTheThumbSendsThrottledTrackThenRelease)
{
    VornSlider* s = makeSlider(0, 0, 100, wxSize(230, 20));
    s->setThumbType(VornSlider::THUMB_ROUNDED_RECT);
    ScrollRecorder rec;
    rec.attach(s);
    showFrame(wxSize(300, 100));
    inkwave_test::focusTopLevel(m_frame);

    wxRect r;
    s->getThumbRect(r);
    const wxPoint start = s->ClientToScreen(r.GetPosition() + wxPoint(5, 5));
    ASSERT_TRUE(inkwave_test::xdotool(wxString::Format("mousemove %d %d mousedown 1", start.x, start.y).ToStdString()));
    inkwave_test::pumpUntil([s] { return s->isDragging(); });
    ASSERT_TRUE(s->isDragging());
    // Continuous motion to the right for a while, a move every 15 ms or so,
    // each one handled before the next (queued motions would be merged into
    // one); count the motions that reach the slider and the time they take.
    int motions = 0;
    s->Bind(wxEVT_MOTION, [&motions](wxMouseEvent& e) {
        ++motions;
        e.Skip();
    });
    const wxLongLong began = wxGetUTCTimeMillis();
    for (int i = 1; i <= 50; ++i) {
        const int before = motions;
        ASSERT_TRUE(inkwave_test::movePointer(wxPoint(start.x + i * 4, start.y)));
        inkwave_test::pumpUntil([&] { return motions > before; });
        inkwave_test::pumpFor(15);  // pacing of the drag, as a hand moves
    }
    const double seconds = (wxGetUTCTimeMillis() - began).ToDouble() / 1000.0;
    inkwave_test::screenshot(m_frame, "vorn_slider_drag");
    ASSERT_TRUE(inkwave_test::xdotool("mouseup 1"));
    inkwave_test::pumpUntil([s] { return !s->isDragging(); });

    // At most one thumb-track per 101 ms while moving, plus the final one.
    const int tracks = rec.count(wxEVT_SCROLL_THUMBTRACK);
    EXPECT_GE(motions, 40);
    EXPECT_GE(tracks, 3);
    EXPECT_LE(tracks, int(seconds / 0.101) + 2) << seconds << " s";
    EXPECT_LT(tracks, motions);
    ASSERT_EQ(rec.count(wxEVT_SCROLL_THUMBRELEASE), 1);
    EXPECT_EQ(rec.types.back(), wxEVT_SCROLL_THUMBRELEASE);
    EXPECT_EQ(rec.types[rec.types.size() - 2], wxEVT_SCROLL_THUMBTRACK);
    // 200 pixels of 219 travel on 0..100.
    EXPECT_EQ(s->getValue(), s->screenToValue(200));
    EXPECT_EQ(rec.positions.back(), s->getValue());
}

TEST_F(VornSliderWindowTest, SpinZoneClicksStepAndClicksOutsideTheBandDoNothing)
{
    VornSlider* s = makeSlider(50, 0, 100, wxSize(130, 30));
    s->setSpinStep(5);
    ScrollRecorder rec;
    rec.attach(s);
    showFrame(wxSize(200, 100));
    inkwave_test::focusTopLevel(m_frame);

    ASSERT_TRUE(inkwave_test::clickAt(s, wxPoint(3, 15)));
    inkwave_test::pumpUntil([&] { return rec.types.size() >= 2; });
    EXPECT_EQ(s->getValue(), 45);
    ASSERT_EQ(rec.types.size(), 2u);
    EXPECT_EQ(rec.types[0], wxEVT_SCROLL_THUMBTRACK);
    EXPECT_EQ(rec.types[1], wxEVT_SCROLL_THUMBRELEASE);

    ASSERT_TRUE(inkwave_test::clickAt(s, wxPoint(126, 15)));
    inkwave_test::pumpUntil([&] { return rec.types.size() >= 4; });
    EXPECT_EQ(s->getValue(), 50);

    // Row 2 lies above the 10-pixel band in a 30-pixel slider.
    int released = 0;
    s->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++released;
        event.Skip();
    });
    ASSERT_TRUE(inkwave_test::clickAt(s, wxPoint(126, 2)));
    // The slider has had the click once its release came and was handled.
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return released > 0; }));
    inkwave_test::pumpEvents();
    EXPECT_EQ(s->getValue(), 50);
    EXPECT_EQ(rec.types.size(), 4u);
}

TEST_F(VornSliderWindowTest, ShapesAndTransparencyPaint)
{
    const int types[] = {0, 1, 2};
    int y = 10;
    for (int t : types) {
        VornSlider* s = makeSlider(30 + t * 20, 0, 100, wxSize(200, 20));
        s->SetPosition(wxPoint(10, y));
        s->setThumbType(t);
        s->setSpinStep(5);
        y += 30;
    }
    VornSlider* faded = makeSlider(70, 0, 100, wxSize(200, 20));
    faded->SetPosition(wxPoint(10, y));
    faded->setUseTransparency(true);
    EXPECT_EQ(faded->fillAlpha(), 100);
    VornSlider* vertical = makeSlider(30, 0, 100, wxSize(20, 140), wxSL_VERTICAL);
    vertical->SetPosition(wxPoint(230, 10));
    vertical->setThumbSize(wxSize(10, 14));
    showFrame(wxSize(280, 170));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "vorn_slider_shapes").empty());
}
