// The theme object: a window whose children all take its colours, and a
// theme that ends before the windows it styled.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "DarkTheme.h"
#include "support/WxTestSupport.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/controls/VornTextCtrl.h"
#include "widgets/params/VornParamsPanel.h"

using namespace VornholtWidgets;

namespace {

void fill(VornGraphicLayout& theme)
{
    for (int i = 0; i < VornGraphicLayout::kColorCount; ++i) theme.setColor(i, wxColour(10 + i * 10, 20 + i * 5, 30 + i * 3));
}

class VornThemeWindowTest : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }
};

}  // namespace

TEST(VornTheme, ScaleAndDefaults)
{
    VornGraphicLayout theme(true, 3, 2);
    EXPECT_DOUBLE_EQ(theme.contentRescale(), 1.5);
    EXPECT_EQ(VornGraphicLayout(false, 1, 0).contentRescale(), 1.0);
    EXPECT_EQ(theme.m_iButtonCornerStyle, 2);
    EXPECT_EQ(theme.m_iTextFrameWidth, 1);
    EXPECT_EQ(theme.m_iGreyLevel, 127);
    EXPECT_FALSE(theme.getColor(0).IsOk());
    EXPECT_FALSE(theme.getColor(19).IsOk());
}

TEST_F(VornThemeWindowTest, EveryChildTakesTheThemesColours)
{
    auto theme = std::make_shared<VornGraphicLayout>();
    fill(*theme);
    wxPanel* window = new wxPanel(m_frame);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    wxStaticText* label = new wxStaticText(window, wxID_ANY, "Label");
    wxCheckBox* check = new wxCheckBox(window, wxID_ANY, "Check");
    wxButton* button = new wxButton(window, wxID_ANY, "Button");
    wxBitmap arrow("Icons/ComboBoxArrow.png", wxBITMAP_TYPE_PNG);
    wxBitmapButton* bitmapButton = new wxBitmapButton(window, wxID_ANY, arrow);
    VornComboBox* combo = new VornComboBox(window, true);
    combo->Append("One");
    combo->SetSelection(0);
    VornTextCtrl* field = nullptr;
    wxPanel* frame = VornGraphicLayout::createVornTextCtrlStatic(window, &field, 0, wxSize(120, -1));
    field->ChangeValue("text");
    wxListBox* list = new wxListBox(window, wxID_ANY);
    list->Append("Item");
    wxPanel* other = new wxPanel(window);
    for (wxWindow* w : std::initializer_list<wxWindow*>{label, check, button, bitmapButton, combo, frame, list, other})
        sizer->Add(w, 0, wxALL, 3);
    window->SetSizer(sizer);

    theme->initControl(static_cast<wxWindow*>(window));
    theme->initWindowChildren(window);
    EXPECT_EQ(window->GetBackgroundColour(), theme->getColor(0));
    EXPECT_EQ(label->GetForegroundColour(), theme->getColor(2));
    EXPECT_EQ(check->GetForegroundColour(), theme->getColor(1));
    EXPECT_EQ(button->GetBackgroundColour(), theme->getColor(5));
    EXPECT_EQ(button->GetForegroundColour(), theme->getColor(1));
    // The bitmap button took its own overload (background slot 0), not the plain button one.
    EXPECT_EQ(bitmapButton->GetBackgroundColour(), theme->getColor(0));
    EXPECT_EQ(combo->GetForegroundColour(), theme->getColor(1));
    // The frame takes slot 5, then its text field themes it as a field frame.
    EXPECT_EQ(combo->getFramePanel()->GetBackgroundColour(), theme->getColor(10));
    EXPECT_EQ(frame->GetBackgroundColour(), theme->getColor(10));
    EXPECT_EQ(field->GetForegroundColour(), theme->getColor(1));
    EXPECT_FALSE(field->customPaint());
    EXPECT_EQ(list->GetForegroundColour(), theme->getColor(1));
    EXPECT_EQ(list->GetBackgroundColour(), theme->getColor(0));
    // A panel with other children than one text field is left alone.
    EXPECT_NE(other->GetBackgroundColour(), theme->getColor(0));

    // Hovering a themed button swaps its background.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(button);
    button->ProcessWindowEvent(enter);
    EXPECT_EQ(button->GetBackgroundColour(), theme->getColor(6));

    showFrame(wxSize(300, 320));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "vorn_theme_window").empty());
}

TEST_F(VornThemeWindowTest, WindowsOutliveTheirTheme)
{
    wxButton* button = new wxButton(m_frame, wxID_ANY, "Button");
    VornParamsPanel* params = new VornParamsPanel(m_frame);
    {
        // Not owned by a shared pointer: it cannot hand itself to the panel.
        VornGraphicLayout plain;
        fill(plain);
        plain.initControl(button);
        EXPECT_NO_THROW(plain.initWindowChildren(m_frame));
        EXPECT_FALSE(params->getGraphicLayout());
    }
    // The theme is gone: its hover handlers went with it.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(button);
    EXPECT_NO_THROW(button->ProcessWindowEvent(enter));

    auto owned = std::make_shared<VornGraphicLayout>();
    fill(*owned);
    owned->initWindowChildren(m_frame);
    EXPECT_EQ(params->getGraphicLayout(), owned);
}

TEST_F(VornThemeWindowTest, ButtonFactory)
{
    auto theme = std::make_shared<VornGraphicLayout>();
    fill(*theme);
    wxButton* b = theme->createButton(m_frame, "Apply");
    EXPECT_EQ(b->GetBackgroundColour(), theme->getColor(5));
    EXPECT_EQ(b->GetSize().y, m_frame->GetTextExtent("X").y + 4);
}

TEST_F(VornThemeWindowTest, ScrollBarsTakeTheThemesColoursAndThickness)
{
    auto theme = std::make_shared<VornGraphicLayout>();
    fill(*theme);
    theme->m_iScrollBarThickness = 9;
    auto* vertical = new VornScrollBar(m_frame, VornScrollBar::Vertical, nullptr, false, wxID_ANY, wxPoint(0, 0),
                                       wxSize(20, 200));
    auto* horizontal = new VornScrollBar(m_frame, VornScrollBar::Horizontal, nullptr, false, wxID_ANY,
                                         wxPoint(30, 0), wxSize(200, 20));
    theme->initControl(vertical);
    theme->initControl(horizontal);
    EXPECT_EQ(vertical->GetBackgroundColour(), theme->getColor(0));
    EXPECT_EQ(vertical->thumbColour(), theme->getColor(17));
    EXPECT_EQ(vertical->trackColour(), theme->getColor(18));
    EXPECT_EQ(vertical->GetSize(), wxSize(9, 200));
    EXPECT_EQ(horizontal->GetSize(), wxSize(200, 9));
    theme->initControl(static_cast<VornScrollBar*>(nullptr));
}

TEST_F(VornThemeWindowTest, AThemedListBoxReportsOneSelectionPerClickThatSelects)
{
    auto theme = std::make_shared<VornGraphicLayout>();
    fill(*theme);
    wxListBox* list = new wxListBox(m_frame, wxID_ANY, wxPoint(10, 10), wxSize(160, 120));
    for (const char* item : {"Linear", "Radial", "Depth"}) list->Append(item);
    theme->initControl(list);
    // Selected before: GTK selects the cursor's row when the list first gets
    // the focus, which would be a selection of its own.
    list->SetSelection(0);
    int selections = 0;
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { ++selections; });
    showFrame(wxSize(200, 160));
    int y = 0;
    while (y < list->GetClientSize().y && list->HitTest(wxPoint(20, y)) != 1) ++y;
    ASSERT_LT(y, list->GetClientSize().y) << "no second item on screen";
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(list, wxPoint(20, y + 4)));
    inkwave_test::pumpUntil([&] { return list->GetSelection() == 1; });
    inkwave_test::pumpFor(200);  // a pause before the check that it was reported once
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(selections, 1);
    // A click on the item already selected changes nothing and reports nothing.
    // (The pointer leaves first: xdotool waits for a move that goes nowhere.)
    const wxPoint away = list->ClientToScreen(wxPoint(60, 2));
    inkwave_test::movePointer(away);
    inkwave_test::pumpUntil([away] { return wxGetMousePosition() == away; });
    ASSERT_TRUE(inkwave_test::clickAt(list, wxPoint(20, y + 4)));
    inkwave_test::pumpFor(300);  // a pause before the check that nothing was reported
    EXPECT_EQ(selections, 1);
}

TEST_F(VornThemeWindowTest, ThemedButtonsAreFlatEvenWhenMadeWithABorder)
{
    // The pointer away from where the buttons will be (a test before may
    // have left it there): a hovered button shows GTK's hover colour.
    ASSERT_TRUE(inkwave_test::movePointer(wxPoint(1000, 900)));
    // The dark theme's colours, so that the screenshot shows a readable button.
    auto theme = widgets_test::darkTheme();
    wxPanel* window = new wxPanel(m_frame);
    window->SetBackgroundColour(theme->getColor(0));
    wxButton* button = new wxButton(window, wxID_ANY, "Bordered", wxPoint(20, 20));
    wxBitmap picture(16, 16);
    wxBitmapButton* bitmapButton = new wxBitmapButton(window, wxID_ANY, picture, wxPoint(20, 70));
    theme->initControl(button);
    theme->initControl(bitmapButton, false);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    showFrame(wxSize(200, 120));
    // GTK's relief is what draws a button's frame: none for both.
    typedef int (*GetRelief)(void*);
    const auto relief = reinterpret_cast<GetRelief>(dlsym(RTLD_DEFAULT, "gtk_button_get_relief"));
    ASSERT_TRUE(relief);
    constexpr int kReliefNone = 2;
    EXPECT_EQ(relief(button->GetHandle()), kReliefNone);
    EXPECT_EQ(relief(bitmapButton->GetHandle()), kReliefNone);
    // On screen: the button's edge is its background colour, no frame line.
    const std::string path = inkwave_test::screenshot(window, "themed_flat_buttons");
    ASSERT_FALSE(path.empty());
    wxImage shot(path, wxBITMAP_TYPE_PNG);
    const wxPoint at = button->GetPosition() + wxPoint(0, button->GetSize().y / 2);
    const wxColour& face = theme->getColor(5);
    EXPECT_NEAR(shot.GetRed(at.x, at.y), face.Red(), 3);
    EXPECT_NEAR(shot.GetGreen(at.x, at.y), face.Green(), 3);
    EXPECT_NEAR(shot.GetBlue(at.x, at.y), face.Blue(), 3);
}
