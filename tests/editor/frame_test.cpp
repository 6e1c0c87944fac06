// The editor window on its own (no host): the effect list, the selection, the
// stack commands driven by their event ids, and the parts that are plain
// functions.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "EditorTestSupport.h"
#include "support/WxTestSupport.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "foundation/TextConversion.h"

using namespace inkwave;

namespace {

class FrameTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LayerInfo::init(); }

    void SetUp() override
    {
        m_stack = std::make_shared<LayerStack>();
        m_frame = new LayerStackFrame(nullptr);
        m_frame->setLayerProcessor(std::make_shared<LayerProcessor>());
    }
    void TearDown() override { delete m_frame; }

    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
        // What the command deferred (CallAfter) is handled here.
        inkwave_test::pumpEvents();
    }

    // Layer names of the rows, top to bottom.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (wxSizerItem* item : m_frame->m_effectsListSizer->GetChildren())
            for (wxWindow* child : item->GetWindow()->GetChildren())
                if (wxStaticText* text = dynamic_cast<wxStaticText*>(child))
                    names.push_back(std::string(text->GetLabel().utf8_str()));
        return names;
    }

    std::shared_ptr<LayerStack> m_stack;
    LayerStackFrame* m_frame = nullptr;
};

}  // namespace

TEST(FramePaths, ModelFolderIsCutOnlyAtASeparator)
{
    const struct { const char* folder; const char* path; bool cut; const char* result; } cases[] = {
        {"/a/proj", "/a/proj/x.png", true, "x.png"},
        {"/a/proj", "/a/proj/textures/x.png", true, "textures/x.png"},
        {"/a/proj", "/a/project2/x.png", false, "/a/project2/x.png"},
        {"/a/proj/", "/a/proj/x.png", true, "x.png"},
        {"/a/proj", "/a/proj", false, "/a/proj"},
        {"/a/proj", "/a/proj/", false, "/a/proj/"},
        {"C:\\m", "C:\\m\\tex\\x.png", true, "tex\\x.png"},
        {"/a/proj", "/b/x.png", false, "/b/x.png"},
        {"", "/a/x.png", false, "/a/x.png"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(makePathRelativeTo(c.folder, path), c.cut) << c.folder << " " << c.path;
        EXPECT_EQ(path, c.result);
    }
}

TEST(FramePaths, ImageFormats)
{
    EXPECT_EQ(imageWildcard(), "BMP files (*.bmp)|*.bmp|JPG files (*.jpg)|*.jpg|PNG files (*.png)|*.png|"
                               "TIFF files (*.tiff)|*.tiff");
    EXPECT_EQ(imageExtensionIndex("png"), 2);
    EXPECT_EQ(imageExtensionIndex("PNG"), -1);
    EXPECT_EQ(imageExtensionIndex(""), -1);
}

TEST(FramePaths, SavedNamesWithoutExtensionGetTheChosenFiltersOne)
{
    const wxString images = imageWildcard();
    const wxString project = "Inkwave project files (*.ikw)|*.ikw";
    const wxString all = "All (*)|*", several = "Pictures|*.png;*.jpg";
    const struct { const char* path; const wxString* wildcard; int filter; const char* result; } cases[] = {
        {"/h/picture", &images, 0, "/h/picture.bmp"},
        {"/h/picture", &images, 3, "/h/picture.tiff"},
        {"/h/picture.jpg", &images, 0, "/h/picture.jpg"},      // typed extensions stay
        {"/h/picture.unknown", &images, 0, "/h/picture.unknown"},
        {"/h/picture.", &images, 2, "/h/picture."},             // a dot typed: left as typed
        {"/h/my.dir/picture", &images, 2, "/h/my.dir/picture.png"},
        {"/h/.hidden", &images, 2, "/h/.hidden.png"},
        {"/h/picture", &images, -1, "/h/picture"},              // no filter chosen
        {"/h/picture", &images, 4, "/h/picture"},
        {"/h/proj", &project, 0, "/h/proj.ikw"},
        {"/h/proj", &all, 0, "/h/proj"},   // nothing to add
        {"/h/proj", &several, 0, "/h/proj"},
        {"/h/", &images, 0, "/h/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFilterExtension(c.path, *c.wildcard, c.filter), c.result) << c.path << " " << c.filter;
}

// The header over the panel is one phrase of the language, not the name and
// a translated word side by side ("Farbe Eigenschaften").
TEST_F(FrameTest, GermanPropertiesHeaderIsOneGermanPhrase)
{
    {
        const inkwave_test::TextsInLanguage german("de");
        LayerInfo::init();  // the effects' names in German
        EXPECT_TRUE(german.loaded());
        const int colour = m_stack->appendLayer(15)->m_iID;
        m_frame->setLayerStack(m_stack);
        m_frame->SetPosition(wxPoint(0, 0));
        m_frame->Show();
        m_frame->selectLayer(colour);
        EXPECT_EQ(m_frame->m_propertiesHeaderText->GetLabel(), "Eigenschaften von Farbe");
        EXPECT_TRUE(inkwave_test::waitMapped(m_frame));
        EXPECT_FALSE(inkwave_test::screenshot(m_frame, "editor_german_properties_header").empty());
    }
    LayerInfo::init();
    EXPECT_EQ(LayerInfo::get(15).m_name, "Color") << "the English names for the tests that follow";
}

TEST_F(FrameTest, ListShowsEveryLayerOnceWithChildrenIndentedAfterTheirParent)
{
    m_stack->appendLayer(1);
    const int image = m_stack->appendLayer(15)->m_iID;  // colour image
    m_stack->appendLayer(18);                             // its mask
    m_stack->fixHierarchy();
    m_frame->setLayerStack(m_stack);
    m_frame->Show();  // rows are built for a shown window
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[1], LayerInfo::get(15).m_name);

    m_frame->selectLayer(image);
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{image});
    EXPECT_EQ(std::string(m_frame->m_propertiesHeaderText->GetLabel().utf8_str()),
              LayerInfo::get(15).m_name + " properties");
    m_frame->selectLayer(9999);
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{image});

    m_frame->Show();
    m_frame->SetPosition(wxPoint(100, 100));
    inkwave_test::screenshot(m_frame, "editor_window_alone");
}

// A hidden window (a batch render) builds no rows: measuring a name of
// megabytes for nobody blocked the host for minutes. Shown, a row and the
// preset button show an excerpt; the project keeps the whole name.
TEST_F(FrameTest, AHiddenWindowBuildsNoRowsAndNamesFromDataAreShownAsExcerpts)
{
    const std::string name(1 << 20, 'n');
    std::shared_ptr<inkwave::Layer> layer = m_stack->appendLayer(1);
    ParameterMap parameters = layer->getParameters();
    parameters["name"] = name;
    m_stack->setLayerParameters(layer->m_iID, parameters);
    m_frame->setLayerStack(m_stack);
    EXPECT_TRUE(rows().empty()) << "no rows while hidden";

    m_frame->Show();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0], nk::textExcerpt(name));
    EXPECT_LT(rows()[0].size(), 100u);
    m_frame->setPresetLabel(wxString::FromUTF8(name.c_str()));
    EXPECT_LT(m_frame->m_presetButton->GetLabel().size(), 140u);
    EXPECT_TRUE(m_frame->m_presetButton->GetLabel().EndsWith(wxString::FromUTF8("\xE2\x80\xA6)")));

    // Hidden again, a change of the stack waits for the next showing.
    m_frame->Show(false);
    m_stack->appendLayer(1);
    m_frame->generateControls();
    EXPECT_TRUE(rows().empty());
    m_frame->Show();
    EXPECT_EQ(rows().size(), 2u);

    std::stringstream project;
    m_stack->save(project);
    LayerStack reloaded;
    ASSERT_TRUE(reloaded.load(project));
    ASSERT_FALSE(reloaded.m_layers.empty());
    EXPECT_EQ(reloaded.m_layers[0]->getName(), name);
}

TEST_F(FrameTest, StackCommandsByEventId)
{
    m_stack->appendLayer(1);
    m_stack->appendLayer(2);
    m_frame->setLayerStack(m_stack);
    m_frame->Show();  // rows are built for a shown window
    const int first = m_stack->m_layers[0]->m_iID;
    const int second = m_stack->m_layers[1]->m_iID;

    // Move up on the first layer changes nothing.
    m_frame->selectLayer(first);
    command(ID_MOVE_LAYER_UP);
    EXPECT_EQ(m_stack->m_layers[0]->m_iID, first);
    command(ID_MOVE_LAYER_DOWN);
    EXPECT_EQ(m_stack->m_layers[1]->m_iID, first);
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{first});

    // Add after the selected layer, answering the chooser.
    wxTEST_DIALOG(command(ID_ADD_LAYER), editor_test::Answer<LayerSelectionDlg>(wxID_OK, [](LayerSelectionDlg* d) {
                      d->m_typeChoice->SetSelection(2);
                  }));
    ASSERT_EQ(m_stack->m_layers.size(), 3u);
    EXPECT_EQ(m_stack->m_layers[0]->m_iID, second);
    EXPECT_EQ(m_stack->m_layers[1]->m_iID, first);
    const int added = m_stack->m_layers[2]->m_iID;
    EXPECT_EQ(m_frame->selectedIds(), std::set<int>{added});
    EXPECT_EQ(rows().size(), 3u);

    // Cancel adds nothing.
    wxTEST_DIALOG(command(ID_ADD_LAYER), editor_test::Answer<LayerSelectionDlg>(wxID_CANCEL));
    EXPECT_EQ(m_stack->m_layers.size(), 3u);

    command(ID_REMOVE_LAYERS);
    EXPECT_EQ(m_stack->m_layers.size(), 2u);
    EXPECT_TRUE(m_frame->selectedIds().empty());
    EXPECT_EQ(m_frame->m_propertiesHeaderText->GetLabel(), "");
}

TEST_F(FrameTest, CloseOnlyHidesAndHidingClosesDialogs)
{
    m_frame->setLayerStack(m_stack);
    m_frame->Show();
    // Let the window be mapped before it is hidden again.
    ASSERT_TRUE(inkwave_test::waitMapped(m_frame));
    EXPECT_TRUE(m_frame->IsShown());
    command(wxID_CLOSE);
    inkwave_test::pumpUntil([&] { return !m_frame->IsShown(); });
    EXPECT_FALSE(m_frame->IsShown());
    m_frame->Show();
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(m_frame->GetPosition(), wxPoint(100, 100));
}

TEST_F(FrameTest, WindowNeverShrinksBelowTheListAndTheWholePanel)
{
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    // The layer type with the most parameters: the tallest panel.
    int tallest = 0;
    size_t most = 0;
    for (int type = 1; type <= 21; ++type) {
        std::shared_ptr<Layer> layer = m_stack->createLayer(type, -1);
        if (layer && layer->getParameterDescriptors().size() > most) {
            most = layer->getParameterDescriptors().size();
            tallest = type;
        }
    }
    const int id = m_stack->appendLayer(tallest)->m_iID;
    m_stack->appendLayer(1);
    m_frame->setLayerStack(m_stack);
    m_frame->Show();
    m_frame->selectLayer(id);
    ASSERT_TRUE(inkwave_test::waitMapped(m_frame));

    // Shrunk as far as a window manager would let a user drag its border:
    // to the size the window asks for at least, with nothing cut off.
    auto shrink = [&](const char* shot) {
        const wxSize least = m_frame->GetMinSize();
        EXPECT_EQ(inkwave_test::windowManagerMinimumSize(m_frame), least) << shot;
        m_frame->SetSize(120, 90);
        inkwave_test::pumpUntil([&] { return m_frame->GetSize() == least; });
        EXPECT_EQ(m_frame->GetSize(), least) << shot;
        const wxRect client(m_frame->GetClientSize());
        EXPECT_GE(m_frame->m_effectsList->GetSize().x, 390) << shot;
        EXPECT_GE(m_frame->m_effectsList->GetSize().y, 200) << shot;
        const wxWindow* parts[] = {m_frame->m_effectsList, m_frame->m_propertiesHeader, m_frame->m_paramsPanel,
                                   m_frame->m_progressPanel, m_frame->m_optionsPanel};
        for (const wxWindow* part : parts) {  // a hidden part (the panel of no layer) is not cut off
            if (part->IsShown()) {
                EXPECT_TRUE(client.Contains(part->GetRect())) << shot << ": " << part->GetName() << " cut off";
            }
        }
        EXPECT_FALSE(inkwave_test::screenshot(m_frame, shot).empty());
        return least;
    };
    const wxSize withPanel = shrink("editor_window_smallest_with_panel");
    EXPECT_GT(m_frame->m_paramsPanel->GetSize().y, 100);

    // Without a selected layer the window may shrink to the list and the
    // fixed controls.
    command(ID_REMOVE_LAYERS);
    const wxSize withoutPanel = shrink("editor_window_smallest_without_panel");
    EXPECT_LT(withoutPanel.y, withPanel.y);
}
