// The window's animation command in the stand-in host: a model with fewer
// than two scenes is refused with a message; with scenes, the dialog's answer
// is stored in the stack and the model's renderer writes the frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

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
    // The dialog shows the stack's settings; OK keeps them.
    ParameterMap parameters = stack().getParameters();
    parameters["animation_start_scene"] = 0;
    parameters["animation_end_scene"] = 1;
    parameters["animation_frame_rate"] = 10;
    parameters["animation_bitrate"] = 5;
    parameters["animation_file_name"] = output;
    stack().setParameters(parameters);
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
    for (int i = 0; i < 600 && renderer->m_state != inkwave::animation_renderer_t::StateIdle; ++i) pumpFor(0.05);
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
