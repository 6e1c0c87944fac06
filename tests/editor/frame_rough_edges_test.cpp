// The editor window's smaller promises to the eye: a long picture path shows
// its file's name, the file dialogs speak the user's language, nothing stale
// stays painted over the list, and the keyboard focus can be seen.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "EditorTestSupport.h"
#include "support/WxTestSupport.h"
#include "editor/LayerStackFrame.h"
#include "editor/LayerStackFrameBase.h"
#include "editor/WindowTag.h"
#include "engine/HostApp.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "widgets/params/StringDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

using namespace inkwave;
namespace it = inkwave_test;
namespace fs = std::filesystem;

namespace {

// Every modal dialog is noted and answered Cancel before it shows.
struct CancelDialogs : wxModalDialogHook
{
    CancelDialogs() { Register(); }
    ~CancelDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        title = std::string(dialog->GetTitle().utf8_str());
        // A file dialog's title is its message.
        if (wxFileDialog* files = dynamic_cast<wxFileDialog*>(dialog)) {
            title = std::string(files->GetMessage().utf8_str());
            wildcard = std::string(files->GetWildcard().utf8_str());
        }
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    std::string title, wildcard;
    int shown = 0;
};

// How far a one-line GTK field has scrolled its text to the left (pixels).
int scrollOffset(wxTextCtrl* field)
{
    typedef void (*GetProperty)(void*, const char*, ...);
    static const GetProperty get = reinterpret_cast<GetProperty>(dlsym(RTLD_DEFAULT, "g_object_get"));
    int offset = -1;
    if (get && field->GetHandle()) get(field->GetHandle(), "scroll-offset", &offset, nullptr);
    return offset;
}

class FrameRoughEdgesTest : public editor_test::EditorFrameTest
{
protected:
    // At the screen's top left, laid out.
    void show()
    {
        EditorFrameTest::show(true);
        ASSERT_TRUE(it::laidOut(m_frame));
    }

    wxTextCtrl* pictureField() const
    {
        auto editor = std::dynamic_pointer_cast<VornholtWidgets::StringDescriptorGUI>(
            m_frame->m_paramsPanel->getEditor("file_name"));
        return editor ? editor->getTextCtrl() : nullptr;
    }

    // The browse button right of the picture-file field (not the window's
    // own chooser ">" nor the clear button "X").
    wxWindow* browseButton() const
    {
        wxTextCtrl* field = pictureField();
        if (!field) return nullptr;
        for (wxWindow* w : m_frame->m_paramsPanel->GetChildren())
            if (dynamic_cast<wxButton*>(w) && w->GetLabel() != ">" && w->GetLabel() != "X" &&
                w->GetRect().GetTop() < field->GetRect().GetBottom() &&
                w->GetRect().GetBottom() > field->GetRect().GetTop())
                return w;
        return nullptr;
    }
};

const int kImageFileLayer = 11;
const int kImageMask = 18;

}  // namespace

// ---- the picture-file field ---------------------------------------------------------

// A path far longer than the field: what shows is its end, the file's name,
// whether the path came with the layer or from the browse dialog.
TEST_F(FrameRoughEdgesTest, ALongPicturePathShowsItsFileName)
{
    const fs::path folder = fs::temp_directory_path() / ("rough_edges_" + std::to_string(getpid())) /
                            "a folder with a rather long name to push the file name out of sight" /
                            "and another one of the same kind, nested below it";
    fs::create_directories(folder);
    const fs::path first = folder / "first picture.png", second = folder / "second picture.png";
    for (const fs::path& p : {first, second}) std::ofstream(p) << "x";

    std::shared_ptr<Layer> layer = m_stack->appendLayer(kImageFileLayer);
    ParameterMap params = layer->getParameters();
    params["file_name"] = first.u8string();
    m_stack->setLayerParameters(layer->m_iID, params);
    show();
    m_frame->selectLayer(layer->m_iID);
    // GTK scrolls the field to its end when it lays the field out.
    const auto endInSight = [&] {
        wxTextCtrl* f = pictureField();
        return f && f->GetInsertionPoint() == f->GetLastPosition() &&
               scrollOffset(f) > f->GetTextExtent(f->GetValue()).x - f->GetClientSize().x - 40;
    };
    it::pumpUntil(endInSight);
    wxTextCtrl* field = pictureField();
    ASSERT_TRUE(field);
    ASSERT_EQ(std::string(field->GetValue().utf8_str()), first.u8string());
    ASSERT_GT(field->GetTextExtent(field->GetValue()).x, field->GetClientSize().x) << "the path must not fit";
    EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
    // Scrolled by as much as the text is wider than the field: its end shows.
    EXPECT_GT(scrollOffset(field), field->GetTextExtent(field->GetValue()).x - field->GetClientSize().x - 40);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_picture_field_long_path").empty());

    // Chosen in the browse dialog, typed into it as a user does.
    wxWindow* browse = browseButton();
    ASSERT_NE(browse, nullptr);
    {
        editor_test::WhenNativeShown dialog("Select a file", [&](unsigned long id) {
            it::focusXWindow(id);
            it::pressKeys("ctrl+l");
            it::typeText(second.u8string());
            it::pumpUntil([&] { return it::nativeFocusedText("Select a file") == second.u8string(); });
            EXPECT_TRUE(it::pressReturnUntilClosed("Select a file"));
        });
        ASSERT_TRUE(it::clickAt(browse));
        it::pumpUntil([&] { return dialog.done(); });
        const wxString chosen = wxString::FromUTF8(second.u8string().c_str());
        it::pumpUntil([&] { return pictureField() && pictureField()->GetValue() == chosen; });
    }
    field = pictureField();
    ASSERT_EQ(std::string(field->GetValue().utf8_str()), second.u8string());
    it::pumpUntil(endInSight);
    EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
    EXPECT_GT(scrollOffset(field), field->GetTextExtent(field->GetValue()).x - field->GetClientSize().x - 40);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_picture_field_browsed").empty());
    fs::remove_all(folder.parent_path().parent_path());
}

// The image mask's file field is as wide as the picture layer's in the same
// window (it was a sliver that showed "re-final.png" of "texture-final.png"),
// and shows the end of its path too.
TEST_F(FrameRoughEdgesTest, TheImageMaskFileFieldIsAsWideAsThePictureLayers)
{
    const fs::path folder = fs::temp_directory_path() / ("rough_edges_mask_" + std::to_string(getpid())) /
                            "textures of the project";
    fs::create_directories(folder);
    const fs::path texture = folder / "texture-final.png";
    std::ofstream(texture) << "x";

    std::shared_ptr<Layer> picture = m_stack->appendLayer(kImageFileLayer);
    std::shared_ptr<Layer> mask = m_stack->appendLayer(kImageMask);
    m_stack->fixHierarchy();
    for (const std::shared_ptr<Layer>& layer : {picture, mask}) {
        ParameterMap params = layer->getParameters();
        params["file_name"] = texture.u8string();
        m_stack->setLayerParameters(layer->m_iID, params);
    }
    show();
    // Wide, as a maximised window: the fields keep their own width.
    ASSERT_TRUE(it::resizeTo(m_frame, wxSize(1200, m_frame->GetSize().y)));

    m_frame->selectLayer(picture->m_iID);
    it::pumpUntil([&] { return pictureField() != nullptr; });
    it::pumpEvents();
    ASSERT_TRUE(pictureField());
    const int pictureWidth = pictureField()->GetSize().x;
    const int panelWidth = m_frame->m_paramsPanel->GetSize().x;
    EXPECT_FALSE(it::screenshot(m_frame, "editor_picture_file_field").empty());

    m_frame->selectLayer(mask->m_iID);
    it::pumpUntil([&] {
        wxTextCtrl* f = pictureField();
        return f && std::abs(f->GetSize().x - pictureWidth) <= 4 && f->GetInsertionPoint() == f->GetLastPosition();
    });
    wxTextCtrl* field = pictureField();
    ASSERT_TRUE(field);
    EXPECT_NEAR(field->GetSize().x, pictureWidth, 4) << "the picture layer's field, in a panel " << panelWidth
                                                     << " wide; the mask's panel is "
                                                     << m_frame->m_paramsPanel->GetSize().x;
    // The whole name shows: the end of the path is in sight.
    ASSERT_EQ(std::string(field->GetValue().utf8_str()), texture.u8string());
    EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
    const int hidden = field->GetTextExtent(field->GetValue()).x - field->GetClientSize().x;
    if (hidden > 0) {
        EXPECT_GT(scrollOffset(field), hidden - 40);
    }
    EXPECT_GT(field->GetClientSize().x, field->GetTextExtent("texture-final.png").x + 10);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_image_mask_file_field").empty());
    fs::remove_all(folder.parent_path());
}

// ---- German ---------------------------------------------------------------------------

// The project dialogs and the picture-file browse dialog are titled and
// filtered in German (the expected texts are the catalogue's).
TEST_F(FrameRoughEdgesTest, FileDialogsSpeakGerman)
{
    const it::TextsInLanguage german("de");
    ASSERT_TRUE(german.loaded());
    m_stack->appendLayer(kImageFileLayer);
    show();
    m_frame->selectLayer(m_stack->m_layers[0]->m_iID);
    it::pumpEvents();

    CancelDialogs dialogs;
    for (const int tool : {ID_OPEN_PROJECT, ID_SAVE_PROJECT}) {
        dialogs.shown = 0;
        it::focusTopLevel(m_frame);
        ASSERT_TRUE(it::clickTool(m_frame->m_toolBar, tool));
        ASSERT_TRUE(it::pumpUntil([&] { return dialogs.shown > 0; })) << tool;
        EXPECT_EQ(dialogs.title, "Eine Datei auswählen") << tool;
        EXPECT_EQ(dialogs.wildcard, "Inkwave-Projektdateien (*.ikw)|*.ikw") << tool;
    }

    dialogs.shown = 0;
    wxWindow* browse = browseButton();
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(it::clickAt(browse));
    ASSERT_TRUE(it::pumpUntil([&] { return dialogs.shown > 0; }));
    EXPECT_EQ(dialogs.title, "Eine Datei auswählen");
}

// ---- nothing selected in an enlarged window -------------------------------------------

namespace {

// Pixels of `area` (window coordinates) in the screenshot that are not
// `colour` (with an invalid colour: not that of the area's top left pixel).
int pixelsNotOf(const std::string& shot, const wxRect& area, wxColour colour, wxRect* found = nullptr)
{
    wxImage image;
    if (shot.empty() || !image.LoadFile(wxString::FromUTF8(shot.c_str()), wxBITMAP_TYPE_PNG)) return -1;
    if (area.IsEmpty() || !wxRect(image.GetSize()).Contains(area)) {
        return -1;
    }
    const wxPoint c(area.x + area.width / 2, area.y + area.height / 2);
    if (!colour.IsOk()) colour = wxColour(image.GetRed(c.x, c.y), image.GetGreen(c.x, c.y), image.GetBlue(c.x, c.y));
    int n = 0;
    wxRect box;
    for (int y = std::max(area.y, 0); y < std::min(area.GetBottom() + 1, image.GetHeight()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.GetRight() + 1, image.GetWidth()); ++x)
            if (image.GetRed(x, y) != colour.Red() || image.GetGreen(x, y) != colour.Green() ||
                image.GetBlue(x, y) != colour.Blue()) {
                box = n++ ? box.Union(wxRect(x, y, 1, 1)) : wxRect(x, y, 1, 1);
            }
    if (found) *found = box;
    return n;
}

}  // namespace

// The list and the panel's header below it show their own colour only, with
// no stale panel's paint over them (the rows are gone, the header empty).
void expectListAndHeaderClean(LayerStackFrame* frame, const std::string& name)
{
    const std::string shot = it::screenshot(frame, name);
    ASSERT_FALSE(shot.empty());
    // Both are children of the window, which has no frame of its own here.
    wxRect list = frame->m_effectsList->GetRect();
    int rowsEnd = 0;
    for (wxWindow* row : frame->m_effectsList->GetChildren())
        rowsEnd = std::max(rowsEnd, row->GetRect().GetBottom() + 1);
    list.y += rowsEnd;
    list.height -= rowsEnd;
    // The header's inside, within its border: one colour, its text is empty.
    wxRect header = frame->m_propertiesHeader->GetRect();
    header.Deflate(1);
    wxRect box;
    EXPECT_EQ(pixelsNotOf(shot, list, wxColour(228, 228, 228), &box), 0)
        << name << ": stale paint at " << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_EQ(pixelsNotOf(shot, header, wxColour(), &box), 0)
        << name << ": stale paint at " << box.x << "," << box.y << " " << box.width << "x" << box.height;
}

TEST_F(FrameRoughEdgesTest, NothingSelectedLeavesNoStalePaintOverTheList)
{
    // A window never given a layer, enlarged.
    show();
    ASSERT_TRUE(it::resizeTo(m_frame, wxSize(1200, 1000)));
    ASSERT_TRUE(it::laidOut(m_frame));
    expectListAndHeaderClean(m_frame, "editor_enlarged_never_selected");

    // The layer with the most parameters leaves the largest panel behind.
    int tallest = 1;
    size_t most = 0;
    for (int type = 1; type <= 21; ++type) {
        std::shared_ptr<Layer> layer = m_stack->createLayer(type, -1);
        if (layer && layer->getParameterDescriptors().size() > most)
            most = layer->getParameterDescriptors().size(), tallest = type;
    }
    const int id = m_stack->appendLayer(tallest)->m_iID;
    m_stack->appendLayer(kImageFileLayer);
    m_frame->setLayerStack(m_stack);
    m_frame->selectLayer(id);
    it::pumpEvents();

    // New, answered Yes, with a real click on the tool.
    struct AnswerYes : wxModalDialogHook
    {
        AnswerYes() { Register(); }
        ~AnswerYes() override { Unregister(); }
        int Enter(wxDialog*) override { return wxID_YES; }
        void Exit(wxDialog*) override {}
    } yes;
    it::focusTopLevel(m_frame);
    ASSERT_TRUE(it::clickTool(m_frame->m_toolBar, ID_NEW_PROJECT));
    ASSERT_TRUE(it::pumpUntil([&] { return m_frame->selectedIds().empty() && m_stack->m_layers.empty(); }));
    ASSERT_TRUE(it::laidOut(m_frame));
    expectListAndHeaderClean(m_frame, "editor_enlarged_nothing_selected");

    // A layer selected again gets its whole panel back.
    const int again = m_stack->appendLayer(tallest)->m_iID;
    m_frame->setLayerStack(m_stack);
    m_frame->selectLayer(again);
    it::pumpUntil([&] { return m_frame->m_paramsPanel->IsShown() && m_frame->m_paramsPanel->GetSize().y > 100; });
    EXPECT_TRUE(m_frame->m_paramsPanel->IsShown());
    EXPECT_GT(m_frame->m_paramsPanel->GetSize().y, 100);
    EXPECT_FALSE(it::screenshot(m_frame, "editor_enlarged_selected_again").empty());
}

// ---- where the keyboard focus is --------------------------------------------------------

namespace {

// Pixels that differ between two screenshots within `area` (clipped to both).
int pixelsChanged(const std::string& a, const std::string& b, wxRect area)
{
    wxImage one, two;
    if (a.empty() || b.empty() || !one.LoadFile(wxString::FromUTF8(a.c_str()), wxBITMAP_TYPE_PNG) ||
        !two.LoadFile(wxString::FromUTF8(b.c_str()), wxBITMAP_TYPE_PNG) || one.GetSize() != two.GetSize())
        return -1;
    area.Intersect(wxRect(one.GetSize()));
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (one.GetRed(x, y) != two.GetRed(x, y) || one.GetGreen(x, y) != two.GetGreen(x, y) ||
                one.GetBlue(x, y) != two.GetBlue(x, y))
                ++n;
    return n;
}

}  // namespace

// Tab from the list to the Name field, with real keys: every press lands on
// a control that shows it has the focus (its pixels, or its row's, differ
// from how they look without the focus), and the way there is short.
TEST_F(FrameRoughEdgesTest, EveryTabStopFromTheListToTheNameFieldShowsTheFocus)
{
    for (int i = 0; i < 3; ++i) m_stack->appendLayer(kImageFileLayer);
    show();
    m_frame->selectLayer(m_stack->m_layers[1]->m_iID);
    it::pumpEvents();
    it::movePointer(wxPoint(1270, 1010));  // no hover look anywhere
    it::focusTopLevel(m_frame);
    // No control has the focus: the selected row took it, and the window's
    // SetFocus would give it back to that row.
    typedef void (*SetWindowFocus)(void*, void*);
    const SetWindowFocus setFocus = reinterpret_cast<SetWindowFocus>(dlsym(RTLD_DEFAULT, "gtk_window_set_focus"));
    ASSERT_TRUE(setFocus);
    setFocus(m_frame->GetHandle(), nullptr);
    ASSERT_TRUE(it::pumpUntil([&] { return !wxWindow::FindFocus(); }));
    const std::string unfocused = it::screenshot(m_frame, "editor_focus_none");
    ASSERT_FALSE(unfocused.empty());

    wxWindow* firstRow = m_frame->m_effectsList->GetChildren().front();
    wxWindow* name = m_frame->m_paramsPanel->getEditor("name")->getMainWidget();
    ASSERT_TRUE(name);
    const wxPoint origin = m_frame->GetPosition();
    int presses = 0, fromList = -1;
    bool reachedName = false;
    wxWindow* before = wxWindow::FindFocus();
    while (presses < 12 && !reachedName) {
        ASSERT_TRUE(it::pressKeys("Tab"));
        ++presses;
        it::pumpUntil([&] { return wxWindow::FindFocus() && wxWindow::FindFocus() != before; });
        wxWindow* focus = wxWindow::FindFocus();
        before = focus;
        ASSERT_TRUE(focus) << "press " << presses;
        ASSERT_NE(focus, m_frame) << "press " << presses;
        // A row's button shows the focus on its whole row.
        wxWindow* shown = focus->GetParent() && focus->GetParent()->GetParent() == m_frame->m_effectsList
                              ? focus->GetParent()
                              : focus;
        if (shown->GetParent() == m_frame->m_effectsList && fromList < 0) fromList = presses;
        reachedName = focus == name;
        const std::string shot = it::screenshot(m_frame, "editor_focus_" + std::to_string(presses));
        wxRect area = shown->GetScreenRect();
        area.Offset(-origin);
        area.Inflate(3);  // rings drawn around a control
        // A row is ringed all round; the toolkit's faint dots around its
        // 16-pixel icon are too little to be found.
        const bool row = shown != focus;
        const int least = row ? 2 * (shown->GetSize().x + shown->GetSize().y) : 30;
        EXPECT_GT(pixelsChanged(unfocused, shot, area), least)
            << "press " << presses << ": nothing shows the focus on a "
            << wxString(focus->GetClassInfo()->GetClassName()) << " at " << area.x << "," << area.y;
        if (shown == firstRow) {
            EXPECT_EQ(windowTag(focus), m_stack->m_layers[0]->m_iID);
        }
    }
    EXPECT_TRUE(reachedName);
    ASSERT_GT(fromList, 0) << "Tab never reached the list";
    // The three rows, then the Name field: nothing in between (captions, the
    // scroll bar) that cannot show the focus.
    EXPECT_EQ(presses - fromList, 3);
}
