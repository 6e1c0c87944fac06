/*
 * Builds a fresh editor window for each test and provides helpers that drive a dialog from inside
 * its own modal loop. SetUp installs a new FrameHost as the host app, then creates the stack, the
 * processor and the frame, with only the processor attached. show() must come after SetUp: it
 * attaches the stack, maps the window and gives it the focus. TearDown deletes the frame and pumps
 * the events left over before clearing the host. whenModal and WhenNativeShown act from timers, so
 * their actions run inside the loop that the test's ShowModal call blocks in.
 */
#include "EditorTestSupport.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "support/WxTestSupport.h"
#include "editor/LayerStackFrame.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "widgets/params/VornParamsPanel.h"

namespace editor_test {

void EditorFrameTest::SetUpTestSuite()
{
    // The layer type table is filled once for the suite, before any frame reads it.
    inkwave::LayerInfo::init();
}

void EditorFrameTest::SetUp()
{
    // GTEST_SKIP leaves SetUp here, so m_frame stays null and TearDown's delete of it does
    // nothing.
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
    m_host = std::make_shared<FrameHost>();
    inkwave::setHostApp(m_host);
    m_stack = std::make_shared<inkwave::LayerStack>();
    m_processor = std::make_shared<inkwave::LayerProcessor>();
    m_frame = new inkwave::LayerStackFrame(nullptr);
    // Only the processor is attached now; the stack is attached in show(), so a test can fill
    // m_stack first.
    m_frame->setLayerProcessor(m_processor);
}

void EditorFrameTest::TearDown()
{
    delete m_frame;
    m_frame = nullptr;
    inkwave_test::pumpEvents();
    inkwave::setHostApp(nullptr);
}

void EditorFrameTest::show(bool atOrigin)
{
    m_frame->setLayerStack(m_stack);
    m_frame->Show();
    if (atOrigin) m_frame->Move(0, 0);
    ASSERT_TRUE(inkwave_test::waitMapped(m_frame));
    inkwave_test::focusTopLevel(m_frame);
}

bool typeIntoPanel(VornholtWidgets::VornParamsPanel* panel, const std::string& bind, const wxString& text)
{
    std::shared_ptr<VornholtWidgets::ParamDescriptorGUI> editor = panel->getEditor(bind);
    wxTextCtrl* field = editor ? dynamic_cast<wxTextCtrl*>(editor->getMainWidget()) : nullptr;
    if (!field) return false;
    // ChangeValue sets the text without a text-changed event, so handlers see the text only
    // through the Enter event sent below, as a typed entry would.
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(text);
    field->GetEventHandler()->ProcessEvent(enter);
    return true;
}

void whenModal(std::function<void()> action)
{
    // A one-shot timer fires inside the dialog's own event loop.
    struct OneShot : wxTimer
    {
        explicit OneShot(std::function<void()> a) : m_action(std::move(a)) {}
        void Notify() override
        {
            // The action is moved into a local and the timer's deletion is queued before the
            // action runs. After that nothing of the timer is touched, even if the action starts a
            // nested loop in which the queued deletion runs.
            std::function<void()> action = std::move(m_action);
            wxTheApp->CallAfter([this] { delete this; });
            if (action) action();
        }
        std::function<void()> m_action;
    };
    (new OneShot(std::move(action)))->StartOnce(50);
}

// The base keeps polling until nativeDialog returns a nonzero window for the title, then passes
// that window to the action.
WhenNativeShown::WhenNativeShown(const std::string& title, std::function<void(unsigned long)> action)
    : WhenFound<unsigned long>([title] { return inkwave_test::nativeDialog(title); }, std::move(action))
{
}

}  // namespace editor_test
