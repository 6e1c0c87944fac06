// Panels built from the widget library's own controls (the custom-controls
// switch on, a dark theme given): every layer's list, the custom choice and
// colour forms, and the gained-colour and blackbody editors.
#include <gtest/gtest.h>

#include <utility>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "DarkTheme.h"
#include "EveryLayerPanelSupport.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/Vec.h"
#include "widgets/controls/VornColorCtrl.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornTextCtrl.h"
#include "widgets/params/BlackbodyDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/GainedColorDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/StringDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;

namespace {

// Tests panels built while the static ParamDescriptorGUI::m_bUseCustomControls switch is on and a
// dark theme is set. The CustomPanel fixture turns the switch on and applies the theme in SetUp.
// TearDown puts back the statics a test may change (the switch, continuous colour updates and the
// colour history), because they outlive each test. Each test builds descriptors with descriptor(),
// hands them to the panel, and then drives the library's controls through pop-up picks, pointer
// clicks and typed keys. It waits on m_notifications with pumpUntil, then checks control classes,
// values written back, and pixels of screenshots against the theme's colours.
typedef std::pair<nk::math::vec4<float>, float> GainedColor;
typedef std::pair<float, float> Kelvin;

// The display name repeats the bind. A "default" entry is written only when def holds a value, so
// passing std::any() builds a descriptor without a default.
ParameterMap descriptor(const char* bind, const char* type, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = std::string(bind);
    if (def.has_value()) d["default"] = def;
    return d;
}

class CustomPanel : public EveryLayerPanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // When the base setup skips the test there is no usable panel, so nothing further is
        // configured.
        if (IsSkipped()) return;
        // The PNG handler is added only when it is missing, since screenshots are read back as PNG
        // images later in this file.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        // The switch is static and read while editors are built, so it must be set before any
        // descriptors reach the panel.
        ParamDescriptorGUI::m_bUseCustomControls = true;
        m_panel->setGraphicLayout(m_theme);
        m_frame->SetBackgroundColour(m_theme->getColor(0));
    }
    void TearDown() override
    {
        // These statics would otherwise carry one test's settings into the tests that run after
        // it.
        ParamDescriptorGUI::m_bUseCustomControls = false;
        ColorDescriptorGUI::m_bContinuousUpdate = true;
        VornColorCtrl::m_history.clear();
        PanelTest::TearDown();
    }
    // Built when the fixture is constructed, so the theme already exists when SetUp applies it.
    std::shared_ptr<VornGraphicLayout> m_theme = darkTheme();
};

}  // namespace

TEST_F(CustomPanel, EveryLayerTypeIsBuiltFromTheLibrarysControls)
{
    // Theme colour 1 is the text colour that the browse icon must be drawn in.
    const wxColour text = m_theme->getColor(1);
    forEveryLayerPanel("custom_panel_", [&text](const ParameterMap&, const std::string& type, ParamDescriptorGUI& e) {
        if (type == "choice") {
            EXPECT_TRUE(dynamic_cast<VornComboBox*>(e.getMainWidget()));
        }
        if (type == "color") {
            auto* colour = dynamic_cast<ColorDescriptorGUI*>(&e);
            EXPECT_TRUE(colour && colour->getSwatch());
        }
        if (type == "float" || type == "int" || type == "string") {
            auto* field = dynamic_cast<StringDescriptorGUI*>(&e);
            EXPECT_TRUE(field && dynamic_cast<VornTextCtrl*>(field->getTextCtrl()));
        }
        if (type == "file") {
            // The browse icon takes the theme's text colour (dark ink on a
            // dark theme would not show).
            auto* file = dynamic_cast<FileDescriptorGUI*>(&e);
            ASSERT_TRUE(file && file->getBrowseButton()->GetBitmap().IsOk());
            const wxImage icon = file->getBrowseButton()->GetBitmap().ConvertToImage();
            bool inked = false;
            // Looks for the first pixel that is opaque enough (alpha above 128, or any pixel when
            // there is no alpha). It checks that pixel's colour, then sets y to the height and
            // breaks so both loops stop after that one pixel.
            for (int y = 0; y < icon.GetHeight(); ++y)
                for (int x = 0; x < icon.GetWidth(); ++x)
                    if (!icon.HasAlpha() || icon.GetAlpha(x, y) > 128) {
                        EXPECT_EQ(wxColour(icon.GetRed(x, y), icon.GetGreen(x, y), icon.GetBlue(x, y)), text);
                        inked = true;
                        y = icon.GetHeight();
                        break;
                    }
            EXPECT_TRUE(inked);
        }
    });
    // Building every layer's panel must not report any value change.
    EXPECT_EQ(m_notifications, 0);
}

TEST_F(CustomPanel, ChoicesAndColoursEditThroughTheCustomControls)
{
    ParameterMap choice = descriptor("mode", "choice", std::string("b"));
    // Choices are (label, value) pairs, so the default value "b" shows the label "Beta".
    choice["choices"] = std::vector<std::pair<std::string, std::string>>{{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}};
    ParameterMap text = descriptor("title", "string", std::string("untitled"));
    // A string field can carry its own list of suggested values.
    text["choices"] = std::vector<std::wstring>{L"first", L"second"};
    std::vector<ParameterMap> list = {choice, text, descriptor("tint", "color", nk::math::vec4<float>(1, 0, 0, 1)),
                                      descriptor("sun", "blackbody", Kelvin(5000.0f, 2.0f)),
                                      descriptor("glow", "gained_color", GainedColor({0, 0.5f, 1, 1}, 3.0f))};
    ParameterMap values;
    // makeDefault fills values from each descriptor's default before the panel sees them.
    nk::makeDefault(values, nk::ParameterMapVector(list), false, false);
    m_panel->setDescriptors(list, values);
    showPanel(520);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "custom_panel_mixed").empty());

    auto* choiceEditor = editor<ChoiceDescriptorGUI*>("mode");
    ASSERT_TRUE(choiceEditor && choiceEditor->getComboBox());
    EXPECT_EQ(choiceEditor->getComboBox()->GetStringSelection(), "Beta");
    // Item 2 is "Gamma", whose stored value is "c".
    choiceEditor->getComboBox()->getPopup()->pick(2);
    inkwave_test::pumpUntil([this] { return m_notifications > 0; });
    EXPECT_EQ(value<std::string>("mode"), "c");

    // The colour swatch opens the pop-up; a common cell (blue) is stored at once.
    auto* colour = editor<ColorDescriptorGUI*>("tint");
    ASSERT_TRUE(colour && colour->getSwatch() && colour->getPopup());
    EXPECT_EQ(colour->getSwatch()->GetBackgroundColour(), wxColour(255, 0, 0));
    VornColorCtrl* popup = colour->getPopup();
    bool opened = false;
    // The pop-up runs a modal loop that blocks the click below, so a 100 ms timer, which fires
    // inside that loop, waits until the pop-up is modal and then acts on it.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!popup->IsModal()) return;
        timer.Stop();
        opened = true;
        EXPECT_TRUE(colour->hasSubDlgOpen());
        ColorListPanel* cells = popup->getPanel()->getCommonCells();
        // The cells' size once the pop-up is on the screen, laid out.
        inkwave_test::waitMapped(cells);
        inkwave_test::pumpEvents();
        // Reads the common cells as eight per row and clicks the middle of the fifth (index 4);
        // with a width of 160, a cell is 20 wide and the click lands at x = 90.
        const int cell = cells->GetSize().x / 8;
        inkwave_test::clickAt(cells, wxPoint(cell * 4 + cell / 2, cells->GetSize().y / 2));
        inkwave_test::pumpUntil([&] { return colour->getSwatch()->GetBackgroundColour() == wxColour(0, 0, 255); });
        inkwave_test::screenshot(popup, "custom_panel_colour_popup");
        // Ending the modal loop lets the blocked swatch click return.
        popup->EndModal(wxID_OK);
    });
    timer.Start(100);
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(colour->getSwatch()));
    inkwave_test::pumpUntil([&] { return opened && !popup->IsShown(); });
    timer.Stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(value<nk::math::vec4<float>>("tint"), nk::math::vec4<float>(0, 0, 1, 1));
    EXPECT_FALSE(colour->hasSubDlgOpen());
    // The colour just picked goes to the end of the shared history.
    EXPECT_EQ(VornColorCtrl::m_history.back(), ColorRGB(0, 0, 1));
}

TEST_F(CustomPanel, GainedColourKeepsItsPairAndReportsTheShownColour)
{
    ParameterMap glow = descriptor("glow", "gained_color", GainedColor({0.2f, 0.4f, 0.6f, 1}, 2.0f));
    glow["name"] = std::wstring(L"Glow");
    glow["unit"] = std::wstring(L"%");
    // No default here, so this editor starts from its own empty pair.
    ParameterMap bare = descriptor("bare", "gained_color", std::any());
    m_panel->setDescriptors({glow, bare}, ParameterMap());
    showPanel(420);
    auto* e = editor<GainedColorDescriptorGUI*>("glow");
    auto* b = editor<GainedColorDescriptorGUI*>("bare");
    ASSERT_TRUE(e && b);
    // A plain colour is no pair: the default pair is shown and kept.
    e->set(nk::math::vec4<float>(1, 1, 1, 1));
    EXPECT_EQ(std::any_cast<GainedColor>(e->get()), GainedColor({0.2f, 0.4f, 0.6f, 1}, 2.0f));
    b->set(3.0f);
    // A bare float is ignored too, and the editor without a default holds a zero colour with gain
    // 1.
    EXPECT_EQ(std::any_cast<GainedColor>(b->get()), GainedColor({0, 0, 0, 0}, 1.0f));
    // The gain is shown with two decimals.
    EXPECT_EQ(e->getGainEditor()->getTextCtrl()->GetValue(), "2.00");
    EXPECT_TRUE(e->getSwatch());

    // Typing a gain reports the pair with the colour as shown (8 bits, alpha 1).
    e->set(GainedColor({0.1f, 0.5f, 0.9f, 0.3f}, 2.0f));
    wxTextCtrl* gain = e->getGainEditor()->getTextCtrl();
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(gain));
    inkwave_test::pumpUntil([gain] { return gain->HasFocus(); });
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("4"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([this] { return m_notifications > 0; });
    const GainedColor reported = value<GainedColor>("glow");
    EXPECT_EQ(reported.second, 4.0f);
    // The colour is reported as its shown 8-bit form: 0.5 becomes byte 128 and is reported as
    // 128/255, not 0.5. Alpha 0.3 is reported as 1.
    EXPECT_EQ(reported.first, nk::math::vec4<float>(ColorDescriptorGUI::channelByte(0.1f) / 255.0f, 128 / 255.0f,
                                                   ColorDescriptorGUI::channelByte(0.9f) / 255.0f, 1.0f));

    // The gain field's label is "Gain"; the colour keeps the descriptor's name.
    bool gainLabel = false, glowLabel = false;
    for (wxWindow* w : m_panel->GetChildren())
        if (auto* t = dynamic_cast<wxStaticText*>(w)) {
            gainLabel |= t->GetLabel() == "Gain";
            glowLabel |= t->GetLabel() == "Glow";
        }
    EXPECT_TRUE(gainLabel && glowLabel);
    // Turning inputs off disables the swatch and makes the gain field read-only.
    e->enableInputs(false);
    EXPECT_FALSE(e->getSwatch()->IsEnabled());
    EXPECT_FALSE(e->getGainEditor()->getTextCtrl()->IsEditable());
    inkwave_test::screenshot(m_frame, "custom_panel_gained_colour");
}

TEST_F(CustomPanel, BlackbodyShowsThePreviewOfItsTemperature)
{
    ParameterMap sun = descriptor("sun", "blackbody", std::any());
    sun["unit"] = std::wstring(L"%");
    m_panel->setDescriptors({sun}, ParameterMap());
    showPanel(480);
    auto* e = editor<BlackbodyDescriptorGUI*>("sun");
    ASSERT_TRUE(e);
    // A value that is not a pair leaves the editor on 6500 with gain 1.
    e->set(std::string("no pair"));
    EXPECT_EQ(std::any_cast<Kelvin>(e->get()), Kelvin(6500.0f, 1.0f));
    EXPECT_EQ(e->getShownColour(), BlackbodyDescriptorGUI::previewColour(6500.0f));
    // The preview clamps temperatures: below 1667 it matches 1667, and above 25000 it matches
    // 25000.
    EXPECT_EQ(BlackbodyDescriptorGUI::previewColour(1000.0f), BlackbodyDescriptorGUI::previewColour(1667.0f));
    EXPECT_EQ(BlackbodyDescriptorGUI::previewColour(90000.0f), BlackbodyDescriptorGUI::previewColour(25000.0f));
    EXPECT_NE(BlackbodyDescriptorGUI::previewColour(2000.0f), BlackbodyDescriptorGUI::previewColour(9000.0f));
    // Left to right: preview, temperature, gain.
    const int preview = e->getSwatch()->GetPosition().x;
    const int temperature = e->getTemperatureEditor()->getTextCtrl()->GetScreenPosition().x;
    const int gain = e->getGainEditor()->getTextCtrl()->GetScreenPosition().x;
    // Screen positions are compared because the swatch and the text fields may sit in different
    // parent windows.
    EXPECT_LT(e->getSwatch()->GetScreenPosition().x, temperature);
    EXPECT_LT(temperature, gain);
    (void)preview;

    // A typed temperature below the converter's range keeps the number.
    wxTextCtrl* field = e->getTemperatureEditor()->getTextCtrl();
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(field));
    inkwave_test::pumpUntil([field] { return field->HasFocus(); });
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("1000"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    inkwave_test::pumpUntil([this] { return m_notifications > 0; });
    // The typed 1000 is kept as it is, while the preview shows the colour clamped to 1667.
    EXPECT_EQ(value<Kelvin>("sun"), Kelvin(1000.0f, 1.0f));
    EXPECT_EQ(e->getShownColour(), BlackbodyDescriptorGUI::previewColour(1667.0f));
    inkwave_test::screenshot(m_frame, "custom_panel_blackbody");

    e->enableInputs(false);
    EXPECT_FALSE(e->getSwatch()->IsEnabled());
    // With inputs off, the swatch is disabled while the temperature field stays editable.
    EXPECT_TRUE(field->IsEditable());
}

TEST_F(CustomPanel, TypeChoiceOfAlternativesIsACustomComboBox)
{
    // Two descriptors share one bind: the panel offers a type choice.
    ParameterMap asNumber = descriptor("amount", "float", 1.0f);
    asNumber["name"] = std::wstring(L"Number");
    ParameterMap asText = descriptor("amount", "string", std::string("many"));
    asText["name"] = std::wstring(L"Text");
    // Two descriptors on "amount" and no values: the first alternative, the float, is shown.
    m_panel->setDescriptors({asNumber, asText}, ParameterMap());
    showPanel(420);
    VornComboBox* combo = nullptr;
    for (wxWindow* w : m_panel->GetChildren())
        if (auto* c = dynamic_cast<VornComboBox*>(w)) combo = c;
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_TRUE(editor<FloatDescriptorGUI*>("amount"));
    inkwave_test::screenshot(m_frame, "custom_panel_type_choice");
    combo->getPopup()->pick(1);
    // The float editor disappears once the switch has run, after the pop-up's handler returns.
    inkwave_test::pumpUntil([this] { return !editor<FloatDescriptorGUI*>("amount"); });
    EXPECT_TRUE(editor<StringDescriptorGUI*>("amount"));
}

// An owner may turn the custom-controls switch on only while it gives the
// panel its descriptors (the panel viewer does). An alternative the user
// switches afterwards is rebuilt from the library's themed controls all
// the same, not from native white ones.
TEST_F(CustomPanel, AnAlternativeSwitchedByTheUserKeepsTheThemedControls)
{
    ParameterMap asNumber = descriptor("amount", "float", 0.5f);
    asNumber["name"] = std::wstring(L"Amount");
    asNumber["type_name"] = std::wstring(L"Number");
    ParameterMap asText = descriptor("amount", "string", std::string("half"));
    asText["name"] = std::wstring(L"Amount");
    asText["type_name"] = std::wstring(L"Text");
    ParameterMap mode = descriptor("mode", "choice", std::string("w"));
    mode["choices"] = std::vector<std::pair<std::string, std::string>>{{"Walk", "w"}, {"Run", "r"}};
    const std::vector<ParameterMap> list = {descriptor("title", "string", std::string("stack")), asNumber, asText,
                                            descriptor("sharp", "bool", true), mode};
    m_panel->setDescriptors(list, ParameterMap{{"amount", 0.5f}});
    // Turned off after the descriptors are set, as an owner that enables it only for that call
    // would do; the fixture had turned it on in SetUp.
    ParamDescriptorGUI::m_bUseCustomControls = false;
    showPanel(420);
    ASSERT_TRUE(editor<FloatDescriptorGUI*>("amount"));
    VornComboBox* typeChoice = nullptr;
    for (wxWindow* w : m_panel->GetChildren())
        if (auto* c = dynamic_cast<VornComboBox*>(w))
            if (c != editor<ChoiceDescriptorGUI*>("mode")->getComboBox()) typeChoice = c;
    ASSERT_TRUE(typeChoice);
    // The item labels come from each alternative's type_name.
    EXPECT_EQ(typeChoice->GetStringSelection(), "Number");

    // The user opens the type choice and clicks "Text".
    wxTimer timer;
    // The pop-up's modal loop blocks the click on the arrow, so this timer waits until the pop-up
    // is modal and mapped, then clicks the middle of item 1 in its list.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        VornComboPopup* popup = typeChoice->getPopup();
        if (!popup->IsModal() || !inkwave_test::isMapped(popup)) return;
        timer.Stop();
        wxRect r;
        ASSERT_TRUE(popup->getList()->GetItemRect(1, r));
        inkwave_test::clickAt(popup->getList(), wxPoint(20, r.y + r.height / 2));
    });
    timer.Start(100);
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(typeChoice->getArrowButton()));
    inkwave_test::pumpUntil([this] { return editor<StringDescriptorGUI*>("amount") != nullptr; });
    timer.Stop();
    auto* amount = editor<StringDescriptorGUI*>("amount");
    ASSERT_TRUE(amount) << "the switch to the text alternative did not happen";
    EXPECT_EQ(value<std::string>("amount"), "half");
    // The rebuild must leave the static switch as the owner had set it, off.
    EXPECT_FALSE(ParamDescriptorGUI::m_bUseCustomControls) << "the owner's switch was not restored";

    // Every rebuilt editor is the library's own, in the theme's colours.
    EXPECT_TRUE(dynamic_cast<VornTextCtrl*>(amount->getTextCtrl()));
    auto* title = editor<StringDescriptorGUI*>("title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(dynamic_cast<VornTextCtrl*>(title->getTextCtrl()));
    ASSERT_TRUE(editor<ChoiceDescriptorGUI*>("mode"));
    EXPECT_TRUE(editor<ChoiceDescriptorGUI*>("mode")->getComboBox());
    showPanel(420);
    // Moves the pointer away from the fields so no hover effect changes the sampled pixels.
    inkwave_test::movePointer(wxPoint(1000, 900));
    const std::string path = inkwave_test::screenshot(m_frame, "custom_panel_after_an_alternative_switch");
    ASSERT_FALSE(path.empty());
    wxImage shot(path, wxBITMAP_TYPE_PNG);
    for (wxTextCtrl* field : {amount->getTextCtrl(), title->getTextCtrl()}) {
        // Left of the right-aligned text: the field's own background.
        const wxPoint at = field->GetScreenPosition() - m_frame->GetScreenPosition() +
                           wxPoint(field->GetSize().x / 4, field->GetSize().y / 2);
        const wxColour background = m_theme->getColor(0);
        EXPECT_NEAR(shot.GetRed(at.x, at.y), background.Red(), 3) << "a white native field at " << at.x << "," << at.y;
        EXPECT_NEAR(shot.GetGreen(at.x, at.y), background.Green(), 3);
        EXPECT_NEAR(shot.GetBlue(at.x, at.y), background.Blue(), 3);
    }
}
