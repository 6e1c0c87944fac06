// The editor window driven as a user drives it, with real X input: a click on
// the Add tool, the effect picked in the chooser's list with the mouse and the
// keyboard, a value typed into the panel; the picture over the view follows.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "EditorHost.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "engine/LayerStack.h"
#include "host/ExtensionModel.h"
#include "support/WxTestSupport.h"
#include "widgets/params/VornParamsPanel.h"

using namespace editor_host;
namespace it = inkwave_test;

namespace {

constexpr int kBlur = 5;

// Runs `action` once a dialog of type T shows, inside that dialog's own modal
// loop (a repeating check: the dialog opens only once the click is handled).
template <class T>
class WhenShown : public wxTimer
{
public:
    explicit WhenShown(std::function<void(T*)> action) : m_action(std::move(action)) { Start(30); }
    bool done() const { return m_done; }

    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            T* dialog = dynamic_cast<T*>(w);
            if (!dialog || !dialog->IsShownOnScreen()) continue;
            Stop();
            m_done = true;
            m_action(dialog);
            return;
        }
    }

private:
    std::function<void(T*)> m_action;
    bool m_done = false;
};

bool sameAsLastPicture()
{
    return rubyTrue("StandinHost.redraw; StandinHost.read_rgb == $picture");
}

void rememberPicture() { ruby("StandinHost.redraw; $picture = StandinHost.read_rgb"); }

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
    WhenShown<inkwave::LayerSelectionDlg> chooser([&](inkwave::LayerSelectionDlg* d) {
        d->SetPosition(wxPoint(600, 120));
        it::pumpFor(100);
        it::focusTopLevel(d);
        int row = -1;
        for (unsigned i = 0; i < d->m_typeChoice->GetCount(); ++i)
            if (reinterpret_cast<intptr_t>(d->m_typeChoice->GetClientData(i)) == kBlur) row = static_cast<int>(i);
        if (row < 0) return;
        it::clickAt(d->m_typeChoice);
        it::pumpFor(300);  // the list pops up
        for (int i = d->m_typeChoice->GetSelection(); i < row; ++i) it::pressKeys("Down");
        it::pressKeys("Return");
        it::pumpFor(200);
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
    it::pumpFor(100);
    wxWindow* row = frame->m_effectsListSizer->GetItem(frame->m_effectsListSizer->GetItemCount() - 1)->GetWindow();
    const wxRect shown(frame->m_effectsList->GetClientSize());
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
    it::pumpFor(100);
    float size = 0;
    EXPECT_TRUE(nk::get_param("size", stack.getLayerByID(blur->m_iID)->getParameters(), size));
    EXPECT_FLOAT_EQ(size, 25.0f);
    waitForPicture();
    EXPECT_FALSE(sameAsLastPicture()) << "the picture over the view did not change";
    EXPECT_FALSE(it::screenshot(frame, "editor_window_real_input").empty());
}
