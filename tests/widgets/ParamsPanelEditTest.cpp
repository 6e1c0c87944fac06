// Edits reach the change callback with the right bind and value, values set
// back show in the controls, and the panel keeps what it does not describe.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "foundation/Vec.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"

// Answers the colour dialog with a colour, as a user picking it would: GTK's
// dialog reads the chosen colour back from its chooser widget, so the colour
// goes there.
template <>
class wxExpectModal<wxColourDialog> : public wxExpectModalBase<wxColourDialog> {
public:
    // The default answer is OK. Passing wxID_CANCEL makes the dialog return cancel, while the
    // colour is still written into the widgets.
    explicit wxExpectModal(const wxColour& colour, int id = wxID_OK) : m_colour(colour), m_id(id) {}

protected:
    // Runs while the dialog is modal. It writes the colour into the native GTK widget and into
    // wx's colour data, then returns m_id as the dialog's result.
    int OnInvoked(wxColourDialog* dialog) const override
    {
        // Four doubles in red, green, blue, alpha order, each from 0 to 1: a channel of 51 becomes
        // 51/255 = 0.2. Alpha is always 1, so the picked colour is opaque.
        struct Rgba {
            double red, green, blue, alpha;
        } rgba{m_colour.Red() / 255.0, m_colour.Green() / 255.0, m_colour.Blue() / 255.0, 1.0};
        // wx builds either a colour chooser or an older colour selection dialog.
        void* widget = dialog->GetHandle();
        // Function types for GTK and GLib calls that are looked up by name with
        // dlsym(RTLD_DEFAULT, ...) in the libraries already loaded. A lookup that returns null
        // skips its branch.
        typedef unsigned long (*TypeFromName)(const char*);
        typedef int (*IsA)(void*, unsigned long);
        typedef void (*SetRgba)(void*, const Rgba*);
        typedef void* (*Selection)(void*);
        auto typeFromName = reinterpret_cast<TypeFromName>(dlsym(RTLD_DEFAULT, "g_type_from_name"));
        auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        // A GtkColorSelectionDialog takes the colour on its inner colour selection, which is
        // fetched first. Any other widget is treated as a colour chooser and takes the colour
        // directly.
        if (typeFromName && isA && isA(widget, typeFromName("GtkColorSelectionDialog"))) {
            auto selection = reinterpret_cast<Selection>(
                dlsym(RTLD_DEFAULT, "gtk_color_selection_dialog_get_color_selection"));
            auto set = reinterpret_cast<SetRgba>(dlsym(RTLD_DEFAULT, "gtk_color_selection_set_current_rgba"));
            if (selection && set) set(selection(widget), &rgba);
        } else if (auto set = reinterpret_cast<SetRgba>(dlsym(RTLD_DEFAULT, "gtk_color_chooser_set_rgba"))) {
            set(widget, &rgba);
        }
        // The colour data is set as well, whichever widget the dialog holds.
        dialog->GetColourData().SetColour(m_colour);
        return m_id;
    }

    wxColour m_colour;
    int m_id;
};

// Answers the file dialog with an existing file. GTK's chooser selects the
// file once it has read its folder, so the answer waits for that.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
public:
    explicit ExpectFile(const wxString& path) : m_path(path) {}

protected:
    // SetPath alone is not enough. pumpUntil keeps events running until GetPath returns the path,
    // so the answer is given only once the chooser has taken it.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(m_path);
        inkwave_test::pumpUntil([&] { return dialog->GetPath() == m_path; });
        return wxID_OK;
    }

    wxString m_path;
};

using namespace VornholtWidgets;
using namespace widgets_test;
using inkwave_test::clickAt;
using inkwave_test::focusTopLevel;
using inkwave_test::pressKeys;
using inkwave_test::pumpUntil;
using inkwave_test::typeText;

namespace {

// The bind doubles as the shown name. The default is stored as given, so its std::any type is the
// one the panel receives.
ParameterMap descriptor(const char* bind, const char* type, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = std::string(bind);
    d["default"] = def;
    return d;
}

// A float drawn as a slider between minimum and maximum; the slider_size and size keys are passed
// in unchanged.
ParameterMap slider(const char* bind, float def, float minimum, float maximum)
{
    ParameterMap d = descriptor(bind, "float", def);
    d["min"] = minimum;
    d["max"] = maximum;
    d["control_type"] = std::string("slider");
    d["slider_size"] = 160;
    d["size"] = nk::math::vec2<int>(60, -1);
    return d;
}

// Seven descriptors of seven types. The choice stores the value ("a", "b", "c") and shows the
// label, so its default "b" is the second entry, index 1.
std::vector<ParameterMap> mixedList()
{
    ParameterMap choice = descriptor("mode", "choice", std::string("b"));
    choice["choices"] = std::vector<std::pair<std::string, std::string>>{{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}};
    ParameterMap count = descriptor("count", "int", 3);
    count["min"] = 0;
    count["max"] = 10;
    return {descriptor("title", "string", std::string("untitled")),
            slider("amount", 0.25f, 0.0f, 1.0f),
            count,
            descriptor("enabled", "bool", true),
            choice,
            descriptor("tint", "color", nk::math::vec4<float>(1, 0, 0, 1)),
            descriptor("picture", "file", std::string())};
}

class PanelEdits : public PanelTest {
protected:
    // Building happens with the fixture's counting callback in place, and the first test shows it
    // reports nothing. Only then is the recorder of changed values installed.
    void build()
    {
        m_panel->setDescriptors(mixedList(), ParameterMap());
        showPanel(420);
        m_panel->m_paramsChangedCallback = [this] {
            ++m_notifications;
            m_changed = m_panel->getParameters(true);
        };
    }

    // Holds getParameters(true) from the latest notification; after the amount edit it holds that
    // one key only.
    ParameterMap m_changed;
};

}  // namespace

TEST_F(PanelEdits, MissingValuesShowTheirDefaults) {
    build();
    // The title's default is given as std::string yet reads back as std::wstring, so the panel
    // stores text as wide strings.
    EXPECT_EQ(value<std::wstring>("title"), L"untitled");
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.25f);
    EXPECT_EQ(value<int>("count"), 3);
    EXPECT_TRUE(value<bool>("enabled"));
    EXPECT_EQ(value<std::string>("mode"), "b");
    EXPECT_EQ(value<nk::math::vec4<float>>("tint"), nk::math::vec4<float>(1, 0, 0, 1));
    auto* amount = editor<FloatDescriptorGUI*>("amount");
    EXPECT_EQ(amount->getTextCtrl()->GetValue(), "0.25");
    // The slider positions in these tests fit a 0 to 255 scale cut to a whole number: 0.25 gives
    // 63.75, shown as 63.
    EXPECT_EQ(amount->getSlider()->GetValue(), 63);
    EXPECT_EQ(editor<ChoiceDescriptorGUI*>("mode")->getChoice()->GetSelection(), 1);
    EXPECT_EQ(m_notifications, 0);
}

TEST_F(PanelEdits, RealTypingAndEnterCommitsTheNumber) {
    build();
    auto* amount = editor<FloatDescriptorGUI*>("amount");
    ASSERT_TRUE(focusTopLevel(m_frame));
    ASSERT_TRUE(clickAt(amount->getTextCtrl()));
    ASSERT_TRUE(pressKeys("ctrl+a"));
    ASSERT_TRUE(typeText("0.127"));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(pumpUntil([this] { return m_notifications == 1; }));
    // The text and the stored value are rounded to two decimals, so 0.127 becomes 0.13.
    EXPECT_EQ(amount->getTextCtrl()->GetValue(), "0.13");
    EXPECT_EQ(amount->getSlider()->GetValue(), 32);
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.13f);
    // Only the edited bind counts as changed.
    EXPECT_EQ(m_changed.size(), 1u);
    EXPECT_TRUE(m_changed.count("amount"));

    // Leaving the field without another edit reports nothing.
    wxTextCtrl* count = editor<IntDescriptorGUI*>("count")->getTextCtrl();
    ASSERT_TRUE(clickAt(count));
    // The focus moved: the amount field has handled its loss by then.
    ASSERT_TRUE(pumpUntil([count] { return wxWindow::FindFocus() == count; }));
    // An extra pump, so that any late report would have arrived before the count is checked.
    inkwave_test::pumpEvents();
    EXPECT_EQ(m_notifications, 1);
}

TEST_F(PanelEdits, RealFocusLossCommitsText) {
    build();
    auto* title = editor<StringDescriptorGUI*>("title");
    auto* count = editor<IntDescriptorGUI*>("count");
    ASSERT_TRUE(focusTopLevel(m_frame));
    ASSERT_TRUE(clickAt(count->getTextCtrl()));
    ASSERT_TRUE(pressKeys("ctrl+a"));
    // 12.7 lies above count's max of 10, so the value committed on focus loss is 10.
    ASSERT_TRUE(typeText("12.7"));
    ASSERT_TRUE(clickAt(title->getTextCtrl()));
    ASSERT_TRUE(pumpUntil([this] { return m_notifications == 1; }));
    EXPECT_EQ(count->getTextCtrl()->GetValue(), "10");
    EXPECT_EQ(value<int>("count"), 10);

    // The click on the title moved the focus there, so these keys replace the title's text, and
    // clicking count again commits it.
    ASSERT_TRUE(pressKeys("ctrl+a"));
    ASSERT_TRUE(typeText("Grey stone"));
    ASSERT_TRUE(clickAt(count->getTextCtrl()));
    ASSERT_TRUE(pumpUntil([this] { return m_notifications == 2; }));
    EXPECT_EQ(value<std::wstring>("title"), L"Grey stone");
}

TEST_F(PanelEdits, SliderMoveShowsAndStoresTheValue) {
    build();
    auto* amount = editor<FloatDescriptorGUI*>("amount");
    // A synthetic slider event as wx sends after a drag: the slider is positioned first and the
    // event carries the same 128. 128/255 = 0.502, which shows as "0.50".
    amount->getSlider()->SetValue(128);
    wxCommandEvent move(wxEVT_SLIDER, amount->getSlider()->GetId());
    move.SetInt(128);
    move.SetEventObject(amount->getSlider());
    amount->getSlider()->ProcessWindowEvent(move);
    EXPECT_EQ(m_notifications, 1);
    EXPECT_EQ(amount->getTextCtrl()->GetValue(), "0.50");
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.5f);
}

TEST_F(PanelEdits, IntSliderUsesAWholeNumber) {
    ParameterMap count = descriptor("count", "int", 3);
    count["min"] = 0;
    count["max"] = 10;
    count["control_type"] = std::string("slider");
    m_panel->setDescriptors({count}, ParameterMap());
    showPanel();
    auto* e = editor<IntDescriptorGUI*>("count");
    e->getSlider()->SetValue(128);
    // The event carries no int, so the editor must read the slider's own position: 128 on the 0 to
    // 10 range gives 5.02, kept as the whole number 5.
    wxCommandEvent move(wxEVT_SLIDER, e->getSlider()->GetId());
    move.SetEventObject(e->getSlider());
    e->getSlider()->ProcessWindowEvent(move);
    EXPECT_EQ(e->getTextCtrl()->GetValue(), "5");
    EXPECT_EQ(value<int>("count"), 5);
}

TEST_F(PanelEdits, RealCheckBoxClickReports) {
    build();
    wxCheckBox* box = editor<BoolDescriptorGUI*>("enabled")->getCheckBox();
    ASSERT_TRUE(focusTopLevel(m_frame));
    // A real click flips the true default to false.
    ASSERT_TRUE(clickAt(box));
    ASSERT_TRUE(pumpUntil([this] { return m_notifications == 1; }));
    EXPECT_FALSE(value<bool>("enabled"));
    EXPECT_FALSE(box->GetValue());
}

TEST_F(PanelEdits, ChoiceStoresTheEntryValue) {
    build();
    wxChoice* choice = editor<ChoiceDescriptorGUI*>("mode")->getChoice();
    // Index 2 is "Gamma", whose stored value is "c".
    for (int k : {2, 2}) {
        choice->SetSelection(k);
        wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
        pick.SetInt(k);
        pick.SetEventObject(choice);
        choice->ProcessWindowEvent(pick);
    }
    // Choosing the selected entry again reports again.
    EXPECT_EQ(m_notifications, 2);
    EXPECT_EQ(value<std::string>("mode"), "c");
}

TEST_F(PanelEdits, ColourDialogStoresOpaqueColour) {
    build();
    auto* tint = editor<ColorDescriptorGUI*>("tint");
    m_panel->setParameters(ParameterMap{{"tint", nk::math::vec4<float>(0.5f, 0.5f, 0.5f, 0.3f)}});
    // The swatch drops alpha 0.3 and rounds 0.5 × 255 = 127.5 to 128.
    EXPECT_EQ(tint->getShownColour(), wxColour(128, 128, 128));
    wxCommandEvent click(wxEVT_BUTTON, tint->getColourButton()->GetId());
    click.SetEventObject(tint->getColourButton());
    wxTEST_DIALOG(tint->getColourButton()->ProcessWindowEvent(click),
                  wxExpectModal<wxColourDialog>(wxColour(0, 51, 255)));
    EXPECT_EQ(m_notifications, 1);
    // The chosen 0, 51, 255 is stored as 0, 0.2, 1, with alpha 1 replacing the earlier 0.3.
    EXPECT_EQ(value<nk::math::vec4<float>>("tint"), nk::math::vec4<float>(0.0f, 0.2f, 1.0f, 1.0f));
    EXPECT_EQ(tint->getShownColour(), wxColour(0, 51, 255));

    // Cancel changes nothing.
    wxTEST_DIALOG(tint->getColourButton()->ProcessWindowEvent(click),
                  wxExpectModal<wxColourDialog>(wxColour(9, 9, 9), wxID_CANCEL));
    EXPECT_EQ(m_notifications, 1);
}

TEST_F(PanelEdits, FileBrowseAndClear) {
    build();
    auto* picture = editor<FileDescriptorGUI*>("picture");
    // The browse button shows the generated folder icon, not the "..." stand-in.
    EXPECT_TRUE(picture->getBrowseButton()->GetBitmap().IsOk());
    EXPECT_EQ(picture->getBrowseButton()->GetLabel(), "");
    wxCommandEvent browse(wxEVT_BUTTON, picture->getBrowseButton()->GetId());
    browse.SetEventObject(picture->getBrowseButton());
    // GTK's dialog answers only paths that exist.
    const std::filesystem::path file = std::filesystem::path(inkwave_test::screenshotFolder()) / "paper.png";
    std::ofstream(file) << "x";
    wxTEST_DIALOG(picture->getBrowseButton()->ProcessWindowEvent(browse),
                  ExpectFile(file.string()));
    EXPECT_EQ(m_notifications, 1);
    // The path is stored as a wide string.
    EXPECT_EQ(value<std::wstring>("picture"), file.wstring());
    // Clearing reports a second change and stores an empty path.
    wxCommandEvent clear(wxEVT_BUTTON, picture->getClearButton()->GetId());
    clear.SetEventObject(picture->getClearButton());
    picture->getClearButton()->ProcessWindowEvent(clear);
    EXPECT_EQ(m_notifications, 2);
    EXPECT_EQ(value<std::wstring>("picture"), L"");
}

TEST_F(PanelEdits, SetParametersShowsValuesInTheControls) {
    build();
    // The title is a narrow UTF-8 string with non-ASCII letters, and the text control must show it
    // decoded, as wxString::FromUTF8 gives.
    ParameterMap values{{"title", std::string("Ünïcode")}, {"amount", 0.75f},   {"count", 7},
                        {"enabled", false},                  {"mode", std::string("a")},
                        {"tint", nk::math::vec4<float>(0, 1, 0, 1)}, {"picture", std::string("/a/b.png")}};
    m_panel->setParameters(values);
    EXPECT_EQ(editor<StringDescriptorGUI*>("title")->getTextCtrl()->GetValue(), wxString::FromUTF8("Ünïcode"));
    EXPECT_EQ(editor<FloatDescriptorGUI*>("amount")->getTextCtrl()->GetValue(), "0.75");
    // 0.75 × 255 = 191.25, so the slider sits at 191.
    EXPECT_EQ(editor<FloatDescriptorGUI*>("amount")->getSlider()->GetValue(), 191);
    EXPECT_EQ(editor<IntDescriptorGUI*>("count")->getTextCtrl()->GetValue(), "7");
    EXPECT_FALSE(editor<BoolDescriptorGUI*>("enabled")->getCheckBox()->GetValue());
    // Mode "a" is the first entry.
    EXPECT_EQ(editor<ChoiceDescriptorGUI*>("mode")->getChoice()->GetSelection(), 0);
    EXPECT_EQ(editor<ColorDescriptorGUI*>("tint")->getShownColour(), wxColour(0, 255, 0));
    EXPECT_EQ(editor<FileDescriptorGUI*>("picture")->getTextCtrl()->GetValue(), "/a/b.png");
    // Setting values from code fires no notification.
    EXPECT_EQ(m_notifications, 0);
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.75f);
}

TEST_F(PanelEdits, IllTypedValuesBecomeDefaultsAndNumbersConvert) {
    build();
    // Each value below has the wrong type for its bind. A number converts to a number; anything
    // else falls back to the default.
    ParameterMap values{{"title", 5},
                        {"amount", 1},  // an int under a float bind keeps its value
                        {"count", 4.9},
                        {"enabled", 0},
                        {"mode", std::wstring(L"a")},
                        {"tint", nk::math::vec3<float>(0, 0, 1)},
                        {"picture", 3.0f}};
    m_panel->setParameters(values);
    EXPECT_EQ(value<std::wstring>("title"), L"untitled");
    EXPECT_FLOAT_EQ(value<float>("amount"), 1.0f);
    EXPECT_EQ(editor<FloatDescriptorGUI*>("amount")->getTextCtrl()->GetValue(), "1.00");
    // The double 4.9 becomes 4, so the fraction is dropped, not rounded.
    EXPECT_EQ(value<int>("count"), 4);
    // The int 0 converts to false, whereas the default would have been true.
    EXPECT_FALSE(value<bool>("enabled"));
    // A wide string is not taken for a choice, so the default "b" stays.
    EXPECT_EQ(value<std::string>("mode"), "b");
    // A three-component vector is not taken as a colour here, so the default red stays.
    EXPECT_EQ(value<nk::math::vec4<float>>("tint"), nk::math::vec4<float>(1, 0, 0, 1));
    EXPECT_EQ(value<std::wstring>("picture"), L"");
}

TEST_F(PanelEdits, UndescribedKeysSurvive) {
    // Keys that no descriptor names, like future_key and other, pass through setDescriptors and
    // setParameters untouched, and a new value for one of them replaces the old.
    ParameterMap values{{"amount", 0.5f}, {"future_key", std::string("kept")}, {"other", 12}};
    m_panel->setDescriptors(mixedList(), values);
    EXPECT_EQ(value<std::string>("future_key"), "kept");
    EXPECT_EQ(value<int>("other"), 12);
    values["future_key"] = std::string("again");
    m_panel->setParameters(values);
    EXPECT_EQ(value<std::string>("future_key"), "again");
    EXPECT_EQ(value<int>("other"), 12);
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.5f);
}

TEST_F(PanelEdits, ChangedBindsOutliveARebuildAndSilencedCallbacks) {
    build();
    // With the callback switched off, an edit still lands in the shared map that setParameters was
    // given, and the panel writes into it.
    m_panel->m_bParamsChangedCallbackEnabled = false;
    auto external = std::make_shared<ParameterMap>();
    m_panel->setParameters(external);
    wxCheckBox* box = editor<BoolDescriptorGUI*>("enabled")->getCheckBox();
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    box->SetValue(false);
    box->ProcessWindowEvent(click);
    EXPECT_EQ(m_notifications, 0);
    EXPECT_EQ(std::any_cast<bool>(external->at("enabled")), false);

    // Rebuilding from the panel's own values must not forget that "enabled" was changed.
    m_panel->setDescriptors(mixedList(), m_panel->getParameters(false));
    EXPECT_EQ(m_panel->getParameters(true).count("enabled"), 1u);
}

TEST_F(PanelEdits, AThrowingOwnerCallbackNeverLeavesTheHandler) {
    build();
    // If the owner's callback throws, the event handler stops the exception. wxLogNull keeps any
    // wx log message from this scope out of the output.
    m_panel->m_paramsChangedCallback = [] { throw std::runtime_error("owner failed"); };
    wxLogNull quiet;
    wxCheckBox* box = editor<BoolDescriptorGUI*>("enabled")->getCheckBox();
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    EXPECT_NO_THROW(box->ProcessWindowEvent(click));
}
