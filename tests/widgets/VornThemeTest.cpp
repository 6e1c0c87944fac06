// The theme object: a window whose children all take its colours, and a
// theme that ends before the windows it styled.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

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
