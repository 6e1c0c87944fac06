// The editor window in a user's hands, with real X input: the size the user
// gave it, the list scrolled only as far as a row needs, where the file
// dialogs start, the width of a text field, and the picture kept while
// "Auto update" is switched back on.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "EditorTestSupport.h"
#include "support/WxTestSupport.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "editor/WindowTag.h"
#include "engine/HostApp.h"
#include "engine/Image.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "widgets/params/VornParamsPanel.h"

using namespace inkwave;
namespace it = inkwave_test;
namespace fs = std::filesystem;

namespace {

// How long a wait for what a click or a key does may take before the test
// calls it lost: only a real hang takes this long.
constexpr int kPatience = 60000;

class FrameUserTest : public editor_test::EditorFrameTest
{
protected:
    wxWindow* row(int id) const
    {
        for (wxSizerItem* item : m_frame->m_effectsListSizer->GetChildren())
            if (item->GetWindow() && windowTag(item->GetWindow()) == id) return item->GetWindow();
        return nullptr;
    }

    // Clicks a row's free part, right of its name, as a user selects a layer.
    bool clickRow(int id)
    {
        wxWindow* r = row(id);
        if (!r) return false;
        if (!it::clickAt(r, wxPoint(r->GetClientSize().x - 40, r->GetClientSize().y / 2))) return false;
        return it::pumpUntil([&] { return m_frame->selectedIds() == std::set<int>{id}; }, kPatience);
    }

    // Rows of the list that are whole in its view.
    bool rowInSight(int id) const
    {
        const wxWindow* r = row(id);
        const wxRect view(m_frame->m_effectsList->GetClientSize());
        return r && view.Contains(r->GetRect());
    }

    // The layer types with the fewest and the most parameters.
    void smallestAndTallest(int& smallest, int& tallest)
    {
        size_t least = 1000, most = 0;
        for (int type = 1; type <= 21; ++type) {
            std::shared_ptr<Layer> layer = m_stack->createLayer(type, -1);
            if (!layer) continue;
            const size_t n = layer->getParameterDescriptors().size();
            if (n < least) least = n, smallest = type;
            if (n > most) most = n, tallest = type;
        }
    }

    void clickedRowKeepsItsPlaceAndTakesTheKeys(const std::string& name);
};

}  // namespace

// ---- the window's size -----------------------------------------------------------

TEST_F(FrameUserTest, ASizeTheUserGaveIsKeptAndOnlyGrownToTheNewMinimum)
{
    int smallest = 0, tallest = 0;
    smallestAndTallest(smallest, tallest);
    const int small = m_stack->appendLayer(smallest)->m_iID;
    const int tall = m_stack->appendLayer(tallest)->m_iID;
    show();

    // At the size it gave itself, the window follows the panel both ways.
    // The window takes its new size once GTK has configured it.
    const auto sizeIs = [&](const wxSize& size) { return it::pumpUntil([&] { return m_frame->GetSize() == size; }); };
    ASSERT_TRUE(clickRow(small));
    it::pumpUntil([&] { return m_frame->GetSize() == m_frame->GetMinSize(); });
    const wxSize smallFit = m_frame->GetSize();
    EXPECT_EQ(smallFit, m_frame->GetMinSize());
    ASSERT_TRUE(clickRow(tall));
    it::pumpUntil([&] { return m_frame->GetSize() == m_frame->GetMinSize() && m_frame->GetSize() != smallFit; });
    const wxSize tallFit = m_frame->GetSize();
    EXPECT_EQ(tallFit, m_frame->GetMinSize());
    EXPECT_GT(tallFit.y, smallFit.y);
    ASSERT_TRUE(clickRow(small));
    sizeIs(smallFit);
    EXPECT_EQ(m_frame->GetSize(), smallFit);

    // Enlarged by the user, it keeps that size whichever layer is selected.
    const wxSize enlarged(1200, 1000);
    m_frame->Move(0, 0);  // all of it on the screen, for the screenshot
    ASSERT_TRUE(it::resizeTo(m_frame, enlarged));
    ASSERT_TRUE(clickRow(tall));
    EXPECT_EQ(m_frame->GetSize(), enlarged);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_enlarged_after_selection").empty());
    ASSERT_TRUE(clickRow(small));
    EXPECT_EQ(m_frame->GetSize(), enlarged);

    // Wide but short: it grows in height to the taller panel, keeps its width.
    ASSERT_TRUE(it::resizeTo(m_frame, wxSize(1200, smallFit.y)));
    ASSERT_TRUE(clickRow(tall));
    sizeIs(wxSize(1200, tallFit.y));
    EXPECT_EQ(m_frame->GetSize(), wxSize(1200, tallFit.y));
    EXPECT_EQ(it::windowManagerMinimumSize(m_frame), tallFit);
}

namespace {

// A window manager on the test's display for one test (Xvfb has none):
// openbox, which a desktop user's window manager resembles in what matters
// here (it frames windows and honours their size hints).
class WindowManager
{
public:
    WindowManager()
    {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Running once it names its check window on the root window (it has
        // taken the root's redirection by then); a missing program ends.
        int status = 0;
        it::pumpUntil([&] {
            if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = -1;
            return m_pid <= 0 || it::windowManagerRunning();
        });
        if (m_pid > 0 && !it::windowManagerRunning()) stop();
        // Named, it may still be starting: a request that reaches it then can
        // lie unanswered, and a window shown then asks it for its frame
        // extents and waits for the answer to map. It is ready once it
        // answers such a request itself.
        if (m_pid > 0 && !it::windowManagerAnswers()) stop();
    }
    ~WindowManager() { stop(); }
    bool running() const { return m_pid > 0; }

private:
    void stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        // The frames it made go with it; the windows are the program's again.
        it::pumpUntil([] { return !it::windowManagerRunning(); });
    }

    pid_t m_pid = -1;
};

}  // namespace

TEST_F(FrameUserTest, UnderAWindowManagerANewWindowOpensAtLeastAtItsMinimum)
{
    WindowManager manager;
    if (!manager.running()) GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
    // What the host does: a hidden window gets its stack, then is shown.
    delete m_frame;
    m_frame = new LayerStackFrame(nullptr);
    m_frame->setLayerProcessor(m_processor);
    m_stack->appendLayer(1);
    m_stack->appendLayer(2);
    m_frame->setLayerStack(m_stack);
    m_frame->setPresetLabel("A preset with a long name, longer than the toolbar");
    m_frame->Show();
    ASSERT_TRUE(it::waitMapped(m_frame));
    // The window manager frames the window and may size it after the map.
    const wxSize least = m_frame->GetSizer()->ComputeFittingClientSize(m_frame);
    it::pumpUntil([&] {
        const wxSize client = m_frame->GetClientSize();
        return client.x >= least.x && client.y >= least.y &&
               m_frame->m_toolBar->GetSize().x >= m_frame->m_toolBar->GetBestSize().x;
    });

    const wxSize client = m_frame->GetClientSize();
    EXPECT_GE(client.x, least.x);
    EXPECT_GE(client.y, least.y);
    // Every tool, the Help tool at the end too, lies inside the window.
    EXPECT_GE(m_frame->m_toolBar->GetSize().x, m_frame->m_toolBar->GetBestSize().x);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_opened_under_a_window_manager").empty());
}

// ---- the list -------------------------------------------------------------------

TEST_F(FrameUserTest, TheListScrollsOnlyAsFarAsARowNeedsAndALoadedStackOpensAtItsTop)
{
    for (int i = 0; i < 14; ++i) m_stack->appendLayer(i % 2 ? 1 : 2);
    show();
    wxScrolledWindow* list = m_frame->m_effectsList;
    const std::vector<std::shared_ptr<Layer>> layers = m_stack->m_layers;
    ASSERT_GT(layers.size() * row(layers[0]->m_iID)->GetSize().y, static_cast<size_t>(list->GetClientSize().y))
        << "the rows must overflow the list";

    // A click on a row in sight scrolls nothing.
    int x = 0, y = 0;
    list->GetViewStart(&x, &y);
    EXPECT_EQ(y, 0) << "shown at the top";
    ASSERT_TRUE(clickRow(layers[3]->m_iID));
    list->GetViewStart(&x, &y);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(rowInSight(layers[2]->m_iID));

    // A layer added after the selected one: it comes into sight with the
    // selected one above it.
    const int selected = layers[8]->m_iID;
    list->Scroll(0, row(selected)->GetPosition().y / 5);  // the selected row at the top, its successor in sight
    it::pumpEvents();
    ASSERT_TRUE(rowInSight(selected));
    ASSERT_TRUE(clickRow(selected));
    int before = 0;
    list->GetViewStart(&x, &before);
    // Scrolled so that the selected row is the last one in sight.
    const wxRect last = row(selected)->GetRect();
    list->Scroll(0, before + (last.GetBottom() + 1 - list->GetClientSize().y + 4) / 5);
    it::pumpEvents();
    ASSERT_TRUE(rowInSight(selected));
    {
        editor_test::WhenShown<LayerSelectionDlg> chooser([](LayerSelectionDlg* d) {
            d->m_typeChoice->SetSelection(2);
            d->EndModal(wxID_OK);
        });
        ASSERT_TRUE(it::clickTool(m_frame->m_toolBar, ID_ADD_LAYER));
        ASSERT_TRUE(it::pumpUntil([&] { return chooser.done(); }));
    }
    ASSERT_TRUE(it::pumpUntil([&] { return m_stack->m_layers.size() == layers.size() + 1; }));
    ASSERT_TRUE(it::pumpUntil([&] { return m_frame->selectedIds().size() == 1 && rowInSight(*m_frame->selectedIds().begin()); }));
    const int added = *m_frame->selectedIds().begin();
    EXPECT_TRUE(rowInSight(added)) << "the new row is shown";
    EXPECT_TRUE(rowInSight(selected)) << "the row it was added after stays in sight";
    EXPECT_FALSE(it::screenshot(m_frame, "editor_list_after_add").empty());

    // A project loaded while the list is scrolled down opens at its top.
    const fs::path project = fs::temp_directory_path() / ("editor_user_list_" + std::to_string(getpid()) + ".ikw");
    {
        std::ofstream out(project, std::ios::binary);
        m_stack->save(out);
    }
    list->Scroll(0, 1000);
    it::pumpEvents();
    ASSERT_TRUE(m_frame->load(project));
    it::pumpUntil([&] {
        list->GetViewStart(&x, &y);
        return y == 0;
    });
    list->GetViewStart(&x, &y);
    EXPECT_EQ(y, 0);
    fs::remove(project);
}

// A click on a row of a list scrolled away from the row that had the focus:
// the list stays where it is, the clicked row is selected and takes the ring,
// and Space and Enter press its eye, not the eye of the row out of sight.
// With and without a window manager (the tester's desktop had one).
void FrameUserTest::clickedRowKeepsItsPlaceAndTakesTheKeys(const std::string& name)
{
    for (int i = 0; i < 16; ++i) m_stack->appendLayer(i % 2 ? 1 : 2);
    show();
    wxScrolledWindow* list = m_frame->m_effectsList;
    const std::vector<std::shared_ptr<Layer>> layers = m_stack->m_layers;
    auto eye = [&](int id) { return row(id) ? row(id)->GetChildren().front() : nullptr; };
    auto visible = [&](int id) { return m_stack->getLayerByID(id)->visible(); };
    auto viewStart = [&] {
        int x = 0, y = 0;
        list->GetViewStart(&x, &y);
        return y;
    };

    // The second row had the focus (as after Tab or a click on its eye).
    const int focused = layers[1]->m_iID;
    ASSERT_TRUE(clickRow(focused));
    eye(focused)->SetFocus();
    ASSERT_TRUE(it::pumpUntil([&] { return wxWindow::FindFocus() == eye(focused); }, kPatience));
    // A window manager may still size the window, and with it how far the
    // list scrolls, before the place the check below compares with.
    ASSERT_TRUE(it::laidOut(m_frame));
    // Scrolled to the end by the user: that row is out of sight.
    list->Scroll(0, 10000);
    it::pumpUntil([&] { return viewStart() > 0; });
    const int scrolled = viewStart();
    ASSERT_GT(scrolled, 0) << "the rows must overflow the list";
    ASSERT_FALSE(rowInSight(focused));

    // A row in the middle of the view.
    int clicked = 0;
    for (const std::shared_ptr<Layer>& layer : layers)
        if (rowInSight(layer->m_iID) && row(layer->m_iID)->GetPosition().y > list->GetClientSize().y / 3) {
            clicked = layer->m_iID;
            break;
        }
    ASSERT_NE(clicked, 0);
    ASSERT_TRUE(clickRow(clicked));
    it::pumpUntil([&] { return wxWindow::FindFocus() == eye(clicked); }, kPatience);
    it::pumpUntil([&] { return m_frame->selectedIds() == std::set<int>{clicked}; });
    it::pumpFor(300);  // a pause before the check that the list did not jump
    EXPECT_EQ(viewStart(), scrolled) << "the list jumped";
    EXPECT_TRUE(rowInSight(clicked));
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{clicked});
    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, eye(clicked)) << "the focus is on the row of layer " << windowTag(focus);

    // The ring is drawn round the clicked row only.
    const std::string shot = it::screenshot(m_frame, name);
    ASSERT_FALSE(shot.empty());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(shot.c_str()), wxBITMAP_TYPE_PNG));
    const wxPoint origin = m_frame->GetScreenPosition();
    for (const std::shared_ptr<Layer>& layer : layers) {
        if (!rowInSight(layer->m_iID)) continue;
        wxRect area = row(layer->m_iID)->GetScreenRect();
        area.Offset(-origin);
        int ring = 0;
        for (int y = area.y; y < area.GetBottom(); ++y)
            for (int x = area.x; x < area.GetRight(); ++x)
                if (image.GetRed(x, y) == 20 && image.GetGreen(x, y) == 60 && image.GetBlue(x, y) == 120) ++ring;
        if (layer->m_iID == clicked)
            EXPECT_GT(ring, area.width + area.height) << "no ring round the clicked row";
        else
            EXPECT_EQ(ring, 0) << "a ring round the row of layer " << layer->m_iID;
    }

    // Space, then Enter, press the clicked row's eye.
    const bool before = visible(clicked);
    ASSERT_TRUE(it::pressKeys("space"));
    EXPECT_TRUE(it::pumpUntil([&] { return visible(clicked) != before; }, kPatience)) << "Space";
    EXPECT_TRUE(visible(focused)) << "Space pressed the eye out of sight";
    ASSERT_TRUE(it::pressKeys("Return"));
    EXPECT_TRUE(it::pumpUntil([&] { return visible(clicked) == before; }, kPatience)) << "Enter";
    EXPECT_TRUE(visible(focused)) << "Enter pressed the eye out of sight";
    EXPECT_EQ(viewStart(), scrolled);

    // Tab goes on from the clicked row to the next.
    ASSERT_TRUE(it::pressKeys("Tab"));
    const size_t next = std::find(layers.begin(), layers.end(), m_stack->getLayerByID(clicked)) - layers.begin() + 1;
    ASSERT_LT(next, layers.size());
    EXPECT_TRUE(it::pumpUntil([&] { return wxWindow::FindFocus() == eye(layers[next]->m_iID); }, kPatience));
}

TEST_F(FrameUserTest, AClickedRowKeepsItsPlaceAndTakesTheKeys)
{
    clickedRowKeepsItsPlaceAndTakesTheKeys("editor_row_clicked");
}

TEST_F(FrameUserTest, UnderAWindowManagerAClickedRowKeepsItsPlaceAndTakesTheKeys)
{
    WindowManager manager;
    if (!manager.running()) GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
    clickedRowKeepsItsPlaceAndTakesTheKeys("editor_row_clicked_under_a_window_manager");
}

// A name typed into the panel, not yet confirmed, when the user clicks
// another row: it goes to the layer it was typed for.
TEST_F(FrameUserTest, ANameTypedBeforeAClickOnAnotherRowStaysWithItsLayer)
{
    const int first = m_stack->appendLayer(2)->m_iID;
    const int second = m_stack->appendLayer(1)->m_iID;
    show();
    ASSERT_TRUE(clickRow(first));
    wxWindow* name = m_frame->m_paramsPanel->getEditor("name")->getMainWidget();
    ASSERT_TRUE(it::clickAt(name));
    ASSERT_TRUE(it::pumpUntil([&] { return wxWindow::FindFocus() == name; }, kPatience));
    ASSERT_TRUE(it::typeText("Soft"));
    ASSERT_TRUE(it::pumpUntil([&] { return dynamic_cast<wxTextCtrl*>(name)->GetValue() == "Soft"; }, kPatience));
    ASSERT_TRUE(clickRow(second));
    it::pumpUntil(
        [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return m_stack->getLayerByID(first)->getName() == "Soft" && focus && focus->GetParent() == row(second);
        },
        kPatience);
    EXPECT_EQ(m_stack->getLayerByID(first)->getName(), "Soft");
    EXPECT_NE(m_stack->getLayerByID(second)->getName(), "Soft");
    // The rows, built anew for the new name, still ring the selected one.
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{second});
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus && focus->GetParent() == row(second));
    EXPECT_FALSE(it::screenshot(m_frame, "editor_renamed_then_clicked").empty());
}

// ---- where files go ---------------------------------------------------------------

TEST_F(FrameUserTest, FileDialogsStartInTheDocumentsFolderUntilAFolderWasUsed)
{
    const fs::path documents = fs::temp_directory_path() / ("editor_user_documents_" + std::to_string(getpid()));
    fs::create_directories(documents);
    m_host->m_documents = documents.string();
    m_stack->appendLayer(11);  // an image-file layer: a picture-file field with a browse button
    show();
    m_frame->selectLayer(m_stack->m_layers[0]->m_iID);
    it::pumpEvents();

    // The dialog being shown (GTK's file dialog is no wx top-level window).
    struct DialogSpy : wxModalDialogHook
    {
        DialogSpy() { Register(); }
        ~DialogSpy() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            m_dialog = dialog;
            return wxID_NONE;
        }
        void Exit(wxDialog*) override { m_dialog = nullptr; }
        wxDialog* m_dialog = nullptr;
    } spy;

    // Opens the dialog a click opens, reads its folder, answers Escape.
    auto folderOf = [&](const std::function<bool()>& click) {
        std::string folder;
        editor_test::WhenNativeShown dialog("Select a file", [&](unsigned long id) {
            if (wxFileDialog* d = dynamic_cast<wxFileDialog*>(spy.m_dialog))
                folder = std::string(d->GetDirectory().utf8_str());
            it::focusXWindow(id);
            it::pressKeys("Escape");
        });
        it::focusTopLevel(m_frame);
        if (!click()) return std::string("(not clicked)");
        // The dialog's loop runs inside this pump: once it is done and the
        // pump is back here, the click's handler has returned.
        it::pumpUntil([&] { return dialog.done(); });
        it::pumpEvents();
        return folder;
    };
    const struct { int tool; const char* name; } tools[] = {
        {ID_SAVE_PROJECT, "Save project"}, {ID_OPEN_PROJECT, "Open project"}, {ID_SAVE_IMAGE, "Save image"}};
    for (const auto& t : tools)
        EXPECT_EQ(folderOf([&] { return it::clickTool(m_frame->m_toolBar, t.tool); }), documents.string()) << t.name;

    std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> file = m_frame->m_paramsPanel->getEditor("file_name");
    ASSERT_TRUE(file);
    // The browse button beside the field: neither ">" (the window's own
    // chooser) nor "X" (clear); its label is "..." when its icon is missing.
    wxWindow* browse = nullptr;
    const wxRect field = file->getMainWidget()->GetRect();
    for (wxWindow* w : m_frame->m_paramsPanel->GetChildren())
        if (dynamic_cast<wxButton*>(w) && w->GetLabel() != ">" && w->GetLabel() != "X" &&
            w->GetRect().GetTop() < field.GetBottom() &&
            w->GetRect().GetBottom() > field.GetTop())
            browse = w;
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(folderOf([&] { return it::clickAt(browse); }), documents.string()) << "picture-file browse";

    // A first project typed by name lands in the documents folder; the
    // folder used is kept and used from then on.
    {
        editor_test::WhenNativeShown dialog("Select a file", [&](unsigned long id) {
            it::focusXWindow(id);
            it::typeText("first");
            it::pumpUntil([] { return it::nativeFocusedText("Select a file") == "first"; });
            EXPECT_TRUE(it::pressReturnUntilClosed("Select a file"));
        });
        it::focusTopLevel(m_frame);
        ASSERT_TRUE(it::clickTool(m_frame->m_toolBar, ID_SAVE_PROJECT));
        it::pumpUntil([&] { return dialog.done() && fs::exists(documents / "first.ikw"); });
    }
    EXPECT_TRUE(fs::exists(documents / "first.ikw"));
    const fs::path used = documents / "used";
    fs::create_directories(used);
    m_host->m_settings["default_folder_project"] = used.string();
    EXPECT_EQ(folderOf([&] { return it::clickTool(m_frame->m_toolBar, ID_OPEN_PROJECT); }), used.string());
    fs::remove_all(documents);
}

// ---- text fields --------------------------------------------------------------------

TEST_F(FrameUserTest, ANameShowsWhole)
{
    const int blur = m_stack->appendLayer(2)->m_iID;
    ParameterMap parameters = m_stack->getLayerByID(blur)->getParameters();
    parameters["name"] = std::string("Soft blur");
    m_stack->setLayerParameters(blur, parameters);
    show();
    ASSERT_TRUE(clickRow(blur));
    wxTextCtrl* name = dynamic_cast<wxTextCtrl*>(m_frame->m_paramsPanel->getEditor("name")->getMainWidget());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue(), "Soft blur");
    EXPECT_GE(name->GetSize().x, name->GetTextExtent("Soft blur").x + 20);
    // As far as the panel's fields reach (the slider's cell, less its border).
    int right = 0;
    for (wxWindow* w : m_frame->m_paramsPanel->GetChildren())
        if (w->IsShown()) right = std::max(right, w->GetRect().GetRight());
    EXPECT_GE(name->GetRect().GetRight(), right - 5);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_name_field").empty());
}

// ---- "Auto update" -------------------------------------------------------------------

TEST_F(FrameUserTest, SwitchingAutoUpdateBackOnKeepsThePictureUntilTheNewOne)
{
    m_stack->appendLayer(2);
    m_host->m_settings["auto_update"] = false;
    show();
    it::pumpEvents();
    ASSERT_FALSE(m_frame->m_autoUpdateCheckBox->GetValue());
    // The picture of the last run, on screen while auto update was off.
    std::shared_ptr<Image> picture = std::make_shared<Image>();
    m_processor->m_resultImage = picture;

    const int redraws = m_host->m_redraws;
    ASSERT_TRUE(it::clickAt(m_frame->m_autoUpdateCheckBox, wxPoint(8, m_frame->m_autoUpdateCheckBox->GetClientSize().y / 2)));
    ASSERT_TRUE(it::pumpUntil([&] { return m_host->m_redraws > redraws; }));
    bool on = false;
    EXPECT_TRUE(nk::get_param("auto_update", m_host->m_settings, on) && on);
    // Every layer runs again ...
    EXPECT_TRUE(m_processor->m_bForceUpdate);
    // ... while the draw shows the last picture, not the plain model.
    EXPECT_EQ(m_processor->getImage(), picture);

    // The Update command still starts from nothing.
    wxCommandEvent update(wxEVT_MENU, ID_UPDATE);
    m_frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_EQ(m_processor->getImage(), nullptr);
}
