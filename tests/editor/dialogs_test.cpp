// The editor's dialogs as real windows: how they end, what they return and
// the host-window bracket around them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
#include "engine/PictureReader.h"
#include "support/BlankPng.h"

using namespace inkwave;
namespace fs = std::filesystem;

namespace {

// Presses a button as a click would.
void press(wxWindow* button)
{
    // ProcessEvent runs the handlers synchronously, so whatever the button does, such as ending a
    // modal loop, is done when press returns.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A folder of its own per instance, named by process id and a counter so that parallel runs and
// several instances in one test never share one. It is removed with its contents when destroyed.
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
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // The content is irrelevant; only the name and the file's type matter to the preset listing.
    void touch(const std::string& name) const { std::ofstream(m_path / name) << "x"; }
    void picture(const std::string& name, int w = 32, int h = 24) const
    {
        wxImage image(w, h);
        // Every pixel is (200, 100, 50); the red 200 is what later checks find at a thumbnail's
        // centre.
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
    // The dialog's button carries the id it is given, and pressing it from inside the modal loop
    // must make ShowModal return that id.
    for (int id : {int(wxID_OK), int(wxID_YES), int(wxID_CLOSE)}) {
        HtmlDlg dlg(nullptr, "Title", "<p>text</p>", false, wxDefaultPosition, wxSize(300, 200),
                    wxDEFAULT_DIALOG_STYLE, "&OK", id);
        int depthInside = -1;
        // Registered before ShowModal so that the depth is read and the button pressed while the
        // dialog is modal, where the bracket is open.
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
    // wxTEST_DIALOG answers without running a real loop, and the bracket must still be closed
    // afterwards.
    wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL), editor_test::Answer<ResolutionDlg>(wxID_CANCEL));
    EXPECT_EQ(HostWindowsBracket::depth(), 0);
}

TEST(HtmlDlg, OnlyWebLinksLeaveTheDialog)
{
    // Only http and https count, in any case and after leading spaces. Other schemes, plain paths,
    // the empty string and near-miss schemes such as "httpx" do not.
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
    // The dismiss box starts clear. In a dialog made without the box (the fourth argument false),
    // setDismiss(true) leaves dismiss() false.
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
    // Height follows the 1600:900 aspect: 1920 × 900 / 1600 = 1080. 500 × 1600 / 900 = 888.9 gives
    // 888 and 1000 × 900 / 1600 = 562.5 gives 562, so both round down.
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
    // The stored height of 1000 is not shown. With proportions kept, the height is recomputed from
    // the width and the view, giving 1000 × 900 / 1600 = 562.
    EXPECT_EQ(dlg.m_widthText->GetValue(), "1000");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "562");
    EXPECT_FALSE(dlg.m_useViewportCheckBox->GetValue());

    // SetValue, unlike ChangeValue, sends the text event, so each field's handler recomputes the
    // other one.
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
    // Empty text gives 0, and a number too large for int saturates at INT_MAX.
    dlg.m_widthText->SetValue("");
    EXPECT_EQ(std::any_cast<int>(dlg.getParameters()["resolution_x"]), 0);
    dlg.m_widthText->SetValue("99999999999999");
    EXPECT_EQ(std::any_cast<int>(dlg.getParameters()["resolution_x"]), INT_MAX);

    // A view of no size: typing changes nothing and nothing divides by 0.
    vh = 0;
    // With a view height of 0 the aspect helpers fail, so the height keeps 500.
    dlg.m_widthText->SetValue("640");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "500");

    // Checking "Use viewport" then unchecking it shows the view's size.
    vw = 800, vh = 600;
    // The box is left unchecked, and the click event is sent by hand because SetValue sends none;
    // the handler then reads the view, now 800 × 600.
    dlg.m_useViewportCheckBox->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, dlg.m_useViewportCheckBox->GetId());
    click.SetEventObject(dlg.m_useViewportCheckBox);
    dlg.m_useViewportCheckBox->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(dlg.m_widthText->GetValue(), "800");
    EXPECT_EQ(dlg.m_heightText->GetValue(), "600");
    p = dlg.getParameters();
    EXPECT_FALSE(std::any_cast<bool>(p["resolution_use_viewport"]));
    // Proportions stay constrained after the click.
    EXPECT_TRUE(std::any_cast<bool>(p["resolution_constrain_proportions"]));
}

TEST(ResolutionDlg, MissingSizesTakeTheView)
{
    // Without stored sizes, the fields take the view's 640 × 480 and "Use viewport" starts
    // checked.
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
    // The type table the chooser lists is filled once for the suite.
    static void SetUpTestSuite() { LayerInfo::init(); }
};

TEST_F(LayerSelectionDlgTest, FamiliesListTheirTypesInCodeOrder)
{
    LayerSelectionDlg dlg(nullptr);
    EXPECT_EQ(dlg.m_familyChoice->GetSelection(), 0);
    int firstFilter = 0;
    // The first type of category 1 within codes 1..21 is the chooser's initial type, with family 0
    // selected.
    for (int t = 1; t <= 21 && !firstFilter; ++t)
        if (LayerInfo::get(t).m_iCategory == 1) firstFilter = t;
    EXPECT_EQ(dlg.getLayerType(), firstFilter);
    EXPECT_EQ(dlg.m_description->GetLabel(), wxString::FromUTF8(LayerInfo::get(firstFilter).m_description.c_str()));

    dlg.m_familyChoice->SetSelection(2);
    // SetSelection sends no event, so the choice event is sent by hand to make the dialog refill
    // its type list.
    wxCommandEvent pick(wxEVT_CHOICE, dlg.m_familyChoice->GetId());
    pick.SetInt(2);
    dlg.m_familyChoice->GetEventHandler()->ProcessEvent(pick);
    std::vector<int> listed;
    // Each entry is selected in turn and read back through getLayerType, to collect the listed
    // types in list order. They must be the category-3 types in ascending code order.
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
        // Called directly, since SetSelection sends no choice event.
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
        // Cancelling leaves the selection at -1.
        EXPECT_EQ(dlg.m_selection, -1);
    }
    ItemSelectionDlg dlg(nullptr);
    for (int i = 0; i < 4; ++i) dlg.m_listCtrl->InsertItem(i, wxString::Format("item %d", i));
    editor_test::whenModal([&] {
        // The selection event for item 2 ends the dialog with OK and records index 2.
        wxListEvent click(wxEVT_LIST_ITEM_SELECTED, dlg.m_listCtrl->GetId());
        click.SetEventObject(dlg.m_listCtrl);
        click.m_itemIndex = 2;
        dlg.m_listCtrl->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.m_selection, 2);
}

namespace {

// Shows the browser at the screen's top left, as the editor sizes it (its
// width, the height it fitted), and waits for every tile's picture; the
// wait is a watchdog, not a measure.
bool showWithPictures(PresetDlg& dlg, int width = 451)
{
    // Only the width is set, so the height the dialog fitted on construction stays.
    dlg.SetSize(0, 0, width, dlg.GetSize().GetHeight());
    dlg.Show();
    return inkwave_test::pumpUntil([&] { return dlg.m_tileArea->picturesWaiting() == 0; }, 60000);
}

wxImage tileImage(const PresetDlg& dlg, size_t tile)
{
    // A tile without a picture yields an empty image, which the callers compare by size or IsOk.
    const wxBitmap& b = dlg.m_tileArea->tilePicture(tile);
    return b.IsOk() ? b.ConvertToImage() : wxImage();
}

// Every window under `window`, itself included.
size_t windowCount(wxWindow* window)
{
    size_t n = 1;
    for (wxWindow* child : window->GetChildren()) n += windowCount(child);
    return n;
}

// `count` presets named "Preset <n>" with one small picture each.
void fillPresets(const TempFolder& folder, int count)
{
    // A single picture is encoded and then copied for each preset. Numbering from 1000 gives every
    // name four digits, so name order equals numeric order, and "Preset 1120" parses back to index
    // 120.
    folder.picture("first.png", 32, 24);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Preset " + std::to_string(1000 + i);
        folder.touch(name + ".ikw");
        fs::copy_file(folder.path() / "first.png", folder.path() / (name + ".png"));
    }
    // Only the preset and picture pairs remain in the folder.
    fs::remove(folder.path() / "first.png");
}

}  // namespace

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
    // B (no picture), C.IKW (upper-case extension) and D.ikw (a folder) are left out. "apple"
    // sorting between "A" and "Pencil 1" shows the order ignores case.
    EXPECT_EQ(names, (std::vector<std::string>{"A.ikw", "apple.ikw", "Pencil 1.ikw", "Pencil 2.ikw"}));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(listPresets(folder.path() / "missing").empty());

    // The listing checks run anywhere; the window checks only with a display.
    if (!inkwave_test::haveDisplay()) return;
    PresetDlg dlg(nullptr, folder.path());
    ASSERT_TRUE(showWithPictures(dlg));
    ASSERT_EQ(dlg.m_tileArea->tileCount(), 4u);
    EXPECT_EQ(dlg.m_tileArea->tileLabel(1), "apple");
    EXPECT_EQ(tileImage(dlg, 0).GetSize(), wxSize(32, 24));
    // 320 × 240 shrinks to 128 × 96, keeping its 4:3 shape, while 32 × 24 stays as it is.
    EXPECT_EQ(tileImage(dlg, 3).GetSize(), wxSize(128, 96));
    inkwave_test::screenshot(&dlg, "preset_browser_small_and_large_pictures");
}

// Where a point falls among the tiles: on a tile, in the gap between two,
// past the last; and which tiles a band of rows shows.
TEST(PresetTileGrid, HitsAndShownTiles)
{
    // At width 300 each of the 3 tiles takes a row of its own, so the grid's height is 3 pitches.
    PresetTileGrid grid;
    grid.width = 300;
    grid.count = 3;
    const int pitch = PresetTileGrid::kPitch;
    const struct { wxPoint point; int tile; } hits[] = {
        {{10, 1}, 0}, {{298, 98}, 0}, {{10, 0}, -1}, {{10, 99}, -1}, {{299, 50}, -1}, {{0, 50}, -1},
        {{10, pitch + 1}, 1}, {{150, 2 * pitch + 50}, 2}, {{150, 3 * pitch + 50}, -1}, {{-5, 50}, -1},
    };
    // A tile covers x 1..298 and y 1..98 within its row: row 0, y 99, x 0 and x 299 all miss, as
    // does any point past the third row.
    for (const auto& h : hits)
        EXPECT_EQ(grid.hit(h.point), h.tile) << h.point.x << "," << h.point.y;
    using Range = std::pair<size_t, size_t>;
    // shown(top, height) answers a half-open range [first, end); a band of height 0 shows nothing.
    EXPECT_EQ(grid.shown(0, 150), Range(0, 2));
    EXPECT_EQ(grid.shown(pitch, pitch), Range(1, 2));
    EXPECT_EQ(grid.shown(250, 1000), Range(2, 3));
    EXPECT_EQ(grid.shown(0, 0), Range(0, 0));
    EXPECT_EQ(grid.height(), 3 * pitch);
}

// Entries named like presets that are no files: reading a pipe would block,
// a device or socket has no preset in it. A link to a preset is one.
TEST(PresetDlg, OnlyRegularFilesAndLinksToThemGetTiles)
{
    TempFolder folder;
    const fs::path dir = folder.path();
    const auto withPicture = [&](const std::string& name) { folder.picture(name + ".png"); };
    folder.touch("Plain.ikw");
    withPicture("Plain");
    fs::create_symlink(dir / "Plain.ikw", dir / "Linked.ikw");
    withPicture("Linked");
    // A pipe named like a preset.
    ASSERT_EQ(::mkfifo((dir / "Pipe.ikw").c_str(), 0600), 0);
    withPicture("Pipe");
    {
        // bind creates the socket's file in the folder, and the file stays after the descriptor is
        // closed; the path must fit in sun_path.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir / "Socket.ikw").string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(s);
    }
    withPicture("Socket");
    fs::create_symlink("/dev/null", dir / "Device.ikw");
    withPicture("Device");
    fs::create_symlink(dir / "gone.ikw", dir / "Dangling.ikw");
    withPicture("Dangling");
    fs::create_directory(dir / "Folder.ikw");
    withPicture("Folder");

    std::vector<std::string> names;
    for (const fs::path& p : listPresets(dir)) names.push_back(p.filename().u8string());
    // Only the regular file and the link to it remain, in name order. The pipe, the socket, the
    // link to a device, the dangling link and the folder are all left out, although each has a
    // picture.
    EXPECT_EQ(names, (std::vector<std::string>{"Linked.ikw", "Plain.ikw"}));
}

// Opening reads the folder and nothing else: no picture is made before the
// tiles are on screen, and a folder of hundreds makes no more windows than
// one of a few.
TEST(PresetDlg, OpeningMakesNoPictureAndNoWindowPerTile)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder few, many;
    fillPresets(few, 3);
    fillPresets(many, 300);
    // The shared thumbnail cache is emptied, so a count of 0 shows that constructing either dialog
    // made no thumbnail.
    clearPictureThumbnails();
    PresetDlg small(nullptr, few.path()), large(nullptr, many.path());
    EXPECT_EQ(large.m_tileArea->tileCount(), 300u);
    EXPECT_EQ(pictureThumbnailCount(), 0u);
    for (PresetDlg* dlg : {&small, &large}) {
        ASSERT_NE(dlg->m_tileArea->loader(), nullptr);
        // Neither loader has started or been asked for a picture before showing.
        EXPECT_FALSE(dlg->m_tileArea->loader()->started());
        EXPECT_EQ(dlg->m_tileArea->loader()->asked(), 0u);
    }
    // Equal window counts for 3 and 300 presets mean tiles are drawn, not separate windows.
    EXPECT_EQ(windowCount(&large), windowCount(&small));
    // Shown, the tiles get their pictures all the same.
    ASSERT_TRUE(showWithPictures(large));
    EXPECT_EQ(tileImage(large, 299).GetSize(), wxSize(32, 24));
}

// Pictures are made on worker threads, those of the tiles on screen first,
// wherever the list is scrolled to.
TEST(PresetDlg, PicturesComeFromWorkersShownTilesFirst)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    fillPresets(folder, 200);
    std::mutex mutex;
    std::vector<std::string> asked;
    std::set<std::thread::id> threads;
    // Runs on the workers: it records the preset's name and the calling thread under the mutex,
    // then makes the real thumbnail.
    const auto source = [&](const std::string& file, int w, int h, wxImage& picture) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(fs::u8path(file).stem().u8string());
            threads.insert(std::this_thread::get_id());
        }
        return pictureThumbnail(file, w, h, picture);
    };
    PresetDlg dlg(nullptr, folder.path(), source);
    dlg.SetSize(0, 0, 451, 1000);
    dlg.Layout();
    const int shownFirst = 120;
    // Scroll takes scroll units; the tile's pixel y divided by 5 is given as units of 5 pixels.
    dlg.m_tileArea->Scroll(0, dlg.m_tileArea->tileRect(shownFirst).y / 5);
    ASSERT_TRUE(showWithPictures(dlg));

    const size_t workers = dlg.m_tileArea->loader()->threadCount();
    EXPECT_GE(workers, 1u);
    EXPECT_LE(workers, 4u);
    std::lock_guard<std::mutex> lock(mutex);
    // Every preset was asked for exactly once, by at most threadCount distinct threads, none of
    // them the test's thread.
    EXPECT_EQ(asked.size(), 200u) << "each picture once";
    EXPECT_LE(threads.size(), workers);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u) << "none on the main thread";
    // A worker can record its call after one taken later: the first calls
    // recorded are among the first 2 x workers taken, all on screen.
    const int rows = dlg.m_tileArea->GetClientSize().y / PresetTileGrid::kPitch;
    ASSERT_GE(rows, static_cast<int>(2 * workers)) << "the screen holds the tiles checked";
    for (size_t i = 0; i < workers; ++i) {
        // "Preset 1120" gives 120. Each of the first recorded names must lie from one row above
        // the first shown tile to one past the last visible row.
        const int n = std::stoi(asked[i].substr(std::string("Preset ").size())) - 1000;
        EXPECT_GE(n, shownFirst - 1) << asked[i];
        EXPECT_LE(n, shownFirst + rows) << asked[i];
    }
    inkwave_test::screenshot(&dlg, "preset_browser_scrolled");
}

// Closing the browser while its workers make pictures: the pictures in
// progress finish, no other starts, and nothing is left behind.
TEST(PresetDlg, ClosingWhileWorkersRunWaitsOnlyForThePicturesInProgress)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    fillPresets(folder, 100);
    // Atomic because workers read it while the test thread sets it after construction.
    std::atomic<const PresetPictureLoader*> loader{nullptr};
    std::atomic<int> calls{0}, inside{0};
    // Each picture takes until the browser is closed.
    const auto source = [&](const std::string&, int, int, wxImage&) {
        ++calls;
        ++inside;
        while (!loader.load()->stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
        return false;
    };
    auto* dlg = new PresetDlg(nullptr, folder.path(), source);
    loader = dlg->m_tileArea->loader();
    const int workers = static_cast<int>(loader.load()->threadCount());
    dlg->SetPosition(wxPoint(0, 0));
    dlg->Show();
    // Every worker is now blocked inside a picture until stop is requested.
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return calls.load() == workers; }, 60000));

    // A hang here would be a worker waited for past its picture.
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    // Should delete never return, the watchdog ends the process after 60 s with a message, instead
    // of letting the test run hang.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!closed.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "closing the preset browser hangs\n");
            std::_Exit(1);
        }
    });
    // Deleting the dialog requests the stop. Each blocked source then returns and its worker can
    // be joined.
    delete dlg;
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    closed.notify_all();
    watchdog.join();
    // calls still equal to the worker count shows that no picture started after the close.
    EXPECT_EQ(inside.load(), 0) << "every worker joined";
    inkwave_test::pumpEvents();  // calls queued for the closed browser are dropped
    EXPECT_EQ(calls.load(), workers);
}

// A shared preset pack with a picture that declares 16000 x 16000: its tile
// shows an empty frame instead of decoding 768 MB on every opening; the
// other thumbnails are made once while their files stay unchanged.
TEST(PresetDlg, APictureAboveTheBoundGetsAnEmptyTileAndThumbnailsAreMadeOnce)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    folder.touch("A.ikw");
    folder.picture("A.png", 320, 240);
    folder.touch("B.ikw");
    // Only the declared size matters; the browser refuses the picture by that size.
    ASSERT_TRUE(inkwave_test::writeBlankPng((folder.path() / "B.png").string(), 16000, 16000));
    // A name too long for its tile is cut short with an ellipsis, not clipped.
    const std::string longName = "C preset with a name far too long to fit beside its picture";
    folder.touch(longName + ".ikw");
    folder.picture(longName + ".png");
    clearPictureThumbnails();
    {
        PresetDlg dlg(nullptr, folder.path());
        ASSERT_TRUE(showWithPictures(dlg));
        // The label keeps the whole name; it is shortened only where it is drawn.
        EXPECT_EQ(dlg.m_tileArea->tileLabel(2), longName);
        const wxImage a = tileImage(dlg, 0);
        ASSERT_TRUE(a.IsOk());
        EXPECT_EQ(a.GetSize(), wxSize(128, 96));
        // The centre of the 128 × 96 thumbnail keeps the red 200 of the filled picture.
        EXPECT_EQ(a.GetRed(64, 48), 200);
        EXPECT_EQ(dlg.m_tileArea->pictureState(1), PresetTileCanvas::PictureState::Refused);
        // A refused tile has no picture at all.
        EXPECT_FALSE(dlg.m_tileArea->tilePicture(1).IsOk()) << "not the decoded (black) picture";
        inkwave_test::screenshot(&dlg, "preset_dialog_refused_picture");
        dlg.Hide();
    }
    // The second opening makes no thumbnail again, and does not ask the
    // reader for the refused one either.
    const size_t asked = pictureReaderRequests();
    PresetDlg dlg(nullptr, folder.path());
    ASSERT_TRUE(showWithPictures(dlg));
    const wxImage again = tileImage(dlg, 0);
    ASSERT_TRUE(again.IsOk());
    EXPECT_EQ(again.GetRed(64, 48), 200);
    EXPECT_EQ(dlg.m_tileArea->pictureState(1), PresetTileCanvas::PictureState::Refused);
    EXPECT_EQ(pictureReaderRequests(), asked);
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
        // Cancelling chooses nothing, while the folder stays the one given.
        EXPECT_TRUE(dlg.getPreset().empty());
        EXPECT_EQ(dlg.getPresetPath(), first.path());
    }

    PresetDlg dlg(nullptr, first.path());
    // The browser switches to the second folder, and its tiles replace the first folder's.
    dlg.showFolder(second.path());
    EXPECT_EQ(dlg.getPresetPath(), second.path());
    // Only the new folder's tile is there; a click on it chooses it.
    ASSERT_EQ(dlg.m_tileArea->tileCount(), 1u);
    EXPECT_EQ(dlg.m_tileArea->tileLabel(0), "Two");
    editor_test::whenModal([&] {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        const wxRect tile = dlg.m_tileArea->tileRect(0);
        // A point 10 pixels inside the tile's right edge, half-way down, lies within the tile's
        // area. A left press there alone ends the dialog with OK.
        down.SetPosition(wxPoint(tile.x + tile.width - 10, tile.y + tile.height / 2));
        down.SetEventObject(dlg.m_tileArea);
        dlg.m_tileArea->GetEventHandler()->ProcessEvent(down);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(dlg.getPreset(), second.path() / "Two.ikw");
}

// A user's real clicks and keys: the pointer on a tile's picture or name,
// the arrow keys and Enter.
TEST(PresetDlg, RealClicksAndKeysChooseAPreset)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    TempFolder folder;
    fillPresets(folder, 12);
    // Each case acts as a user would, and the chosen index is the tile its input must choose in
    // the sorted preset list.
    const struct {
        const char* what;
        std::function<bool(PresetDlg&)> act;
        int chosen;
    } cases[] = {
        {"click on a picture", [](PresetDlg& d) {
             const wxRect r = d.m_tileArea->tileRect(2);
             return inkwave_test::clickAt(d.m_tileArea, wxPoint(r.x + 60, r.y + r.height / 2));
         }, 2},
        {"click on a name", [](PresetDlg& d) {
             const wxRect r = d.m_tileArea->tileRect(1);
             return inkwave_test::clickAt(d.m_tileArea, wxPoint(r.x + r.width - 60, r.y + r.height / 2));
         }, 1},
        {"arrow keys", [](PresetDlg& d) {
             d.m_tileArea->SetFocus();
             return inkwave_test::pressKeys("Down Down Down Return");
         }, 2},
        {"click on a scrolled tile", [](PresetDlg& d) {
             d.m_tileArea->SetFocus();
             // End moves the current tile to the last one, 11. The wait lets the scrolling finish
             // before tile 9's place is read.
             if (!inkwave_test::pressKeys("End") ||
                 !inkwave_test::pumpUntil([&] { return d.m_tileArea->currentTile() == 11; }, 60000))
                 return false;
             const wxRect r = d.m_tileArea->tileRect(9);
             // r.y > 0 checks that tile 9 still starts below the view's top after scrolling, so
             // the click lands on it.
             return r.y > 0 && inkwave_test::clickAt(d.m_tileArea, wxPoint(r.x + 60, r.y + r.height / 2));
         }, 9},
        {"to the end", [](PresetDlg& d) {
             d.m_tileArea->SetFocus();
             // End moves to tile 11, and Up moves one tile back to 10.
             return inkwave_test::pressKeys("End Up Return");
         }, 10},
    };
    const auto presets = listPresets(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PresetDlg dlg(nullptr, folder.path());
        dlg.SetSize(0, 0, 451, dlg.GetSize().GetHeight());
        bool acted = false;
        editor_test::whenModal([&] {
            if (!inkwave_test::waitMapped(&dlg) || !inkwave_test::focusTopLevel(&dlg)) return;
            acted = c.act(dlg);
            // A watchdog: the dialog ends at once when the input arrives.
            inkwave_test::pumpUntil([&] { return !dlg.IsModal(); }, 60000);
            // Input that did not end the dialog makes it end with cancel, so the check below fails
            // instead of ShowModal hanging.
            if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
        EXPECT_TRUE(acted);
        // listPresets sorts as the browser orders its tiles, so the index picks the expected file.
        EXPECT_EQ(dlg.getPreset(), presets[static_cast<size_t>(c.chosen)]);
    }
}

// The keys of a GNOME dialog, pressed before anything was clicked or
// focused: Escape cancels (a page with only OK is dismissed with it), Enter
// presses the default button.
TEST_F(LayerSelectionDlgTest, EscapeCancelsAndEnterPressesTheDefaultButton)
{
    // No dialog returns this id, so a dialog that ignored the key fails the check instead of
    // hanging.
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
            inkwave_test::pumpUntil([&] { return !dlg->IsModal(); });
            if (dlg->IsModal()) dlg->EndModal(kStillOpen);
        });
        EXPECT_EQ(dlg->ShowModal(), c.result);
        // Destroy on a top-level window is deferred; the pump completes it before the next case.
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
        // The product's own shipped presets, shown as a user sees them.
        PresetDlg dlg(nullptr, fs::path(INKWAVE_SOURCE_DIR) / "resources" / "presets");
        EXPECT_TRUE(showWithPictures(dlg));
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
