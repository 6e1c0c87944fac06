// A second export asked for while one runs: its message opens above the
// progress window (which stays on top of the editor), where the user sees it
// and its OK button, and the running export goes on after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/frame.h>

#include <X11/Xlib.h>

#include "animation/AnimationProgressFrame.h"
#include "animation/animation_renderer.h"
#include "host/host_test_support.h"
#include "support/WxTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

namespace fs = std::filesystem;
using inkwave::animation_renderer_t;

namespace {

// The top-level X windows from the bottom of the stack to its top (without
// a window manager they are the root's children, which X lists in that order).
std::vector<unsigned long> stackingOrder()
{
    std::vector<unsigned long> ids;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return ids;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        ids.assign(children, children + count);
        XFree(children);
    }
    XCloseDisplay(display);
    return ids;
}

// The window a top-level X window is transient for (WM_TRANSIENT_FOR), or 0.
// Window managers keep a transient window above the one it belongs to, also
// above one that stays on top of the others, as the progress window does.
unsigned long transientFor(unsigned long id)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    Window owner = 0;
    if (!XGetTransientForHint(display, id, &owner)) owner = 0;
    XCloseDisplay(display);
    return owner;
}

int stackIndex(const std::vector<unsigned long>& order, unsigned long id)
{
    const auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

ParameterMap exportParams(const std::string& file)
{
    ParameterMap p;
    p["animation_start_scene"] = 0;
    p["animation_end_scene"] = 2;
    p["animation_frame_rate"] = 25;
    p["animation_bitrate"] = 5;
    p["animation_file_name"] = file;
    return p;
}

class SecondExport : public testing::Test {
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "no display";
        host_test::open_sample_model();
        m_out = fs::path(INKWAVE_BINARY_DIR) / "test_output" / "animation_second_export";
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        // The editor window that owns the export, where its tool is clicked.
        m_editor = new wxFrame(nullptr, wxID_ANY, "Editor", wxPoint(0, 0), wxSize(1000, 800));
        m_editor->Show();
        ASSERT_TRUE(inkwave_test::waitMapped(m_editor));
    }
    void TearDown() override
    {
        if (m_editor) m_editor->Destroy();
        inkwave_test::pumpEvents();
    }

    fs::path m_out;
    wxFrame* m_editor = nullptr;
};

TEST_F(SecondExport, ItsMessageOpensAboveTheProgressWindowAndTheExportGoesOn)
{
    animation_renderer_t renderer(m_editor);
    renderer.render(exportParams((m_out / "frames.png").string()), 320, 240);
    ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    renderer.doWork();
    AnimationProgressFrame* progress = renderer.progressFrame();
    ASSERT_TRUE(inkwave_test::waitMapped(progress));
    // The user goes back to the editor, which comes up under the progress
    // window, and asks for a second export there.
    m_editor->Raise();
    inkwave_test::focusTopLevel(m_editor);
    inkwave_test::pumpEvents();

    int messageIndex = -1, progressIndex = -1;
    unsigned long owner = 0;
    std::string shot;
    bool answered = false;
    editor_test::WhenNativeShown whenShown("Warning", [&](unsigned long message) {
        const std::vector<unsigned long> order = stackingOrder();
        owner = transientFor(message);
        messageIndex = stackIndex(order, message);
        progressIndex = stackIndex(order, inkwave_test::xWindowId(progress));
        // What the screen shows where the message is: the message itself,
        // not the progress window over it.
        shot = inkwave_test::screenshotOfXWindow(message, "animation_second_export_message");
        inkwave_test::screenshot(progress, "animation_second_export_over_progress");
        // Its OK button, by the keyboard of its own window: Enter.
        inkwave_test::focusXWindow(message);
        answered = inkwave_test::pressKeys("Return");
    });
    renderer.render(exportParams((m_out / "other.png").string()), 320, 240);
    EXPECT_TRUE(whenShown.done()) << "no message";
    EXPECT_TRUE(answered);
    EXPECT_FALSE(shot.empty());
    ASSERT_GE(messageIndex, 0);
    ASSERT_GE(progressIndex, 0);
    EXPECT_GT(messageIndex, progressIndex) << "the message opened under the progress window";
    // Where a window manager keeps the progress window on top, only a message
    // that belongs to it stays above it.
    EXPECT_EQ(owner, inkwave_test::xWindowId(progress))
        << "not the progress window's: a window manager may put the message under it";

    // The first export goes on where it was, into its own file.
    EXPECT_TRUE(progress->IsShown());
    EXPECT_NE(renderer.m_state, animation_renderer_t::StateIdle);
    EXPECT_EQ(std::any_cast<std::string>(renderer.parameters().at("animation_file_name")),
              (m_out / "frames.png").string());
    const int before = renderer.frameIndex();
    for (int i = 0; i < 40 && renderer.frameIndex() == before; ++i) {
        renderer.doWork();
        if (renderer.m_state == animation_renderer_t::StateRendering) renderer.renderingProgress(100);
    }
    EXPECT_GT(renderer.frameIndex(), before) << "the export stood still";
    renderer.stop();
    renderer.doWork();
}

}  // namespace
