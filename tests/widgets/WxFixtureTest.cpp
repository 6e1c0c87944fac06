// The shared window fixture itself: real X input reaches wx handlers, and
// screenshots show what the window painted.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "support/WxTestSupport.h"

using namespace inkwave_test;

namespace {

// An empty subclass, so each test below gets WxTest's frame, m_frame, and its input and screenshot
// helpers under the name WxFixture.
class WxFixture : public WxTest {};

}  // namespace

TEST_F(WxFixture, RealClickAndTypingReachTheControls) {
    wxPanel* panel = new wxPanel(m_frame);
    wxButton* button = new wxButton(panel, wxID_ANY, "Press");
    wxTextCtrl* text = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1), wxTE_PROCESS_ENTER);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(button, 0, wxALL, 10);
    sizer->Add(text, 0, wxALL, 10);
    panel->SetSizer(sizer);
    int clicks = 0, enters = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    text->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent&) { ++enters; });
    // The controls, the sizer and both handlers are in place before the frame is shown, so the
    // first real click already has a handler to reach.
    showFrame(wxSize(300, 200));

    ASSERT_NE(xWindowId(m_frame), 0u);
    ASSERT_TRUE(focusTopLevel(m_frame));
    ASSERT_TRUE(clickAt(button));
    // The click travels through the X server, so the count is checked only after pumpUntil has run
    // the event loop until the predicate holds.
    EXPECT_TRUE(pumpUntil([&] { return clicks == 1; }));

    ASSERT_TRUE(clickAt(text));
    ASSERT_TRUE(typeText("abc"));
    // With wxTE_PROCESS_ENTER, Return raises wxEVT_TEXT_ENTER on the control, which is what the
    // enters counter records.
    ASSERT_TRUE(pressKeys("Return"));
    EXPECT_TRUE(pumpUntil([&] { return enters == 1; }));
    // The value shows that the typed keys went to the text control focused by the second click.
    EXPECT_EQ(text->GetValue(), "abc");
}

TEST_F(WxFixture, ScreenshotHoldsThePaintedWindow) {
    wxPanel* panel = new wxPanel(m_frame);
    panel->SetBackgroundColour(wxColour(200, 30, 40));
    showFrame(wxSize(120, 80));

    const std::string path = screenshot(m_frame, "fixture_red_frame");
    ASSERT_FALSE(path.empty());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 120);
    EXPECT_EQ(image.GetHeight(), 80);
    // (60, 40) is the centre of the 120 x 80 screenshot, a point on the panel, so the panel's
    // background colour should come back unchanged.
    EXPECT_EQ(image.GetRed(60, 40), 200);
    EXPECT_EQ(image.GetGreen(60, 40), 30);
    EXPECT_EQ(image.GetBlue(60, 40), 40);
}

TEST(WxFixtureAsserts, WxAssertionFailsTheTest) {
    // Passes only when the support code reports a failed wx assertion as a non-fatal gtest failure
    // whose message contains "wx assertion".
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate"), "wx assertion");
}
