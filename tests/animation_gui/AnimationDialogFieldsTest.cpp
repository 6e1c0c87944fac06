// The animation dialog's output-file Browse and its frame-rate box, driven
// with real X input: the file dialog is given its folder and its name apart
// (a whole path as the name is a toolkit assertion, which fails the test
// through the test program's assert handler), and the frame-rate box, which
// takes no typing, shows no text caret when it has the focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "animation/AnimationDialog.h"
#include "host/host_test_support.h"
#include "support/WxTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

class FieldsDialog : public AnimationDialog {
public:
    explicit FieldsDialog(const ParameterMap& params) : AnimationDialog(nullptr, params)
    {
        setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate", "animation_bitrate",
                     "animation_start_scene", "animation_end_scene", "animation_file_name");
    }
    wxBitmapButton* browse() { return m_browseButton; }
    wxComboBox* frameRate() { return m_frameRateCombo; }
    wxTextCtrl* file() { return m_fileText; }
};

class AnimationDialogFields : public testing::Test {
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "no display";
        host_test::open_sample_model();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }

    // Clicks a point of the window (real X input); from elsewhere, as xdotool
    // waits for a move that goes nowhere.
    static bool click(wxWindow* window, wxPoint point = wxDefaultPosition)
    {
        inkwave_test::movePointer(wxPoint(1000, 900));
        return inkwave_test::clickAt(window, point);
    }

    // The dialog, shown (not modal) at the screen's top left with the focus.
    void show(FieldsDialog& dlg)
    {
        dlg.updateControls();
        dlg.SetPosition(wxPoint(0, 0));
        dlg.Show();
        ASSERT_TRUE(inkwave_test::waitMapped(&dlg));
        inkwave_test::focusTopLevel(&dlg);
        inkwave_test::pumpEvents();
    }
};

// What the file dialog was given, and the answer it then gives.
struct SeenFileDialog {
    bool seen = false;
    wxString directory, filename, message;
};

TEST_F(AnimationDialogFields, BrowseGivesTheFileDialogItsFolderAndItsNameApart)
{
    const struct {
        const char* stored;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/user/videos/walk.mov", "/home/user/videos", "walk.mov"},
        {"/home/user/videos/a name with spaces.avi", "/home/user/videos", "a name with spaces.avi"},
        {"/clip.mov", "/", "clip.mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ParameterMap params;
        params["animation_file_name"] = std::string(c.stored);
        FieldsDialog dlg(params);
        show(dlg);
        SeenFileDialog seen;
        // A real click on the Browse button; the file dialog is answered with
        // Cancel, so the stored name stays.
        wxTEST_DIALOG(
            {
                ASSERT_TRUE(click(dlg.browse()));
                EXPECT_TRUE(inkwave_test::pumpUntil([&] { return seen.seen; })) << "no file dialog";
            },
            editor_test::Answer<wxFileDialog>(wxID_CANCEL, [&](wxFileDialog* d) {
                seen.seen = true;
                seen.directory = d->GetDirectory();
                seen.filename = d->GetFilename();
                seen.message = d->GetMessage();
            }));
        EXPECT_EQ(seen.message.ToStdString(), "Select a file");
        EXPECT_EQ(seen.directory.ToStdString(), c.folder);
        EXPECT_EQ(seen.filename.ToStdString(), c.name) << "the name alone, without its folder";
        EXPECT_EQ(dlg.file()->GetValue().ToStdString(), c.stored);
        dlg.Hide();
    }
}

// The x of a column inside `r` with a vertical run of dark pixels at least
// `minRun` tall (a text caret), or -1.
int darkColumn(const wxImage& image, const wxRect& r, int minRun)
{
    for (int x = std::max(0, r.x); x <= std::min(image.GetWidth() - 1, r.GetRight()); ++x) {
        int run = 0, best = 0;
        for (int y = std::max(0, r.y); y <= std::min(image.GetHeight() - 1, r.GetBottom()); ++y) {
            const bool dark = image.GetRed(x, y) < 110 && image.GetGreen(x, y) < 110 && image.GetBlue(x, y) < 110;
            run = dark ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= minRun) return x;
    }
    return -1;
}

// The frame-rate box offers three rates and takes no typing: clicked into and
// focused, it shows no text caret (in a few pictures, in case it blinks), and
// typing changes nothing. The editable file field of the same dialog, the
// check's own control, shows its caret there.
TEST_F(AnimationDialogFields, FrameRateBoxShowsNoCaretAndTakesNoTyping)
{
    ParameterMap params;
    params["animation_frame_rate"] = 30;
    params["animation_file_name"] = std::string("/home/user/videos/walk.mov");
    FieldsDialog dlg(params);
    dlg.SetPosition(wxPoint(0, 0));
    // In the dialog's own modal loop, as the user meets it.
    editor_test::whenModal([&] {
        inkwave_test::pumpEvents();
        inkwave_test::focusTopLevel(&dlg);
        // A failed ASSERT leaves only this inner body: the dialog still closes.
        [&] {
            // The caret's column in the dialog's pictures, or -1 when none
            // of them shows one: until one does (a watchdog of a minute)
            // when one is expected, else in pictures over more than a blink.
            const auto caretIn = [&](wxWindow* field, int widthPart, const std::string& name, bool expected) {
                const wxRect r(field->GetScreenPosition() - dlg.GetScreenPosition(), field->GetSize());
                // Inside the field's border.
                const wxRect look(r.x + 3, r.y + 3, r.width / widthPart - 6, r.height - 6);
                const int minRun = field->GetCharHeight() * 2 / 3;
                wxImage last;
                return inkwave_test::caretInScreenshots(&dlg, name, expected, 8, [&](const wxImage& shot) {
                    return darkColumn(shot, look, minRun);
                }, last);
            };

            // The file field, emptied, shows its caret and nothing else.
            ASSERT_TRUE(click(dlg.file()));
            ASSERT_TRUE(inkwave_test::pumpUntil([&] { return wxWindow::FindFocus() == dlg.file(); }));
            dlg.file()->SetValue("");
            inkwave_test::pumpEvents();
            EXPECT_GE(caretIn(dlg.file(), 1, "animation_dialog_file_caret", true), 0)
                << "the check finds no caret at all";

            wxComboBox* rate = dlg.frameRate();
            ASSERT_TRUE(click(rate, wxPoint(24, rate->GetSize().y / 2)));
            ASSERT_TRUE(inkwave_test::pumpUntil([&] { return wxWindow::FindFocus() == rate; }));
            // The caret before the first digit, where the digits have no tall
            // stroke: in the left third of the box.
            rate->SetInsertionPoint(0);
            inkwave_test::pumpEvents();
            EXPECT_LT(caretIn(rate, 3, "animation_dialog_frame_rate_focused", false), 0)
                << "a caret in a box that takes no typing";

            // The key reached the box (its release came) and changed nothing.
            int released = 0;
            rate->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& event) {
                ++released;
                event.Skip();
            });
            inkwave_test::typeText("7");
            EXPECT_TRUE(inkwave_test::pumpUntil([&] { return released > 0; }));
            EXPECT_EQ(rate->GetValue(), "30");
        }();
        dlg.EndModal(wxID_CANCEL);
    });
    dlg.ShowModal();
}

}  // namespace
