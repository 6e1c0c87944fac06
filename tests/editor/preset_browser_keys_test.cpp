// The preset browser from the keyboard after its folder button, in English
// and in German, with real input: once a folder is chosen the tiles have the
// keys (the first tile current), Tab stops only where something shows, and
// Cancel reads in the user's language.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/modalhook.h>

#include "EditorTestSupport.h"
#include "editor/PresetDlg.h"
#include "support/ScratchFolder.h"
#include "support/WxTestSupport.h"

using namespace inkwave;
namespace fs = std::filesystem;
namespace it = inkwave_test;

namespace {

struct Language {
    const char* code;
    const char* cancel;  // the catalogue's
};

const Language kLanguages[] = {{"en", "Cancel"}, {"de", "Abbrechen"}};

// Whether GTK's focus is in `window`'s own widget: wx names the canvas also
// while the focus is on the scrolled frame GTK wraps around it.
bool gtkFocusIn(wxWindow* window)
{
    typedef int (*HasFocus)(void*);
    static const HasFocus has = reinterpret_cast<HasFocus>(dlsym(RTLD_DEFAULT, "gtk_widget_has_focus"));
    if (!has || !window) return false;
    return has(window->m_wxwindow ? window->m_wxwindow : window->m_widget) != 0;
}

// The folder dialog answered with `folder` before it shows: the toolkit's
// own file chooser is no part of what is tested here.
struct FolderAnswer : wxModalDialogHook
{
    explicit FolderAnswer(fs::path chosen) : folder(std::move(chosen)) { Register(); }
    ~FolderAnswer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        wxDirDialog* folders = dynamic_cast<wxDirDialog*>(dialog);
        if (!folders) return wxID_NONE;
        ++asked;
        folders->wxDirDialogBase::SetPath(wxString::FromUTF8(folder.u8string().c_str()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    fs::path folder;
    int asked = 0;
};

class PresetBrowserKeys : public test_support::ScratchFolderTest, public ::testing::WithParamInterface<Language>
{
protected:
    PresetBrowserKeys() : ScratchFolderTest("inkwave-preset-keys-") {}

    void SetUp() override
    {
        if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
        ScratchFolderTest::SetUp();
        m_texts.reset(new it::TextsInLanguage(GetParam().code));
        ASSERT_TRUE(m_texts->loaded());
        m_first = m_dir / "first";
        m_second = m_dir / "second presets";
        fill(m_first, "First", 3);
        fill(m_second, "Preset", 12);
    }
    void TearDown() override
    {
        m_texts.reset();
        ScratchFolderTest::TearDown();
    }

    // `count` presets "<name> <n>" with a small picture each.
    static void fill(const fs::path& folder, const std::string& name, int count)
    {
        fs::create_directories(folder);
        wxImage picture(32, 24);
        picture.SetRGB(wxRect(0, 0, 32, 24), 200, 100, 50);
        for (int i = 0; i < count; ++i) {
            const std::string stem = name + " " + std::to_string(10 + i);
            put(folder / (stem + ".ikw"), "x");
            picture.SaveFile(wxString::FromUTF8((folder / (stem + ".png")).u8string().c_str()), wxBITMAP_TYPE_PNG);
        }
    }

    // Inside the browser's modal loop: a real click on the folder button,
    // whose dialog `answer` answers. True once the browser shows the folder.
    static bool chooseFolder(PresetDlg& dlg, const FolderAnswer& answer)
    {
        if (!it::waitMapped(&dlg) || !it::focusTopLevel(&dlg)) return false;
        // A pointer already on the button is not moved, and xdotool waits
        // for a move that never comes.
        it::movePointer(dlg.GetScreenRect().GetBottomRight() + wxPoint(40, 40));
        return it::clickAt(dlg.m_browseButton) &&
               it::pumpUntil([&] { return answer.asked == 1 && dlg.getPresetPath() == answer.folder; }, 60000);
    }

    std::unique_ptr<it::TextsInLanguage> m_texts;
    fs::path m_first, m_second;
};

}  // namespace

// Cancel is labelled from the catalogue; the browser in each language.
TEST_P(PresetBrowserKeys, CancelReadsInTheUsersLanguage)
{
    PresetDlg dlg(nullptr, m_first);
    dlg.SetSize(0, 0, 451, dlg.GetSize().GetHeight());
    dlg.Show();
    ASSERT_TRUE(it::waitMapped(&dlg));
    EXPECT_EQ(it::shownButtonLabel(dlg.m_cancelButton), GetParam().cancel);
    EXPECT_EQ(it::shownButtonLabel(dlg.FindWindow(wxID_CANCEL)), GetParam().cancel);
    ASSERT_TRUE(it::pumpUntil([&] { return dlg.m_tileArea->picturesWaiting() == 0; }, 60000));
    it::pumpFor(200);  // the last pictures painted
    EXPECT_FALSE(it::screenshot(&dlg, std::string("preset_browser_") + GetParam().code).empty());
}

// After the folder button and its dialog, the keys go to the new folder's
// tiles at once, the first tile current: arrows, End and Enter choose.
TEST_P(PresetBrowserKeys, AfterAFolderIsChosenTheKeysChooseAPreset)
{
    const struct {
        const char* keys;
        int chosen;
    } cases[] = {{"Down Down Return", 2}, {"End Up Up Return", 9}};
    const std::vector<fs::path> presets = listPresets(m_second);
    ASSERT_EQ(presets.size(), 12u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PresetDlg dlg(nullptr, m_first);
        dlg.SetSize(0, 0, 451, dlg.GetSize().GetHeight());
        // Answers also a folder dialog opened by a key that missed the tiles.
        FolderAnswer answer(m_second);
        bool chosen = false, focused = false;
        int current = -2;
        editor_test::whenModal([&] {
            chosen = chooseFolder(dlg, answer);
            if (chosen) {
                focused = it::pumpUntil([&] { return gtkFocusIn(dlg.m_tileArea); }, 60000);
                current = dlg.m_tileArea->currentTile();
                it::screenshot(&dlg, std::string("preset_browser_folder_chosen_") + GetParam().code);
                it::pressKeys(c.keys);
            }
            // A watchdog: the dialog ends at once when the keys arrive.
            it::pumpUntil([&] { return !dlg.IsModal(); }, 60000);
            if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
        EXPECT_TRUE(chosen);
        EXPECT_TRUE(focused);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(dlg.getPreset(), presets[static_cast<size_t>(c.chosen)]);
        EXPECT_EQ(answer.asked, 1) << "the keys pressed the folder button";
    }
}

// Tab goes round the tiles, the folder button and Cancel, and stops nowhere
// else; back at the tiles End reaches the last one.
TEST_P(PresetBrowserKeys, TabStopsOnlyAtTheTilesAndTheButtons)
{
    PresetDlg dlg(nullptr, m_first);
    dlg.SetSize(0, 0, 451, dlg.GetSize().GetHeight());
    FolderAnswer answer(m_second);
    std::vector<std::string> stops;
    bool chosen = false;
    editor_test::whenModal([&] {
        chosen = chooseFolder(dlg, answer);
        const struct {
            wxWindow* window;
            const char* name;
        } expected[] = {{dlg.m_browseButton, "folder button"}, {dlg.m_cancelButton, "Cancel"},
                        {dlg.m_tileArea, "tiles"}};
        if (chosen && it::pumpUntil([&] { return gtkFocusIn(dlg.m_tileArea); }, 60000))
            for (const auto& e : expected) {
                it::pressKeys("Tab");
                stops.push_back(it::pumpUntil([&] { return gtkFocusIn(e.window); }, 60000) ? e.name : "elsewhere");
            }
        it::pressKeys("End Return");
        it::pumpUntil([&] { return !dlg.IsModal(); }, 60000);
        if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(stops, (std::vector<std::string>{"folder button", "Cancel", "tiles"}));
    EXPECT_EQ(dlg.getPreset(), listPresets(m_second).back());
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetBrowserKeys, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.code);
                         });
