// The editor's dialogs as real windows: how they end, what they return and
// the host-window bracket around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "EditorTestSupport.h"
#include "support/WxTestSupport.h"
#include "editor/HtmlDlg.h"
#include "editor/ItemSelectionDlg.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/PresetDlg.h"
#include "editor/ResolutionDlg.h"
#include "engine/LayerInfo.h"
#include "engine/PictureFile.h"
#include "support/BlankPng.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

// Presses a button as a click would.
void press(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

class TempFolder
{
public:
    TempFolder()
    {
        m_path = fs::temp_directory_path() / ("inkwave-editor-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(s_count++));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    void touch(const std::string& name) const { std::ofstream(m_path / name) << "x"; }
    void picture(const std::string& name, int w = 32, int h = 24) const
    {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 200, 100, 50);
        image.SaveFile(wxString::FromUTF8((m_path / name).u8string().c_str()), wxBITMAP_TYPE_PNG);
    }

private:
    fs::path m_path;
    static int s_count;
};
int TempFolder::s_count = 0;

}  // namespace

TEST(ModalDialog, ButtonIdEndsTheDialogInsideTheHostBracket)
{
    for (int id : {int(wxID_OK), int(wxID_YES), int(wxID_CLOSE)}) {
        HtmlDlg dlg(nullptr, "Title", "<p>text</p>", false, wxDefaultPosition, wxSize(300, 200),
                    wxDEFAULT_DIALOG_STYLE, "&OK", id);
        int depthInside = -1;
        editor_test::whenModal([&] {
            depthInside = HostWindowsBracket::depth();
            press(dlg.FindWindow(id));
        });
        EXPECT_EQ(dlg.ShowModal(), id);
        EXPECT_EQ(depthInside, 1);
        EXPECT_EQ(HostWindowsBracket::depth(), 0);
    }
}

TEST(ModalDialog, BracketClosesWhenATestAnswersTheDialog)
{
    ResolutionDlg dlg(nullptr, ParameterMap(), [](int& w, int& h) { w = 100, h = 100; return true; });
    wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), editor_test::Answer<ResolutionDlg>(wxID_CANCEL));
    EXPECT_EQ(HostWindowsBracket::depth(), 0);
}

TEST(HtmlDlg, OnlyWebLinksLeaveTheDialog)
{
    const struct { const char* href; bool web; } cases[] = {
        {"http://inkwave.example.com/help.php?pn=x", true}, {"https://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},  {"  http://example.com", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
        {"mailto:a@b.c", false},         {"/usr/bin/xterm", false},
        {"", false},                     {"httpx://example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmlDlg::isWebLink(c.href), c.web) << c.href;
}

TEST(HtmlDlg, DismissBoxStartsClearAndFollowsTheCaller)
{
    HtmlDlg with(nullptr, "T", "<p>x</p>", true, wxDefaultPosition, wxSize(450, 300),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "&OK", wxID_OK);
    EXPECT_FALSE(with.dismiss());
    with.setDismiss(true);
    EXPECT_TRUE(with.dismiss());
    // The dialog keeps the size it was given.
    EXPECT_EQ(with.GetSize(), wxSize(450, 300));

    HtmlDlg without(nullptr, "T", "<p>x</p>", false, wxDefaultPosition, wxSize(300, 200), wxDEFAULT_DIALOG_STYLE,
                    "&OK", wxID_OK);
    without.setDismiss(true);
    EXPECT_FALSE(without.dismiss());
}

TEST(ResolutionDlg, SizesFollowTheViewAspect)
{
    int out = 0;
    ASSERT_TRUE(heightForWidth(1920, 1600, 900, out));
    EXPECT_EQ(out, 1080);
    ASSERT_TRUE(widthForHeight(500, 1600, 900, out));
    EXPECT_EQ(out, 888);
    ASSERT_TRUE(heightForWidth(1000, 1600, 900, out));
    EXPECT_EQ(out, 562);
    // A view without area gives nothing to divide by.
    out = 7;
    EXPECT_FALSE(heightForWidth(100, 0, 900, out));
    EXPECT_FALSE(heightForWidth(100, 1600, 0, out));
    EXPECT_FALSE(widthForHeight(100, 1600, 0, out));
    EXPECT_EQ(out, 7);
}

TEST(ResolutionDlg, FieldsFollowEachOtherAndTheView)
{
    int vw = 1600, vh = 900;
    auto view = [&](int& w, int& h) { w = vw, h = vh; return true; };

    ParameterMap stored;
    stored["resolution_x"] = 1000;
    stored["resolution_y"] = 1000;
    stored["resolution_use_viewport"] = false;
    stored["other"] = std::string("kept");
    ResolutionDlg dlg(nullptr, stored, view);
    EXPECT_EQ(dlg.m_widthText->GetValue(), "1000");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "562");
    EXPECT_FALSE(dlg.m_useViewportCheckBox->GetValue());

    dlg.m_widthText->SetValue("1920");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "1080");
    dlg.m_heightText->SetValue("500");
    EXPECT_EQ(dlg.m_widthText->GetValue(), "888");

    // Text that is not a number: no recomputation, leading digits returned.
    dlg.m_widthText->SetValue("12ab");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "500");
    ParameterMap p = dlg.getParameters();
    EXPECT_EQ(std::any_cast<int>(p["resolution_x"]), 12);
    EXPECT_EQ(std::any_cast<int>(p["resolution_y"]), 500);
    EXPECT_EQ(std::any_cast<std::string>(p["other"]), "kept");
    dlg.m_widthText->SetValue("");
    EXPECT_EQ(std::any_cast<int>(dlg.getParameters()["resolution_x"]), 0);
    dlg.m_widthText->SetValue("99999999999999");
    EXPECT_EQ(std::any_cast<int>(dlg.getParameters()["resolution_x"]), INT_MAX);

    // A view of no size: typing changes nothing and nothing divides by 0.
    vh = 0;
    dlg.m_widthText->SetValue("640");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "500");

    // Checking "Use viewport" then unchecking it shows the view's size.
    vw = 800, vh = 600;
    dlg.m_useViewportCheckBox->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, dlg.m_useViewportCheckBox->GetId());
    click.SetEventObject(dlg.m_useViewportCheckBox);
    dlg.m_useViewportCheckBox->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(dlg.m_widthText->GetValue(), "800");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "600");
    p = dlg.getParameters();
    EXPECT_FALSE(std::any_cast<bool>(p["resolution_use_viewport"]));
    EXPECT_TRUE(std::any_cast<bool>(p["resolution_constrain_proportions"]));
}

TEST(ResolutionDlg, MissingSizesTakeTheView)
{
    ResolutionDlg dlg(nullptr, ParameterMap(), [](int& w, int& h) { w = 640, h = 480; return true; });
    EXPECT_EQ(dlg.m_widthText->GetValue(), "640");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "480");
    EXPECT_TRUE(dlg.m_useViewportCheckBox->GetValue());
    dlg.Show();
    inkwave_test::screenshot(&dlg, "resolution_dialog");
}

class LayerSelectionDlgTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LayerInfo::init(); }
};

TEST_F(LayerSelectionDlgTest, FamiliesListTheirTypesInCodeOrder)
{
    LayerSelectionDlg dlg(nullptr);
    EXPECT_EQ(dlg.m_familyChoice->GetSelection(), 0);
    int firstFilter = 0;
    for (int t = 1; t <= 21 && !firstFilter; ++t)
        if (LayerInfo::get(t).m_iCategory == 1) firstFilter = t;
    EXPECT_EQ(dlg.getLayerType(), firstFilter);
    EXPECT_EQ(dlg.m_description->GetLabel(), wxString::FromUTF8(LayerInfo::get(firstFilter).m_description.c_str()));

    dlg.m_familyChoice->SetSelection(2);
    wxCommandEvent pick(wxEVT_CHOICE, dlg.m_familyChoice->GetId());
    pick.SetInt(2);
    dlg.m_familyChoice->GetEventHandler()->ProcessEvent(pick);
    std::vector<int> listed;
    for (unsigned i = 0; i < dlg.m_typeChoice->GetCount(); ++i) {
        dlg.m_typeChoice->SetSelection(static_cast<int>(i));
        listed.push_back(dlg.getLayerType());
    }
    std::vector<int> masks;
    for (int t = 1; t <= 21; ++t)
        if (LayerInfo::get(t).m_iCategory == 3) masks.push_back(t);
    EXPECT_EQ(listed, masks);
    EXPECT_FALSE(masks.empty());
}

TEST_F(LayerSelectionDlgTest, DescriptionHeightAndAnEmptyFamily)
{
    EXPECT_EQ(descriptionHeight(14, 3), 57);

    // A family without types answers no type.
    const auto saved = LayerInfo::m_layersInfo;
    for (auto& entry : LayerInfo::m_layersInfo)
        if (entry.second.m_iCategory == 3) entry.second.m_iCategory = 1;
    {
        LayerSelectionDlg dlg(nullptr);
        dlg.m_familyChoice->SetSelection(2);
        dlg.updateTypeChoice();
        EXPECT_EQ(dlg.m_typeChoice->GetCount(), 0u);
        EXPECT_EQ(dlg.getLayerType(), 0);
    }
    LayerInfo::m_layersInfo = saved;
}

TEST(ItemSelectionDlg, FirstClickEndsWithItsIndex)
{
    {
        ItemSelectionDlg dlg(nullptr);
        wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), editor_test::Answer<ItemSelectionDlg>(wxID_CANCEL));
        EXPECT_EQ(dlg.m_selection, -1);
    }
    ItemSelectionDlg dlg(nullptr);
    for (int i = 0; i < 4; ++i) dlg.m_listCtrl->InsertItem(i, wxString::Format("item %d", i));
    editor_test::whenModal([&] {
        wxListEvent click(wxEVT_LIST_ITEM_SELECTED, dlg.m_listCtrl->GetId());
        click.SetEventObject(dlg.m_listCtrl);
        click.m_itemIndex = 2;
        dlg.m_listCtrl->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.m_selection, 2);
}

TEST(PresetDlg, ListsPresetsWithTheirPictureOnly)
{
    TempFolder folder;
    folder.touch("A.ikw");
    folder.picture("A.png");
    folder.touch("B.ikw");
    folder.touch("C.IKW");
    folder.picture("C.png");
    fs::create_directory(folder.path() / "D.ikw");
    folder.picture("D.png");
    // Listed by name whatever order the folder gives, a large picture shown
    // as a thumbnail, a small one as it is.
    for (const char* name : {"Pencil 2", "apple", "Pencil 1"}) {
        folder.touch(std::string(name) + ".ikw");
        folder.picture(std::string(name) + ".png", 320, 240);
    }
    const auto presets = listPresets(folder.path());
    std::vector<std::string> names;
    for (const fs::path& p : presets) names.push_back(p.filename().u8string());
    EXPECT_EQ(names, (std::vector<std::string>{"A.ikw", "apple.ikw", "Pencil 1.ikw", "Pencil 2.ikw"}));
    EXPECT_TRUE(listPresets(folder.path() / "missing").empty());

    if (!inkwave_test::haveDisplay()) return;
    PresetDlg dlg(nullptr, folder.path());
    auto pictureSize = [&](int tile) {
        wxWindow* name = dlg.tileName(tile);
        auto* picture = name ? dynamic_cast<wxStaticBitmap*>(name->GetParent()->GetChildren()[0]) : nullptr;
        return picture ? picture->GetBitmap().GetSize() : wxSize();
    };
    EXPECT_EQ(pictureSize(0), wxSize(32, 24));
    EXPECT_EQ(pictureSize(3), wxSize(128, 96));
}

// A shared preset pack with a picture that declares 16000 x 16000: its tile
// shows an empty frame at once instead of decoding 768 MB on every opening;
// the other thumbnails are made once while their files stay unchanged.
TEST(PresetDlg, APictureAboveTheBoundGetsAnEmptyTileAndThumbnailsAreMadeOnce)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    folder.touch("A.ikw");
    folder.picture("A.png", 320, 240);
    folder.touch("B.ikw");
    ASSERT_TRUE(inkwave_test::writeBlankPng((folder.path() / "B.png").string(), 16000, 16000));
    clearPictureThumbnails();
    auto tilePicture = [](PresetDlg& dlg, int tile) {
        wxWindow* name = dlg.tileName(tile);
        auto* picture = name ? dynamic_cast<wxStaticBitmap*>(name->GetParent()->GetChildren()[0]) : nullptr;
        return picture && picture->GetBitmap().IsOk() ? picture->GetBitmap().ConvertToImage() : wxImage();
    };
    {
        PresetDlg dlg(nullptr, folder.path());
        const wxImage a = tilePicture(dlg, 0), b = tilePicture(dlg, 1);
        ASSERT_TRUE(a.IsOk());
        EXPECT_EQ(a.GetSize(), wxSize(128, 96));
        EXPECT_EQ(a.GetRed(64, 48), 200);
        ASSERT_TRUE(b.IsOk());
        EXPECT_EQ(b.GetSize(), wxSize(128, 96)) << "a placeholder of a thumbnail's size";
        EXPECT_NE(b.GetRed(64, 48), 0) << "not the decoded (black) picture";
        // As the editor opens it: its width, the height the dialog fitted.
        dlg.SetSize(0, 0, 451, dlg.GetSize().GetHeight());
        dlg.Show();
        inkwave_test::screenshot(&dlg, "preset_dialog_refused_picture");
        dlg.Hide();
    }
    // The second opening makes no thumbnail again: A's bytes, changed behind
    // an unchanged size and time, are not read.
    const fs::path a = folder.path() / "A.png";
    const auto modified = fs::last_write_time(a);
    const auto bytes = fs::file_size(a);
    std::ofstream(a, std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
    fs::last_write_time(a, modified);
    PresetDlg dlg(nullptr, folder.path());
    const wxImage again = tilePicture(dlg, 0);
    ASSERT_TRUE(again.IsOk());
    EXPECT_EQ(again.GetRed(64, 48), 200);
}

TEST(PresetDlg, ClickOnATileChoosesItsPresetAlsoAfterBrowsing)
{
    TempFolder first, second;
    first.touch("One.ikw");
    first.picture("One.png");
    second.touch("Two.ikw");
    second.picture("Two.png");

    {
        PresetDlg dlg(nullptr, first.path());
        wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), editor_test::Answer<PresetDlg>(wxID_CANCEL));
        EXPECT_TRUE(dlg.getPreset().empty());
        EXPECT_EQ(dlg.getPresetPath(), first.path());
    }

    PresetDlg dlg(nullptr, first.path());
    dlg.showFolder(second.path());
    EXPECT_EQ(dlg.getPresetPath(), second.path());
    // The new folder's tile carries the next index; its name label is clicked.
    wxWindow* name = dlg.tileName(1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(static_cast<wxStaticText*>(name)->GetLabel(), "Two");
    EXPECT_EQ(dlg.tileName(0), nullptr);
    editor_test::whenModal([&] {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(name);
        name->GetEventHandler()->ProcessEvent(down);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.getPreset(), second.path() / "Two.ikw");
}

// The keys of a GNOME dialog, pressed before anything was clicked or
// focused: Escape cancels (a page with only OK is dismissed with it), Enter
// presses the default button.
TEST_F(LayerSelectionDlgTest, EscapeCancelsAndEnterPressesTheDefaultButton)
{
    const int kStillOpen = 4242;
    const TempFolder presets;
    presets.picture("Soft.png");
    presets.touch("Soft.ikw");
    const auto view = [](int& w, int& h) { w = 640, h = 480; return true; };
    const struct {
        const char* what;
        std::function<wxDialog*()> make;
        const char* keys;
        int result;
    } cases[] = {
        {"resolution", [&] { return new ResolutionDlg(nullptr, ParameterMap(), view); }, "Escape", wxID_CANCEL},
        {"resolution", [&] { return new ResolutionDlg(nullptr, ParameterMap(), view); }, "Return", wxID_OK},
        {"effect chooser", [] { return new LayerSelectionDlg(nullptr); }, "Escape", wxID_CANCEL},
        {"effect chooser", [] { return new LayerSelectionDlg(nullptr); }, "Return", wxID_OK},
        {"preset browser", [&] { return new PresetDlg(nullptr, presets.path()); }, "Escape", wxID_CANCEL},
        {"item chooser", [] { return new ItemSelectionDlg(nullptr); }, "Escape", wxID_CANCEL},
        {"welcome page", [] { return new HtmlDlg(nullptr, "Welcome", "<p>text</p>", true, wxDefaultPosition,
                                                  wxSize(300, 200), wxDEFAULT_DIALOG_STYLE, "&OK", wxID_OK); },
         "Escape", wxID_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.keys);
        wxDialog* dlg = c.make();
        dlg->SetPosition(wxPoint(0, 0));
        editor_test::whenModal([&] {
            inkwave_test::focusTopLevel(dlg);
            inkwave_test::pressKeys(c.keys);
            inkwave_test::pumpFor(200);
            if (dlg->IsModal()) dlg->EndModal(kStillOpen);
        });
        EXPECT_EQ(dlg->ShowModal(), c.result);
        dlg->Destroy();
        inkwave_test::pumpEvents();
    }
}

TEST_F(LayerSelectionDlgTest, DialogsAsTheUserSeesThem)
{
    {
        LayerSelectionDlg dlg(nullptr);
        dlg.Show();
        inkwave_test::screenshot(&dlg, "effect_chooser");
    }
    {
        PresetDlg dlg(nullptr, fs::path(INKWAVE_SOURCE_DIR) / "resources" / "presets");
        // As the editor opens it: its width, the height the dialog fitted.
        dlg.SetSize(451, dlg.GetSize().GetHeight());
        dlg.Show();
        inkwave_test::screenshot(&dlg, "preset_browser");
    }
    {
        HtmlDlg dlg(nullptr, "Welcome",
                    "<html><body><h1>Welcome to Inkwave!</h1><p>Read the <a href='https://example.com'>online "
                    "manual</a>.</p></body></html>",
                    true, wxDefaultPosition, wxSize(450, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "&OK",
                    wxID_OK);
        dlg.Show();
        inkwave_test::screenshot(&dlg, "html_dialog");
    }
}
