// The slider entry pop-up: its number formats, its two scales, and typing
// and sliding in the real window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <wx/stattext.h>

#include "editor/CustomCaretTextCtrl.h"
#include "editor/SliderCtrl.h"
#include "support/WxTestSupport.h"
#include "widgets/controls/VornSlider.h"

// Each case pins the format float_format picks by size. For example, 0.5 and 5 get three decimals,
// 10 gets two, 123.4 and 2000 get one, and 250000 gets exponent form. Exactly 0 and 1 get "%2.1f",
// while NaN and infinity get "%.1f".
TEST(FloatFormat, PicksDecimalsBySize)
{
    const struct {
        float v;
        const char* format;
    } cases[] = {
        {0.0f, "%2.1f"},   {1.0f, "%2.1f"},     {0.5f, "%.3f"},      {0.05f, "%.4f"},  {5.0f, "%.3f"},
        {10.0f, "%.2f"},   {123.4f, "%.1f"},    {2000.0f, "%.1f"},   {250000.0f, "%.1e"}, {0.00001f, "%.6f"},
        {-5.0f, "%.3f"},   {-0.05f, "%.4f"},    {100000.0f, "%.1f"}, {9999.0f, "%.1f"}, {1e-12f, "%.6f"},
        {std::numeric_limits<float>::quiet_NaN(), "%.1f"}, {std::numeric_limits<float>::infinity(), "%.1f"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_format(c.v), c.format) << c.v;
    // 5.0196 printed with "%.3f" gives "5.020". This is the value that slider position 128 gives
    // on 0..10, and the window test below expects the same text.
    EXPECT_EQ(wxString::Format(float_format(5.0196f), 5.0196f), "5.020");
    EXPECT_EQ(wxString::Format(float_format(10.0f), 10.0), "10.00");
    EXPECT_EQ(wxString::Format(float_format(1.0f), 1.0), "1.0");
}

TEST(SliderScale, LinearAndPowerCurve)
{
    // Linear: 0 + 10 × 128/255 = 5.0196. The log figure equals 10 × (128/255)^5 ≈ 10 × 0.03187, a
    // power of the fraction.
    EXPECT_NEAR(SliderCtrl::valueAtFraction("linear", 0, 10, 5, 128 / 255.0, 0), 5.0196, 1e-4);
    EXPECT_NEAR(SliderCtrl::valueAtFraction("log", 0, 10, 5, 128 / 255.0, 0), 0.3187, 1e-4);
    // At fraction 0 the log scale gives the range minimum 0, not the last argument. For an unknown
    // scale name, the last argument (3) comes back unchanged.
    EXPECT_EQ(SliderCtrl::valueAtFraction("log", 0, 10, 5, 0.0, 3), 0.0f);
    EXPECT_EQ(SliderCtrl::valueAtFraction("other", 0, 10, 5, 0.7, 3), 3.0f);
    // fractionOfValue is the inverse: the maximum 10 maps to 1, and 3 within 2..4 maps to 0.5. An
    // unknown scale maps any value to 0.
    EXPECT_DOUBLE_EQ(SliderCtrl::fractionOfValue("log", 0, 10, 5, 10), 1.0);
    EXPECT_DOUBLE_EQ(SliderCtrl::fractionOfValue("linear", 2, 4, 5, 3), 0.5);
    EXPECT_DOUBLE_EQ(SliderCtrl::fractionOfValue("other", 0, 10, 5, 7), 0.0);
    // Nothing undefined reaches the slider: values below a log scale's
    // minimum, empty ranges, non-numbers.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* scale;
        float lo, hi, v;
    } odd[] = {{"log", 0, 10, -3},  {"log", -5, 0, -10}, {"log", 3, 3, 3},   {"linear", 3, 3, 3},
               {"linear", 0, 1, nan}, {"log", 0, 1, inf},  {"linear", 0, 1, -inf}};
    for (const auto& c : odd) {
        const double t = SliderCtrl::fractionOfValue(c.scale, c.lo, c.hi, 5, c.v);
        // A NaN result fails this check, because both comparisons are false for NaN.
        EXPECT_TRUE(t >= 0.0 && t <= 1.0) << c.scale << " " << c.v;
    }
}

namespace {

// Fixture that makes slider pop-ups on the test frame and records every value their callback
// reports, so a test can count reports.
class SliderCtrlWindowTest : public inkwave_test::WxTest {
protected:
    SliderCtrl* make(const std::string& scale)
    {
        SliderCtrl* s = new SliderCtrl(m_frame, "Amount", 160, 0.0f, 10.0f, scale,
                                       [this](const float& v) { m_reported.push_back(v); });
        s->SetPosition(wxPoint(20, 20));
        // Each pop-up is kept so that TearDown destroys it before the base fixture tears down.
        m_dialogs.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (SliderCtrl* d : m_dialogs) d->Destroy();
        // Destroy on a top-level window is deferred in wx; pumping lets the destruction finish
        // before the base TearDown.
        inkwave_test::pumpEvents();
        WxTest::TearDown();
    }
    std::vector<float> m_reported;
    std::vector<SliderCtrl*> m_dialogs;
};

}  // namespace

TEST_F(SliderCtrlWindowTest, SetValueShowsWithoutReporting)
{
    SliderCtrl* s = make("log");
    // 10 is the range maximum, so the slider sits at its top position 255 and the text uses
    // float_format's two decimals.
    s->set_value(10.0f);
    EXPECT_EQ(s->getSlider()->getValue(), 255);
    EXPECT_EQ(s->getTextCtrl()->GetValue(), "10.00");
    s->set_value(0.0f);
    EXPECT_EQ(s->getTextCtrl()->GetValue(), "0.0");
    EXPECT_EQ(s->getSlider()->getValue(), 0);
    // A value below the range start puts the slider at 0, not at a negative position.
    s->set_value(-4.0f);  // below the curve's start
    EXPECT_EQ(s->getSlider()->getValue(), 0);
    // None of the set_value calls reached the callback.
    EXPECT_TRUE(m_reported.empty());
    EXPECT_EQ(s->getTextCtrl()->GetBackgroundColour().Alpha(), 0);
    EXPECT_EQ(s->getSlider()->getTrackColour(), wxColour(13, 13, 13));
}

TEST_F(SliderCtrlWindowTest, SlidingAndTypingReportValues)
{
    SliderCtrl* s = make("linear");
    s->Show();
    inkwave_test::focusTopLevel(s);
    inkwave_test::pumpEvents();

    // A slider event at position 128.
    s->getSlider()->setValue(128);
    // The slider value together with the thumb-release event gives exactly one report: 10 ×
    // 128/255.
    s->getSlider()->postEvent(wxEVT_SCROLL_THUMBRELEASE);
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_NEAR(m_reported[0], 5.0196f, 1e-4);
    EXPECT_EQ(s->getTextCtrl()->GetValue(), "5.020");

    // Typed text, committed with Enter.
    s->Show();
    inkwave_test::focusTopLevel(s);
    ASSERT_TRUE(inkwave_test::clickAt(s->getTextCtrl()));
    inkwave_test::pumpUntil([s] { return s->getTextCtrl()->HasFocus(); });
    // Selecting everything first makes the typed "20" replace the text instead of joining it.
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("20"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([this] { return m_reported.size() >= 2; });
    ASSERT_EQ(m_reported.size(), 2u);
    // 20 lies above the 0..10 range, so the reported value is clamped to 10, with the text and
    // slider at the maximum.
    EXPECT_EQ(m_reported[1], 10.0f);
    EXPECT_EQ(s->getTextCtrl()->GetValue(), "10.00");
    EXPECT_EQ(s->getSlider()->getValue(), 255);
    long from = 0, to = 0;
    s->getTextCtrl()->GetSelection(&from, &to);
    // After the commit all 5 characters of "10.00" are selected, so the next typing replaces them;
    // the "abc" step relies on this.
    EXPECT_EQ(to - from, 5);
    inkwave_test::screenshot(s, "slider_ctrl");

    // Text that is no number restores the value.
    ASSERT_TRUE(inkwave_test::typeText("abc"));
    // Typed over the selected value before Enter restores it.
    ASSERT_TRUE(inkwave_test::pumpUntil([s] { return s->getTextCtrl()->GetValue() == "abc"; }));
    // Enter on text that is no number rewrites the last value and reports nothing.
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([s] { return s->getTextCtrl()->GetValue() == "10.00"; });
    EXPECT_EQ(s->getTextCtrl()->GetValue(), "10.00");
    EXPECT_EQ(m_reported.size(), 2u);

    // Closed while the field has the focus and holds typed text: the field
    // loses the focus as the popup goes, and nothing of the popup may run
    // then (its callback and members are gone).
    ASSERT_TRUE(s->getTextCtrl()->HasFocus());
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("3"));
    inkwave_test::pumpUntil([s] { return s->getTextCtrl()->GetValue() == "3"; });
    ASSERT_EQ(s->getTextCtrl()->GetValue(), "3");
    // The pop-up is taken out of m_dialogs so that TearDown does not destroy it a second time.
    m_dialogs.clear();
    s->Destroy();
    inkwave_test::pumpEvents();
    // The focus loss during destruction, with "3" still uncommitted, must add no report.
    EXPECT_EQ(m_reported.size(), 2u);
}

TEST_F(SliderCtrlWindowTest, DeactivationHidesIt)
{
    SliderCtrl* s = make("log");
    s->Show();
    // An activation event with active=false, processed directly, stands in for the pop-up losing
    // the focus.
    wxActivateEvent off(wxEVT_ACTIVATE, false, s->GetId());
    off.SetEventObject(s);
    s->ProcessWindowEvent(off);
    EXPECT_FALSE(s->IsShown());
}
