// The window's animation command in the stand-in host: a model with fewer
// than two scenes is refused with a message; with scenes, the dialog's answer
// is stored in the stack and the model's renderer writes the frames. A run
// that goes on is neither hidden nor replaced by a second one.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include "../editor/EditorTestSupport.h"
#include "EditorHost.h"
#include "animation/AnimationDialog.h"
#include "animation/animation_renderer.h"
#include "editor/LayerStackFrame.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "support/WxTestSupport.h"

using namespace editor_host;
using editor_test::Answer;
namespace fs = std::filesystem;

namespace {

class AnimationCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
        ASSERT_NE(editor(), nullptr);
        m_started = !editor()->IsShown();
        if (m_started) startEffect();
        waitForPicture();
    }

    // The tool is left as the test found it.
    void TearDown() override
    {
        if (m_started) ruby("InkwaveEx.applyEffect");
        pumpFor(0.1);
    }

    inkwave::LayerStack& stack() { return *activeRecord()->m_layerStack; }

    // The dialog shows the stack's settings; OK keeps them. From the first
    // scene to the second, as PNG pictures.
    void storeSequenceExport(int frameRate, const std::string& output)
    {
        ParameterMap parameters = stack().getParameters();
        parameters["animation_start_scene"] = 0;
        parameters["animation_end_scene"] = 1;
        parameters["animation_frame_rate"] = frameRate;
        parameters["animation_bitrate"] = 5;
        parameters["animation_file_name"] = output;
        stack().setParameters(parameters);
    }

    std::string stackText(const char* key)
    {
        std::string value;
        nk::get_param(key, stack().getParameters(), value);
        return value;
    }

    bool m_started = false;
};

}  // namespace

TEST_F(AnimationCommand, FewerThanTwoScenesAreRefusedAfterTheVideoFileIsChosen)
{
    ParameterMap parameters = stack().getParameters();
    parameters.erase("animation_file_name");
    stack().setParameters(parameters);
    // One scene left; the others come back after the test.
    ruby("$pages = Sketchup.active_model.pages; $selected = $pages.selected_page; $removed = $pages.to_a.drop(1); "
         "$removed.each { |p| $pages.erase(p) }");
    wxString text, caption;
    wxTEST_DIALOG(command(inkwave::ID_ANIMATION), Answer<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* d) {
                      text = d->GetMessage();
                      caption = d->GetTitle();
                  }));
    ruby("$removed.each { |p| $pages.add_loaded(p) }; $pages.select_loaded($selected)");
    EXPECT_EQ(text, "Before generating an animation you must create two or more scenes");
    EXPECT_EQ(caption, "Error");
    const auto* extension = dynamic_cast<const Extension*>(SketchUpExtension::m_instance.get());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(fs::u8path(stackText("animation_file_name")),
              fs::u8path(extension->m_videosFolder) / AnimationDialog::getDefaultVideoFilename());
    EXPECT_EQ(activeRecord()->m_animationRenderer->m_state, inkwave::animation_renderer_t::StateIdle);
}

TEST_F(AnimationCommand, TwoScenesRenderedIntoAPictureSequence)
{
    // Short scenes keep the run to a few frames.
    ruby("Sketchup.active_model.pages.each { |p| p.delay_time = 0.125; p.transition_time = 0.25 }");
    const std::string output = (home() / "walk.png").string();
    storeSequenceExport(10, output);
    std::vector<wxString> bitrates;
    wxTEST_DIALOG(command(inkwave::ID_ANIMATION),
                  Answer<AnimationDialog>(wxID_OK, [&](AnimationDialog* d) {
                      for (wxWindow* w : d->GetChildren())
                          if (auto* choice = dynamic_cast<wxChoice*>(w); choice && choice->GetCount() == 6)
                              for (unsigned i = 0; i < 6; ++i) bitrates.push_back(choice->GetString(i));
                  }));
    ASSERT_EQ(bitrates.size(), 6u);
    EXPECT_EQ(bitrates.front(), "Very Low (350 kbps)");
    EXPECT_EQ(bitrates.back(), "Uncompressed");
    EXPECT_EQ(stackText("animation_file_name"), output);
    const std::shared_ptr<inkwave::animation_renderer_t> renderer = activeRecord()->m_animationRenderer;
    ASSERT_NE(renderer->m_state, inkwave::animation_renderer_t::StateIdle) << "no render started";
    pumpUntil([&] { return renderer->m_state == inkwave::animation_renderer_t::StateIdle; });
    EXPECT_EQ(renderer->m_state, inkwave::animation_renderer_t::StateIdle);
    // Two scenes of 0.125 s with 0.25 s between them: at least 0.5 s at 10
    // frames a second, numbered from 0 without gaps, at the view's size.
    int frames = 0;
    while (fs::exists(inkwave::animation_renderer_t::sequenceFile(output, frames))) ++frames;
    EXPECT_GE(frames, 6);
    const fs::path folder = fs::path(inkwave::animation_renderer_t::sequenceFile(output, 0)).parent_path();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), frames);
    wxImage first;
    ASSERT_TRUE(first.LoadFile(inkwave::animation_renderer_t::sequenceFile(output, 0)));
    EXPECT_EQ(first.GetSize(), wxSize(640, 480));
}

namespace {

int framesWritten(const std::string& output)
{
    int frames = 0;
    while (fs::exists(inkwave::animation_renderer_t::sequenceFile(output, frames))) ++frames;
    return frames;
}

}  // namespace

TEST_F(AnimationCommand, ARunningExportIsNeitherReplacedNorHiddenByItsCloseBox)
{
    // The sample's scenes: 1 s delay and 2 s transition, about 75 frames at
    // 25 a second from the first scene to the second.
    ruby("Sketchup.active_model.pages.each { |p| p.delay_time = 1.0; p.transition_time = 2.0 }");
    const std::string output = (home() / "long.png").string();
    storeSequenceExport(25, output);
    wxTEST_DIALOG(command(inkwave::ID_ANIMATION), Answer<AnimationDialog>(wxID_OK));
    const std::shared_ptr<inkwave::animation_renderer_t> renderer = activeRecord()->m_animationRenderer;
    ASSERT_NE(renderer->m_state, inkwave::animation_renderer_t::StateIdle);
    AnimationProgressFrame* progress = renderer->progressFrame();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    pumpUntil([&] { return framesWritten(output) >= 2; });
    ASSERT_GE(framesWritten(output), 2);

    // The animation tool clicked again: a message, no dialog, and the run
    // goes on with its frames.
    inkwave::LayerStackFrame* frame = editor();
    frame->SetPosition(wxPoint(100, 100));
    inkwave_test::focusTopLevel(frame);
    wxString text, caption;
    // A dialog that should not open is closed at once (else it would wait).
    editor_test::WhenShown<AnimationDialog> stray([](AnimationDialog* d) { d->EndModal(wxID_CANCEL); });
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(inkwave_test::clickTool(frame->m_toolBar, inkwave::ID_ANIMATION));
            // The message box's loop runs inside this pump.
            inkwave_test::pumpUntil([&] { return !caption.empty(); });
        },
        Answer<wxMessageDialog>(wxID_OK, [&](wxMessageDialog* d) {
            text = d->GetMessage();
            caption = d->GetTitle();
        }));
    EXPECT_EQ(text, "An animation is already being exported. Cancel it in its progress window before starting "
                    "another one.");
    EXPECT_EQ(caption, "Warning");
    EXPECT_NE(renderer->m_state, inkwave::animation_renderer_t::StateIdle);
    EXPECT_TRUE(progress->IsShown());
    const int before = framesWritten(output);
    pumpUntil([&] { return framesWritten(output) >= before + 2; });
    EXPECT_GE(framesWritten(output), before + 2) << "the run was cut short";
    EXPECT_GE(renderer->frameIndex(), before) << "the run started over";

    // The close box of the progress window cancels the run: the frames
    // written stay, no more follow.
    progress->SetPosition(wxPoint(700, 100));
    ASSERT_TRUE(inkwave_test::waitMapped(progress));
    EXPECT_FALSE(inkwave_test::screenshot(progress, "animation_progress_running").empty());
    ASSERT_TRUE(inkwave_test::clickCloseBox(progress));
    pumpUntil([&] { return renderer->m_state == inkwave::animation_renderer_t::StateIdle; });
    EXPECT_EQ(renderer->m_state, inkwave::animation_renderer_t::StateIdle);
    EXPECT_FALSE(progress->IsShown());
    const int cancelled = framesWritten(output);
    pumpFor(0.5);  // a pause before a check that nothing more was written
    EXPECT_EQ(framesWritten(output), cancelled) << "frames still written after the close box";
    EXPECT_GT(cancelled, 0);
    EXPECT_LT(cancelled, 70);
}
