// The colour picker: its colour maths without a display, then the panel and
// its pop-up with real pointer and keyboard input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "DarkTheme.h"
#include "support/WxTestSupport.h"
#include "widgets/controls/VornColorCtrl.h"
#include "widgets/controls/VornColorPanel.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornSlider.h"
#include "widgets/controls/VornTextCtrl.h"

using namespace VornholtWidgets;

namespace {

// Compares each channel within tolerance; the default of 1e-6 covers float rounding in the HSV
// round trips.
void expectColour(const ColorRGB& c, float r, float g, float b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(c.x, r, tolerance);
    EXPECT_NEAR(c.y, g, tolerance);
    EXPECT_NEAR(c.z, b, tolerance);
}

}  // namespace

TEST(VornColorMath, HsvRoundTrips)
{
    // Each row pairs a colour with its hue in degrees and its saturation and value in 0..1; greys
    // and black carry hue 0.
    const struct {
        ColorRGB rgb;
        float h, s, v;
    } cases[] = {
        {ColorRGB(1.0f, 0.2f, 0.2f), 0, 0.8f, 1},   {ColorRGB(0.25f, 0.5f, 0.25f), 120, 0.5f, 0.5f},
        {ColorRGB(0, 0, 1), 240, 1, 1},             {ColorRGB(1, 0, 1), 300, 1, 1},
        {ColorRGB(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},   {ColorRGB(0, 0, 0), 0, 0, 0},
        {ColorRGB(1, 1, 0), 60, 1, 1},              {ColorRGB(0, 1, 1), 180, 1, 1},
    };
    for (const auto& c : cases) {
        const VornColorPanel::HSV hsv = VornColorPanel::rgbToHsv(c.rgb);
        EXPECT_NEAR(hsv.h, c.h, 1e-4) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
        EXPECT_NEAR(hsv.s, c.s, 1e-6);
        EXPECT_NEAR(hsv.v, c.v, 1e-6);
        // Converting back must give the original within 1e-6, so for these colours nothing is lost
        // through hue, saturation and value.
        expectColour(VornColorPanel::hsvToRgb(hsv.h, hsv.s, hsv.v), c.rgb.x, c.rgb.y, c.rgb.z);
    }
    // A hue of 360 counts as 0; no number as grey.
    expectColour(VornColorPanel::hsvToRgb(360, 1, 1), 1, 0, 0);
    // A hue that is not finite, NaN or −infinity, yields the grey of the value: 0.3 in each
    // channel.
    expectColour(VornColorPanel::hsvToRgb(std::numeric_limits<float>::quiet_NaN(), 1, 0.3f), 0.3f, 0.3f, 0.3f);
    expectColour(VornColorPanel::hsvToRgb(-std::numeric_limits<float>::infinity(), 1, 0.3f), 0.3f, 0.3f, 0.3f);
    // rounded takes halves upward: 2.5 becomes 3 and −2.5 becomes −2. NaN gives 0, and values
    // beyond the int range saturate.
    EXPECT_EQ(VornColorPanel::rounded(2.5), 3);
    EXPECT_EQ(VornColorPanel::rounded(-2.5), -2);
    EXPECT_EQ(VornColorPanel::rounded(std::nan("")), 0);
    EXPECT_EQ(VornColorPanel::rounded(1e30), std::numeric_limits<int>::max());
}

TEST(VornColorMath, FieldTexts)
{
    ColorRGB c(1.0f, 0.2f, 0.2f);
    // Hex 00ff80 sets (0, 255, 128) scaled to 0..1, so blue is 128/255.
    EXPECT_TRUE(VornColorPanel::applyFieldText(VornColorPanel::HEX, "00ff80", c));
    expectColour(c, 0, 1, 128 / 255.0f);
    // Five or seven digits, a non-hex digit, an empty text or a word all return false and leave
    // the colour as it was.
    for (const char* bad : {"00ff8", "00ff8g", "", "0000000", "same"}) {
        ColorRGB d = c;
        EXPECT_FALSE(VornColorPanel::applyFieldText(VornColorPanel::HEX, bad, d)) << bad;
        EXPECT_EQ(d, c);
    }
    // The return value is true only when the colour changes, so the same hex a second time gives
    // false.
    EXPECT_FALSE(VornColorPanel::applyFieldText(VornColorPanel::HEX, "00ff80", c));  // unchanged

    c = ColorRGB(0.5f, 0.5f, 0.5f);
    // Channels typed in 0..255 are clamped, so 300 gives 1.0. Text that is no number, nan
    // included, is refused.
    EXPECT_TRUE(VornColorPanel::applyFieldText(VornColorPanel::R, "300", c));
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_FALSE(VornColorPanel::applyFieldText(VornColorPanel::G, "nan", c));
    EXPECT_FALSE(VornColorPanel::applyFieldText(VornColorPanel::G, "abc", c));

    // Black keeps a typed hue through tiny saturation and value.
    c = ColorRGB(0, 0, 0);
    // Hue 120 on black survives because saturation and value stay just above 0: every channel is
    // under 2e-6, yet rgbToHsv still reads 120.
    EXPECT_TRUE(VornColorPanel::applyFieldText(VornColorPanel::H, "120", c));
    EXPECT_LT(std::max({c.x, c.y, c.z}), 2e-6f);
    EXPECT_NEAR(VornColorPanel::rgbToHsv(c).h, 120.0f, 1e-3);

    // Saturation typed as 0 gives plain grey, and the hue is lost.
    c = ColorRGB(0.25f, 0.5f, 0.25f);
    // A typed saturation of 0 gives exact grey, (0.5, 0.5, 0.5), whose hue reads as 0.
    EXPECT_TRUE(VornColorPanel::applyFieldText(VornColorPanel::S, "0", c));
    expectColour(c, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(VornColorPanel::rgbToHsv(c).h, 0.0f);
}

TEST(VornColorMath, SlidersKeepTheHueOfGreys)
{
    // The saturation slider at 0 stops at a floor of 1e-6 instead. R and B become 0.5 × (1 − 1e-6)
    // = 0.4999995, so the hue of 120 can still be read back.
    const ColorRGB c = VornColorPanel::applySlider(VornColorPanel::S, 0, 255, ColorRGB(0.25f, 0.5f, 0.25f));
    expectColour(c, 0.4999995f, 0.5f, 0.4999995f, 1e-7f);
    EXPECT_NEAR(VornColorPanel::rgbToHsv(c).h, 120.0f, 0.01);
    // Position 51 of 255 sets green to 0.2; below, a range of 0 sets red to 0.
    expectColour(VornColorPanel::applySlider(VornColorPanel::G, 51, 255, ColorRGB(1, 1, 1)), 1, 0.2f, 1);
    // A slider without a range reads as 0, not as a division by zero.
    expectColour(VornColorPanel::applySlider(VornColorPanel::R, 3, 0, ColorRGB(1, 1, 1)), 0, 1, 1);
}

TEST(VornColorMath, CellsMarkerAndWheel)
{
    // With width 100 and 8 cells, each cell is 100/8 = 12 pixels by integer division. The last
    // cell starts at 7 × 12 = 84 and also takes the 4 pixels left over, up to 99. A cell count of
    // 0 gives −1.
    for (int x = 0; x <= 11; ++x) EXPECT_EQ(VornColorPanel::cellIndex(x, 100, 8), 0) << x;
    for (int x = 12; x <= 23; ++x) EXPECT_EQ(VornColorPanel::cellIndex(x, 100, 8), 1) << x;
    for (int x = 84; x <= 99; ++x) EXPECT_EQ(VornColorPanel::cellIndex(x, 100, 8), 7) << x;
    EXPECT_EQ(VornColorPanel::cellIndex(3, 5, 8), 3);  // narrower than its cells
    EXPECT_EQ(VornColorPanel::cellIndex(3, 100, 0), -1);

    // The expected greys fit (v + 0.5) × 255, truncated and wrapped at 256: 0 gives 127.5, so 127;
    // 0.5 gives 255; 0.51 gives 257.55, so 1; 1.0 gives 382.5, so 126.
    EXPECT_EQ(VornColorPanel::markerGrey(0.0f), 127);
    EXPECT_EQ(VornColorPanel::markerGrey(0.5f), 255);
    EXPECT_EQ(VornColorPanel::markerGrey(0.51f), 1);
    EXPECT_EQ(VornColorPanel::markerGrey(1.0f), 126);

    // Ring 150 wide (radius 75, inner 57), square 78 wide.
    EXPECT_EQ(VornColorPanel::wheelHit(0, 0, 150, 78), 2);  // the centre, without NaN
    EXPECT_EQ(VornColorPanel::wheelHit(38.9, -38.9, 150, 78), 2);
    EXPECT_EQ(VornColorPanel::wheelHit(45, 0, 150, 78), 0);
    EXPECT_EQ(VornColorPanel::wheelHit(60, 0, 150, 78), 1);
    EXPECT_EQ(VornColorPanel::wheelHit(0, -74, 150, 78), 1);
    EXPECT_EQ(VornColorPanel::wheelHit(80, 0, 150, 78), 0);
    // hueAt measures the angle from the positive x axis. Screen y grows downward, so (0, 10) gives
    // 90 and (0, −10) gives 270.
    EXPECT_NEAR(VornColorPanel::hueAt(10, 0), 0.0f, 1e-4);
    EXPECT_NEAR(VornColorPanel::hueAt(0, 10), 90.0f, 1e-3);  // clockwise on screen
    EXPECT_NEAR(VornColorPanel::hueAt(0, -10), 270.0f, 1e-3);
    EXPECT_EQ(VornColorPanel::hueAt(0, 0), 0.0f);

    float s = 0, v = 0;
    // Points outside the square are clamped: far left gives the saturation floor of 1e-6, and far
    // down gives the full value of 1.
    VornColorPanel::svAt(-100, 100, 78, 78, s, v);
    EXPECT_EQ(s, 1e-6f);
    EXPECT_EQ(v, 1.0f);
    VornColorPanel::svAt(3, 3, 1, 1, s, v);  // a one-pixel square
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(v));
}

TEST(VornColorMath, SquareValueGrowsDownSaturationRight)
{
    // For hue 120 the corners trace the layout. Value 0 along the top gives black, full value and
    // saturation at the bottom right give pure green, and full value without saturation at the
    // bottom left gives white.
    const wxImage image = VornColorPanel::squareImage(120.0f, 78, 78);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetRed(0, 0), 0);  // top left: value 0
    EXPECT_EQ(image.GetGreen(77, 77), 255);  // bottom right: full green
    EXPECT_EQ(image.GetRed(77, 77), 0);
    EXPECT_EQ(image.GetRed(0, 77), 255);  // bottom left: white (no saturation)
    EXPECT_EQ(image.GetBlue(0, 77), 255);
    // A NaN hue draws grey, with equal channels.
    const wxImage grey = VornColorPanel::squareImage(std::numeric_limits<float>::quiet_NaN(), 4, 4);
    EXPECT_EQ(grey.GetRed(3, 3), grey.GetGreen(3, 3));
}

TEST(VornColorHistory, KeepsNineNewestWithoutRepeats)
{
    ColorList history;
    // Recording the same colour twice keeps one entry. Black and the reds 0.1 to 0.9 follow,
    // making 11 entries, of which only the newest 9 are kept, so 0.1 is first and 0.9 last.
    VornColorCtrl::recordColor(history, ColorRGB(1, 0, 0));
    VornColorCtrl::recordColor(history, ColorRGB(1, 0, 0));
    EXPECT_EQ(history.size(), 1u);
    for (int i = 0; i < 10; ++i) VornColorCtrl::recordColor(history, ColorRGB(i / 10.0f, 0, 0));
    ASSERT_EQ(history.size(), 9u);
    EXPECT_EQ(history.front(), ColorRGB(0.1f, 0, 0));
    EXPECT_EQ(history.back(), ColorRGB(0.9f, 0, 0));
}

namespace {

class VornColorWindowTest : public inkwave_test::WxTest {
protected:
    // The history is static and shared by all pop-ups, so it is cleared both before and after each
    // test. The PNG handler is registered only if none is present.
    void SetUp() override
    {
        WxTest::SetUp();
        VornColorCtrl::m_history.clear();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }
    void TearDown() override
    {
        // Destroy on these windows is delayed, so events are pumped here to let the destruction
        // run before the base teardown.
        for (wxWindow* w : m_popups) w->Destroy();
        inkwave_test::pumpEvents();
        VornColorCtrl::m_history.clear();
        WxTest::TearDown();
    }
    // continuous chooses whether each change posts wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED or only
    // OK does, as the history test shows. m_posted counts each post.
    VornColorCtrl* popup(bool continuous)
    {
        VornColorCtrl* p = new VornColorCtrl(m_frame, m_theme, continuous);
        m_theme->initControl(p);
        p->Bind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, [this](wxCommandEvent&) { ++m_posted; });
        m_popups.push_back(p);
        return p;
    }
    // Shows a pop-up without a modal loop, placed and focused for input.
    void showAt(VornColorCtrl* p)
    {
        p->Move(0, 0);
        p->Show();
        inkwave_test::focusTopLevel(p);
        inkwave_test::pumpEvents();
    }
    std::shared_ptr<VornGraphicLayout> m_theme = widgets_test::darkTheme();
    std::vector<wxWindow*> m_popups;
    int m_posted = 0;
};

}  // namespace

TEST_F(VornColorWindowTest, StartsAtLightRed)
{
    VornColorCtrl* p = popup(false);
    VornColorPanel* panel = p->getPanel();
    // The start colour (1, 0.2, 0.2) is ff3333. The six sliders match it in 0..255: 255, 51 and
    // 51, then hue 0, saturation 0.8 × 255 = 204 and value 255.
    EXPECT_EQ(panel->getField(VornColorPanel::HEX)->GetValue(), "ff3333");
    EXPECT_EQ(panel->getField(VornColorPanel::H)->GetValue(), "0");
    EXPECT_EQ(panel->getField(VornColorPanel::S)->GetValue(), "80");
    EXPECT_EQ(panel->getField(VornColorPanel::V)->GetValue(), "100");
    const int sliders[6] = {255, 51, 51, 0, 204, 255};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(panel->getSlider(VornColorPanel::Channel(c))->getValue(), sliders[c]) << c;
    EXPECT_NE(panel->getOkButton(), nullptr);
    // The previous swatch is white because the history is empty.
    EXPECT_EQ(panel->getPreviousSwatch()->GetBackgroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(panel->getCurrentSwatch()->GetBackgroundColour(), wxColour(255, 51, 51));
    EXPECT_TRUE(VornColorPanel::hueBitmap().IsOk());  // the generated ring
    EXPECT_EQ(VornColorPanel::hueBitmap().GetWidth(), 150);
    // The theme's colours: labels, fields, slider colours (fifth, fourth).
    EXPECT_EQ(panel->getLabel(VornColorPanel::R)->GetForegroundColour(), m_theme->getColor(2));
    EXPECT_EQ(panel->getField(VornColorPanel::R)->GetForegroundColour(), m_theme->getColor(1));
    EXPECT_EQ(panel->getSlider(VornColorPanel::R)->getThumbColour(), m_theme->getColor(12));
    EXPECT_EQ(panel->getSlider(VornColorPanel::R)->getTrackColour(), m_theme->getColor(11));
    EXPECT_EQ(panel->getField(VornColorPanel::R)->GetParent()->GetBackgroundColour(), m_theme->getColor(10));
    showAt(p);
    EXPECT_FALSE(inkwave_test::screenshot(p, "vorn_color_popup").empty());
}

TEST_F(VornColorWindowTest, TypedHexAppliesOnEnterAndSelectsTheText)
{
    VornColorCtrl* p = popup(true);
    VornColorPanel* panel = p->getPanel();
    // A continuous pop-up has no OK button, and each applied change posts at once.
    EXPECT_EQ(panel->getOkButton(), nullptr);
    showAt(p);
    VornTextCtrl* hex = panel->getField(VornColorPanel::HEX);
    ASSERT_TRUE(inkwave_test::clickAt(hex));
    inkwave_test::pumpUntil([hex] { return hex->HasFocus(); });
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("00ff80"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([this] { return m_posted > 0; });
    // Exactly one post. After Enter the whole six-digit text is selected, so the typing that
    // follows replaces it.
    EXPECT_EQ(m_posted, 1);
    expectColour(p->getRGB(), 0, 1, 128 / 255.0f);
    EXPECT_EQ(panel->getField(VornColorPanel::G)->GetValue(), "255");
    long from = 0, to = 0;
    hex->GetSelection(&from, &to);
    EXPECT_EQ(to - from, 6);

    // A text of five digits is rewritten, nothing posted.
    ASSERT_TRUE(inkwave_test::typeText("12345"));
    ASSERT_TRUE(inkwave_test::pumpUntil([hex] { return hex->GetValue() == "12345"; }));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([hex] { return hex->GetValue() == "00ff80"; });
    EXPECT_EQ(hex->GetValue(), "00ff80");
    EXPECT_EQ(m_posted, 1);

    // R field "300": the channel stops at 255.
    VornTextCtrl* red = panel->getField(VornColorPanel::R);
    ASSERT_TRUE(inkwave_test::clickAt(red));
    inkwave_test::pumpUntil([red] { return red->HasFocus(); });
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("300"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    // Waits for the second post: 300 is clamped to 255, and the field shows the clamped number.
    inkwave_test::pumpUntil([this] { return m_posted > 1; });
    EXPECT_EQ(p->getRGB().x, 1.0f);
    EXPECT_EQ(red->GetValue(), "255");
}

TEST_F(VornColorWindowTest, PicksOnTheWheelInTheSquareAndFromCells)
{
    VornColorCtrl* p = popup(true);
    VornColorPanel* panel = p->getPanel();
    showAt(p);
    ColorWheelPanel* wheel = panel->getWheel();
    const wxSize w = wheel->GetSize();
    // The wheel is 150 × 150 with its centre near (74, 74). The point (74, 140) lies 66 below the
    // centre, inside the ring band between 57 and 75.
    ASSERT_EQ(w, wxSize(150, 150));

    // The ring's bottom: hue 90 (clockwise from the right), saturation and value kept.
    ASSERT_TRUE(inkwave_test::clickAt(wheel, wxPoint(74, 140)));
    inkwave_test::pumpUntil([this] { return m_posted > 0; });
    EXPECT_NEAR(VornColorPanel::rgbToHsv(p->getRGB()).h, 90.0f, 1.0f);
    EXPECT_NEAR(VornColorPanel::rgbToHsv(p->getRGB()).s, 0.8f, 1e-4);
    EXPECT_EQ(panel->getDragMode(), 0);

    // The square's bottom right: full saturation and value.
    ASSERT_TRUE(inkwave_test::clickAt(wheel, wxPoint(74 + 38, 74 + 38)));
    // 74 + 38 stays just inside the square's half-width of 39, at its bottom-right corner, where
    // saturation and value reach about 1. The hue picked on the ring stays at 90.
    inkwave_test::pumpUntil([this] { return m_posted > 1; });
    const VornColorPanel::HSV hsv = VornColorPanel::rgbToHsv(p->getRGB());
    EXPECT_NEAR(hsv.s, 1.0f, 0.02);
    EXPECT_NEAR(hsv.v, 1.0f, 0.02);
    EXPECT_NEAR(hsv.h, 90.0f, 1.0f);
    inkwave_test::screenshot(p, "vorn_color_popup_picked");

    // A common cell: the third is red.
    ColorListPanel* common = panel->getCommonCells();
    // The cells split the width into 8, and the click goes to the centre of the third cell, index
    // 2.
    const int cell = common->GetSize().x / 8;
    ASSERT_TRUE(inkwave_test::clickAt(common, wxPoint(cell * 2 + cell / 2, common->GetSize().y / 2)));
    inkwave_test::pumpUntil([this] { return m_posted > 2; });
    expectColour(p->getRGB(), 1, 0, 0);
    // The previous swatch with an empty history: white.
    ASSERT_TRUE(inkwave_test::clickAt(panel->getPreviousSwatch()));
    inkwave_test::pumpUntil([this] { return m_posted > 3; });
    expectColour(p->getRGB(), 1, 1, 1);
}

TEST_F(VornColorWindowTest, HistoryIsSharedAcrossPopups)
{
    VornColorCtrl* first = popup(false);
    VornColorCtrl* second = popup(false);
    // First close records the colour shown, even unchanged.
    first->Show();
    first->Hide();
    ASSERT_EQ(VornColorCtrl::m_history.size(), 1u);
    EXPECT_EQ(VornColorCtrl::m_history.back(), ColorRGB(1.0f, 0.2f, 0.2f));
    first->Show();
    first->Hide();
    EXPECT_EQ(VornColorCtrl::m_history.size(), 1u);
    for (int i = 0; i < 10; ++i) {
        first->setRGB(ColorRGB(0, i / 10.0f, 0));
        first->Show();
        first->Hide();
    }
    ASSERT_EQ(VornColorCtrl::m_history.size(), 9u);
    // The other pop-up shows the shared history at its next opening.
    showAt(second);
    VornColorPanel* panel = second->getPanel();
    EXPECT_EQ(panel->getHistory().back(), ColorRGB(0, 0.9f, 0));
    EXPECT_EQ(panel->getPreviousSwatch()->GetBackgroundColour(), wxColour(0, VornColorPanel::rounded(0.9f * 255.0), 0));
    // A pick from its history cells: the first (oldest).
    ColorListPanel* cells = panel->getHistoryCells();
    // x = 2 hits the first history cell, which holds the oldest kept entry, green 0.1.
    ASSERT_TRUE(inkwave_test::clickAt(cells, wxPoint(2, cells->GetSize().y / 2)));
    inkwave_test::pumpUntil([second] { return second->getRGB() == ColorRGB(0, 0.1f, 0); });
    EXPECT_EQ(second->getRGB(), ColorRGB(0, 0.1f, 0));
    EXPECT_EQ(m_posted, 0);  // not continuous: only OK reports
    inkwave_test::screenshot(second, "vorn_color_popup_history");
    ASSERT_TRUE(inkwave_test::clickAt(panel->getOkButton()));
    inkwave_test::pumpUntil([this] { return m_posted > 0; });
    EXPECT_EQ(m_posted, 1);
}

TEST_F(VornColorWindowTest, DeactivationEndsTheModalLoopWithOk)
{
    VornColorCtrl* p = popup(false);
    // CallAfter delays the deactivation until the loop of ShowModal is running. The test then
    // expects wxID_OK and a history entry from the close.
    p->CallAfter([p] {
        wxActivateEvent off(wxEVT_ACTIVATE, false, p->GetId());
        off.SetEventObject(p);
        p->ProcessWindowEvent(off);
    });
    EXPECT_EQ(p->ShowModal(), wxID_OK);
    EXPECT_EQ(VornColorCtrl::m_history.size(), 1u);
}
