// The custom combo box: its items and popup geometry, typing in it and
// picking from its list with real input.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "support/WxTestSupport.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornTextCtrl.h"

using namespace VornholtWidgets;

// With 20-pixel rows and three items, y 59 truncates to row 2 while y 60 lies past the last row
// and gives -1, as do a negative y, a zero row height or an empty list.
TEST(VornComboGeometry, ListHeightPositionAndSelectionColour)
{
    EXPECT_EQ(VornComboPopup::itemAt(0, 0, 20, 3), 0);
    EXPECT_EQ(VornComboPopup::itemAt(59, 0, 20, 3), 2);
    EXPECT_EQ(VornComboPopup::itemAt(60, 0, 20, 3), -1);
    EXPECT_EQ(VornComboPopup::itemAt(-1, 0, 20, 3), -1);
    EXPECT_EQ(VornComboPopup::itemAt(10, 0, 0, 3), -1);
    EXPECT_EQ(VornComboPopup::itemAt(10, 0, 20, 0), -1);
    bool widen = true;
    // widen is preset to the opposite of each expected result, so the checks prove that listHeight
    // writes it: a 300-pixel list fits unchanged, while a 900-pixel one on a 1024 screen is capped
    // at 512.
    EXPECT_EQ(VornComboPopup::listHeight(300, 1024, &widen), 300);
    EXPECT_FALSE(widen);
    EXPECT_EQ(VornComboPopup::listHeight(900, 1024, &widen), 512);
    EXPECT_TRUE(widen);
    EXPECT_EQ(VornComboPopup::popupTop(900, 200, 1024), 774);
    EXPECT_EQ(VornComboPopup::popupTop(100, 200, 1024), 100);
    // The expected colour lies one third of the way from the background to the highlight in each
    // channel, e.g. red 30 + (90 - 30) / 3 = 50.
    EXPECT_EQ(VornComboBox::selectionColour(wxColour(30, 30, 30), wxColour(90, 120, 150)), wxColour(50, 60, 70));
}

namespace {

class VornComboWindowTest : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        // The PNG handler is registered only when absent, so repeated SetUp calls add no
        // duplicates; the popup test loads its screenshot as PNG.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        if (m_frame) m_panel = new wxPanel(m_frame);
    }
    // The frame colour 80 given to setGraphicLayout is what the popup border check samples, and
    // 90,120,150 over the 30 background gives the (50,60,70) selection colour.
    VornComboBox* make(bool readOnly)
    {
        VornComboBox* c = new VornComboBox(m_panel, readOnly, wxID_ANY, wxPoint(20, 20), wxSize(160, -1));
        for (const char* t : {"Linear", "Radial", "Depth"}) c->Append(t);
        c->SetSize(wxSize(160, c->GetBestSize().y));
        c->SetBackgroundColour(wxColour(30, 30, 30));
        c->SetForegroundColour(wxColour(220, 220, 220));
        c->setGraphicLayout(wxColour(80, 80, 80), wxColour(90, 120, 150));
        return c;
    }
    wxPanel* m_panel = nullptr;
};

}  // namespace

TEST_F(VornComboWindowTest, ItemsAndSelection)
{
    VornComboBox* c = make(true);
    EXPECT_EQ(c->GetCount(), 3u);
    EXPECT_TRUE(c->getArrowButton()->GetBitmapLabel().IsOk());  // the generated arrow
    c->SetSelection(1);
    EXPECT_EQ(c->GetStringSelection(), "Radial");
    // An out-of-range index is stored as given, but no string answers it, so the text and the
    // selection string stay empty.
    c->SetSelection(5);
    EXPECT_EQ(c->GetSelection(), 5);
    EXPECT_EQ(c->getTextCtrl()->GetValue(), "");
    EXPECT_EQ(c->GetStringSelection(), "");
    EXPECT_EQ(c->GetString(7), "");
    int tag = 0;
    c->SetClientData(2, &tag);
    EXPECT_EQ(c->GetClientData(2), &tag);
    EXPECT_EQ(c->GetClientData(9), nullptr);
    c->SetClientObject(0, new wxStringClientData("a"));
    c->SetClientObject(9, new wxStringClientData("dropped"));  // out of range: taken and released
    EXPECT_NE(c->GetClientObject(0), nullptr);
    // Deleting index 9 is out of range and leaves the items alone; deleting index 0 shifts
    // "Radial" to the front.
    c->Delete(9);
    c->Delete(0);
    EXPECT_EQ(c->GetString(0), "Radial");
    EXPECT_EQ(c->GetSelection(), 5);  // not adjusted
    c->Clear();
    EXPECT_TRUE(c->IsEmpty());
    c->showList();  // nothing to show: no modal loop
    EXPECT_EQ(c->getPopup()->getSelectionColor(), wxColour(50, 60, 70));
}

TEST_F(VornComboWindowTest, TypingIsPassedOnWithEnter)
{
    VornComboBox* c = make(false);
    int entered = 0;
    c->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent& e) {
        // Only events whose object is the combo box itself are counted.
        if (e.GetEventObject() == c) ++entered;
    });
    showFrame(wxSize(260, 120));
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(c->getTextCtrl()));
    // Typing waits for the focus, or the keystrokes could reach another window.
    inkwave_test::pumpUntil([c] { return c->getTextCtrl()->HasFocus(); });
    ASSERT_TRUE(inkwave_test::typeText("Custom"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([&] { return entered > 0; });
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(c->getTextCtrl()->GetValue(), "Custom");
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "vorn_combo_box").empty());
}

TEST_F(VornComboWindowTest, PickingFromTheListSelectsAndReports)
{
    VornComboBox* c = make(true);
    c->SetSelection(0);
    std::vector<int> picked, called;
    c->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& e) { picked.push_back(e.GetInt()); });
    c->getPopup()->setSelectCallback([&](int i) { called.push_back(i); });
    showFrame(wxSize(260, 200));
    inkwave_test::focusTopLevel(m_frame);

    // While the list is open (inside its modal loop) click its third item.
    bool shot = false, border = false;
    // Opening the list runs a modal loop that blocks the arrow click until the list closes, so the
    // work inside the open popup is driven from timer events dispatched within that loop.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        VornComboPopup* popup = c->getPopup();
        // Until the popup is modal and mapped the handler returns and the timer fires again 100 ms
        // later.
        if (!popup->IsModal() || !inkwave_test::isMapped(popup)) return;
        // Stopped first so the handler cannot run again while the screenshot and the click pump
        // events.
        timer.Stop();
        const std::string path = inkwave_test::screenshot(popup, "vorn_combo_popup");
        shot = !path.empty();
        // The list leaves a one-pixel border in the frame colour all round.
        border = popup->getList()->GetRect() == wxRect(wxPoint(1, 1), popup->GetClientSize() - wxSize(2, 2));
        wxImage picture;
        if (shot && picture.LoadFile(path, wxBITMAP_TYPE_PNG)) {
            const int midY = picture.GetHeight() / 2, right = picture.GetWidth() - 1;
            // The left and right pixels at mid height and the middle of the top row must all be
            // the frame colour 80,80,80.
            for (const wxPoint& p : {wxPoint(0, midY), wxPoint(right, midY), wxPoint(right / 2, 0)})
                if (picture.GetRed(p.x, p.y) != 80 || picture.GetGreen(p.x, p.y) != 80 || picture.GetBlue(p.x, p.y) != 80)
                    border = false;
        }
        wxRect r;
        // A failed ASSERT here only leaves the lambda; the list then stays open and the test fails
        // on the wait below.
        ASSERT_TRUE(popup->getList()->GetItemRect(2, r));
        inkwave_test::clickAt(popup->getList(), wxPoint(20, r.y + r.height / 2));
    });
    timer.Start(100);
    ASSERT_TRUE(inkwave_test::clickAt(c->getArrowButton()));
    inkwave_test::pumpUntil([&] { return !picked.empty(); });
    // Stopped again in case the handler never reached its own Stop.
    timer.Stop();
    EXPECT_TRUE(shot);
    EXPECT_TRUE(border) << "the list covers the popup's frame";
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], 2);
    EXPECT_EQ(called, std::vector<int>{2});
    EXPECT_EQ(c->GetSelection(), 2);
    EXPECT_EQ(c->GetStringSelection(), "Depth");
    EXPECT_FALSE(c->getPopup()->IsShown());

    // A click on the text right after the list closed does not reopen it.
    // (Closed again here: the waits above may take longer than the guard on
    // a loaded machine, and a reopened list would run its modal loop for good.)
    c->getPopup()->Hide();
    const auto closed = c->getPopup()->getLastShowTime();
    // The press is delivered straight to the text field with no real input, so it lands within the
    // reopen guard just after the Hide above.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(c->getTextCtrl());
    c->getTextCtrl()->ProcessWindowEvent(down);
    inkwave_test::pumpEvents();
    inkwave_test::pumpFor(50);  // a pause before the check that nothing opened
    EXPECT_EQ(c->getPopup()->getLastShowTime(), closed);
}
