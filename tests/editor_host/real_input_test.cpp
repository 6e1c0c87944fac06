// The editor window driven as a user drives it, with real X input: a click on
// the Add tool, the effect picked in the chooser's list with the mouse and the
// keyboard, a value typed into the panel; the picture over the view follows.
// Names typed into the save dialogs, Enter on the questions and dialogs, and
// a layer renamed in its Name field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/sizer.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "EditorHost.h"
#include "RunCounter.h"
#include "../editor/EditorTestSupport.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "editor/ResolutionDlg.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/ExtensionModel.h"
#include "host/SketchUpExtension.h"
#include "support/WxTestSupport.h"
#include "widgets/params/VornParamsPanel.h"

using namespace editor_host;
namespace it = inkwave_test;

namespace {

constexpr int kBlur = 5;

bool sameAsLastPicture()
{
    return rubyTrue("StandinHost.redraw; StandinHost.read_rgb == $picture");
}

void rememberPicture() { ruby("StandinHost.redraw; $picture = StandinHost.read_rgb"); }

// The editor shown at (100, 100) with its picture drawn, and X focus.
inkwave::LayerStackFrame* shownEditor()
{
    inkwave::LayerStackFrame* frame = editor();
    if (!frame) return nullptr;
    if (!frame->IsShown()) startEffect();
    frame->SetPosition(wxPoint(100, 100));
    it::pumpUntil([&] { return frame->IsShownOnScreen(); });
    waitForPicture();
    it::focusTopLevel(frame);
    return frame;
}

std::string projectBytes(const inkwave::LayerStack& stack)
{
    std::ostringstream out(std::ios::binary);
    stack.save(out);
    return out.str();
}

ParameterMap& settings() { return SketchUpExtension::m_instance->m_settings; }

// Clicks a tool of the editor and, once the modal window it opens shows,
// runs `act` inside that window's loop. False when nothing opened within the
// watchdog.
template <class Watcher>
bool clickToolAndAct(inkwave::LayerStackFrame* frame, int tool, Watcher& watcher)
{
    it::focusTopLevel(frame);
    if (!it::clickTool(frame->m_toolBar, tool)) return false;
    // The window's loop runs inside this pump: once the watcher is done and
    // the pump is back here, the tool's handler has returned.
    it::pumpUntil([&] { return watcher.done(); });
    it::pumpEvents();
    return watcher.done();
}


}  // namespace

TEST(EditorRealInput, AddToolChooserAndTypedValueChangeThePicture)
{
    if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
    ASSERT_NE(editor(), nullptr);
    if (!editor()->IsShown()) startEffect();
    inkwave::LayerStackFrame* frame = editor();
    inkwave::LayerStack& stack = *activeRecord()->m_layerStack;
    frame->SetPosition(wxPoint(100, 100));
    it::pumpUntil([&] { return frame->IsShownOnScreen(); });
    waitForPicture();
    const size_t layers = stack.m_layers.size();

    // The Add tool opens the chooser; in it the type list is opened with a
    // click and the blur picked with the arrow keys, then OK clicked.
    int picked = 0;
    std::string chooserShot;
    editor_test::WhenShown<inkwave::LayerSelectionDlg> chooser([&](inkwave::LayerSelectionDlg* d) {
        it::moveTo(d, wxPoint(600, 120));
        it::focusTopLevel(d);
        int row = -1;
        for (unsigned i = 0; i < d->m_typeChoice->GetCount(); ++i)
            if (reinterpret_cast<intptr_t>(d->m_typeChoice->GetClientData(i)) == kBlur) row = static_cast<int>(i);
        if (row < 0) return;
        it::clickAt(d->m_typeChoice);
        it::pumpUntil([&] { return it::popupShown(d->m_typeChoice); });
        for (int i = d->m_typeChoice->GetSelection(); i < row; ++i) it::pressKeys("Down");
        it::pressKeys("Return");
        it::pumpUntil([&] { return !it::popupShown(d->m_typeChoice) && d->getLayerType() == kBlur; });
        picked = d->getLayerType();
        chooserShot = it::screenshot(d, "effect_chooser_real_input");
        it::clickAt(d->FindWindow(wxID_OK));
    });
    it::focusTopLevel(frame);
    ASSERT_TRUE(it::clickTool(frame->m_toolBar, inkwave::ID_ADD_LAYER));
    it::pumpUntil([&] { return chooser.done(); });
    ASSERT_TRUE(chooser.done()) << "the Add tool opened no chooser";
    EXPECT_EQ(picked, kBlur);
    EXPECT_FALSE(chooserShot.empty());
    it::pumpUntil([&] { return stack.m_layers.size() == layers + 1; });
    ASSERT_EQ(stack.m_layers.size(), layers + 1);

    // Its row, the list's last, is scrolled into view whole.
    const auto lastRow = [&] {
        return frame->m_effectsListSizer->GetItem(frame->m_effectsListSizer->GetItemCount() - 1)->GetWindow();
    };
    const wxRect shown(frame->m_effectsList->GetClientSize());
    it::pumpUntil([&] { return shown.Contains(wxRect(lastRow()->GetPosition(), lastRow()->GetSize())); });
    wxWindow* row = lastRow();
    EXPECT_GT(row->GetSize().y, 0);
    EXPECT_TRUE(shown.Contains(wxRect(row->GetPosition(), row->GetSize()))) << "row at " << row->GetPosition().y;

    // The new layer is selected and its panel shows its size field.
    std::shared_ptr<inkwave::Layer> blur = frame->getSelectedLayer();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->m_iType, kBlur);
    it::pumpUntil([&] { return frame->m_paramsPanel->getEditor("size") != nullptr; });
    std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> sizeEditor = frame->m_paramsPanel->getEditor("size");
    ASSERT_TRUE(sizeEditor);
    wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(sizeEditor->getMainWidget());
    ASSERT_NE(field, nullptr);
    waitForPicture();
    rememberPicture();

    // A new size typed into the field and committed with Enter.
    it::focusTopLevel(frame);
    ASSERT_TRUE(it::clickAt(field));
    ASSERT_TRUE(it::pressKeys("ctrl+a"));
    ASSERT_TRUE(it::typeText("25"));
    ASSERT_TRUE(it::pressKeys("Return"));
    float size = 0;
    it::pumpUntil([&] {
        return nk::get_param("size", stack.getLayerByID(blur->m_iID)->getParameters(), size) && size == 25.0f;
    });
    EXPECT_TRUE(nk::get_param("size", stack.getLayerByID(blur->m_iID)->getParameters(), size));
    EXPECT_FLOAT_EQ(size, 25.0f);
    waitForPicture();
    EXPECT_FALSE(sameAsLastPicture()) << "the picture over the view did not change";
    EXPECT_FALSE(it::screenshot(frame, "editor_window_real_input").empty());
}

TEST(EditorRealInput, NamesTypedWithoutExtensionAreSavedInTheChosenFormat)
{
    if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
    inkwave::LayerStackFrame* frame = shownEditor();
    ASSERT_NE(frame, nullptr);
    inkwave::LayerStack& stack = *activeRecord()->m_layerStack;
    // An empty folder: GTK completes a typed name from the files it shows.
    const std::filesystem::path folder = home() / "typed names";
    std::filesystem::create_directories(folder);
    settings()["default_folder_image"] = folder.string();
    settings()["default_folder_project"] = folder.string();

    // Types the name into the dialog the tool opens and presses Enter; an
    // error box is answered (and counted) so that a failure cannot hang.
    auto typeName = [&](int tool, const std::string& name, const std::string& shot) {
        editor_test::WhenNativeShown dialog("Select a file", [&](unsigned long id) {
            it::focusXWindow(id);
            it::typeText(name);
            it::pumpUntil([&] { return it::nativeFocusedText("Select a file") == name; });
            EXPECT_FALSE(it::screenshotOfXWindow(id, shot).empty());
            EXPECT_TRUE(it::pressReturnUntilClosed("Select a file"));
        });
        bool failed = false;
        editor_test::WhenNativeShown error("Error", [&](unsigned long id) {
            failed = true;
            it::focusXWindow(id);
            it::pressKeys("Return");
        });
        EXPECT_TRUE(clickToolAndAct(frame, tool, dialog)) << "no save dialog";
        return !failed;
    };

    int width = 0, height = 0;
    activeRecord()->m_layerProcessor->getResolution(width, height);
    const struct { const char* format; const char* file; wxBitmapType type; } formats[] = {
        {"bmp", "picture.bmp", wxBITMAP_TYPE_BMP}, {"tiff", "picture.tiff", wxBITMAP_TYPE_TIFF}};
    for (const auto& f : formats) {
        settings()["default_image_extension"] = std::string(f.format);
        EXPECT_TRUE(typeName(inkwave::ID_SAVE_IMAGE, "picture", std::string("save_image_typed_") + f.format))
            << "\"Unable to save image.\" for " << f.format;
        wxImage image;
        EXPECT_TRUE(image.LoadFile(wxString((folder / f.file).string()), f.type)) << f.file;
        EXPECT_EQ(image.GetWidth(), width) << f.file;
        EXPECT_EQ(image.GetHeight(), height) << f.file;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "picture"));

    // A project named "proj" is "proj.ikw", which the Open dialog's filter shows.
    EXPECT_TRUE(typeName(inkwave::ID_SAVE_PROJECT, "proj", "save_project_typed"));
    EXPECT_FALSE(std::filesystem::exists(folder / "proj"));
    std::ifstream saved(folder / "proj.ikw", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), projectBytes(stack));
}

TEST(EditorRealInput, EnterOnTheNewProjectQuestionKeepsTheEffects)
{
    if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
    inkwave::LayerStackFrame* frame = shownEditor();
    ASSERT_NE(frame, nullptr);
    inkwave::LayerStack& stack = *activeRecord()->m_layerStack;
    ASSERT_FALSE(stack.m_layers.empty());
    const std::string before = projectBytes(stack);
    const wxString label = frame->m_presetButton->GetLabel();

    editor_test::WhenNativeShown question("Warning", [&](unsigned long id) {
        it::focusXWindow(id);
        EXPECT_FALSE(it::screenshotOfXWindow(id, "new_project_question").empty());
        it::pressKeys("Return");
    });
    ASSERT_TRUE(clickToolAndAct(frame, inkwave::ID_NEW_PROJECT, question)) << "no question";
    EXPECT_EQ(projectBytes(stack), before) << "Enter removed the effects";
    EXPECT_EQ(frame->m_effectsListSizer->GetItemCount(), stack.m_layers.size());
    EXPECT_EQ(frame->m_presetButton->GetLabel(), label);
}

TEST(EditorRealInput, EnterInAResolutionFieldPressesOK)
{
    if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
    inkwave::LayerStackFrame* frame = shownEditor();
    ASSERT_NE(frame, nullptr);
    inkwave::LayerStack& stack = *activeRecord()->m_layerStack;
    const ParameterMap before = stack.getParameters();

    bool stayedOpen = false;
    editor_test::WhenShown<inkwave::ResolutionDlg> dialog([&](inkwave::ResolutionDlg* d) {
        it::moveTo(d, wxPoint(600, 120));
        it::focusTopLevel(d);
        if (d->m_useViewportCheckBox->GetValue()) it::clickAt(d->m_useViewportCheckBox);
        it::pumpUntil([&] { return !d->m_useViewportCheckBox->GetValue(); });
        EXPECT_FALSE(d->m_useViewportCheckBox->GetValue());
        it::clickAt(d->m_widthText);
        it::pressKeys("ctrl+a");
        it::typeText("320");
        it::pumpUntil([&] { return d->m_widthText->GetValue() == "320"; });
        EXPECT_EQ(d->m_widthText->GetValue(), "320");
        EXPECT_FALSE(it::screenshot(d, "resolution_dialog_typed").empty());
        it::pressKeys("Return");
        it::pumpUntil([&] { return !d->IsModal(); });
        // Still open: Enter did nothing; closed here so that the test goes on.
        if (d->IsModal()) {
            stayedOpen = true;
            d->EndModal(wxID_CANCEL);
        }
    });
    ASSERT_TRUE(clickToolAndAct(frame, inkwave::ID_RESOLUTION, dialog)) << "no resolution dialog";
    EXPECT_FALSE(stayedOpen) << "Enter did not press OK";
    int width = 0;
    bool useViewport = true;
    nk::get_param("resolution_x", stack.getParameters(), width);
    nk::get_param("resolution_use_viewport", stack.getParameters(), useViewport);
    EXPECT_EQ(width, 320);
    EXPECT_FALSE(useViewport);

    // The view's size again for the tests that follow.
    stack.setParameters(before);
    stack.makeDirty(true);
    activeRecord()->m_layerProcessor->makeDirty();
    ruby("Sketchup.active_model.active_view.invalidate");
    waitForPicture();
}

TEST(EditorRealInput, RenamingALayerRunsNothingWhileAValueRunsTheStack)
{
    if (!it::haveDisplay()) GTEST_SKIP() << "needs a display";
    inkwave::LayerStackFrame* frame = shownEditor();
    ASSERT_NE(frame, nullptr);
    inkwave::LayerStack& stack = *activeRecord()->m_layerStack;
    inkwave::LayerProcessor& processor = *activeRecord()->m_layerProcessor;
    // The shipped Pencil 1, whose first layer's last number shows on the
    // picture: an earlier test of this program may have left another stack
    // (a paint layer with no strokes first changes nothing).
    ASSERT_TRUE(frame->load(std::filesystem::path(INKWAVE_BINARY_DIR) / "extension" / "presets" / "Pencil 1.ikw"));
    waitForPicture();

    // The first layer, where a run would start over with the whole stack,
    // selected by a click on its row.
    std::shared_ptr<inkwave::Layer> layer = stack.m_layers.front();
    frame->m_effectsList->Scroll(0, 0);  // an earlier test may have scrolled the list
    it::pumpEvents();
    wxWindow* row = frame->m_effectsListSizer->GetItem(static_cast<size_t>(0))->GetWindow();
    ASSERT_TRUE(it::clickAt(row));
    it::pumpUntil([&] { return frame->selectedIds() == std::set<int>{layer->m_iID}; });
    ASSERT_EQ(frame->selectedIds(), std::set<int>{layer->m_iID});
    std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> nameEditor = frame->m_paramsPanel->getEditor("name");
    wxTextCtrl* nameField = nameEditor ? dynamic_cast<wxTextCtrl*>(nameEditor->getMainWidget()) : nullptr;
    ASSERT_NE(nameField, nullptr);
    waitForPicture();

    RunCounter counter(processor);
    ASSERT_TRUE(it::clickAt(nameField));
    ASSERT_TRUE(it::pressKeys("ctrl+a"));
    ASSERT_TRUE(it::typeText("Sky pencil"));
    ASSERT_TRUE(it::pressKeys("Return"));
    it::pumpUntil([&] { return layer->getName() == "Sky pencil"; });
    EXPECT_EQ(layer->getName(), "Sky pencil");
    // Time for the host's redraws and timer ticks that would start a run
    // (a pause before checks that nothing ran).
    ruby("Sketchup.active_model.active_view.invalidate");
    pumpFor(1.0);
    EXPECT_FALSE(stack.m_bDirty);
    EXPECT_FALSE(processor.isDirty());
    EXPECT_EQ(counter.runs(), 0) << "a rename ran the stack again";
    for (const auto& l : stack.m_layers) {
        std::shared_ptr<inkwave::Image> cached;
        if (!l->visible() || !l->m_parent.expired()) continue;
        EXPECT_TRUE(l->getCache(cached)) << l->getName();
    }
    // The list shows the new name.
    const auto listed = [&] {
        for (wxWindow* child : frame->m_effectsListSizer->GetItem(static_cast<size_t>(0))->GetWindow()->GetChildren())
            if (wxStaticText* text = dynamic_cast<wxStaticText*>(child))
                if (text->GetLabel() == "Sky pencil") return true;
        return false;
    };
    it::pumpUntil(listed);
    EXPECT_TRUE(listed());
    EXPECT_FALSE(it::screenshot(frame, "editor_window_renamed").empty());

    // A value the picture reads (the last number: on a grey picture the
    // hue changes nothing), typed the same way, runs the stack again.
    wxTextCtrl* valueField = nullptr;
    wxString value;
    for (const ParameterMap& d : layer->getParameterDescriptors()) {
        std::string type, bind;
        nk::get_param("type", d, type);
        nk::get_param("bind", d, bind);
        std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> e = frame->m_paramsPanel->getEditor(bind);
        if ((type != "float" && type != "int") || !e) continue;
        float low = 0, high = 1;
        nk::get_param("min", d, low);
        nk::get_param("max", d, high);
        valueField = dynamic_cast<wxTextCtrl*>(e->getMainWidget());
        value = wxString::Format(type == "int" ? "%.0f" : "%g", low + (high - low) * 0.37f);
    }
    ASSERT_NE(valueField, nullptr) << "the first layer has no number field";
    rememberPicture();
    ASSERT_TRUE(it::clickAt(valueField));
    ASSERT_TRUE(it::pressKeys("ctrl+a"));
    ASSERT_TRUE(it::typeText(std::string(value.utf8_str())));
    ASSERT_TRUE(it::pressKeys("Return"));
    pumpUntil([&] { return counter.runs() > 0; });
    waitForPicture();
    EXPECT_GT(counter.runs(), 0);
    EXPECT_FALSE(sameAsLastPicture());
}
