// The nested map editor in its three placements and the parameter dialogs
// of its popups: the value check, an edit at any depth reported as a change
// of the outermost bind (by real typing too), OK and Cancel, live popups,
// read-only popups, bounded lists and pictures of each form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <stdexcept>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/generic/treectlg.h>

#include "DarkTheme.h"
#include "NestedEditorsSupport.h"
#include "ParamsPanelSupport.h"
#include "foundation/ParameterCompare.h"
#include "foundation/ParameterDescriptors.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/NestedParamsPanel.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/ParameterMapDescriptorGUI.h"
#include "widgets/params/VornParamsDlg.h"
#include "widgets/params/VornParamsScrolledDlg.h"

using namespace VornholtWidgets;
using namespace widgets_test;
using inkwave_test::pumpUntil;

namespace {

// Builds the innermost level: a float "radius" starting at 2.0 and a bool "sharp" starting at
// true. The tests read these starting values back through every placement, so changing them breaks
// many expectations at once.
std::vector<ParameterMap> innerList()
{
    ParameterMap radius = plainDescriptor("radius", "float", 2.0f);
    // Every value the tests type or push into "radius" (3, 4.5, 6, 9) lies inside this 0 to 10
    // range.
    radius["min"] = 0.0f;
    radius["max"] = 10.0f;
    return {radius, plainDescriptor("sharp", "bool", true)};
}

// A map holding a float and a map that holds the inner list.
std::vector<ParameterMap> outerList(const char* style, const char* innerStyle)
{
    // The middle level holds "amount" at 0.5 next to the "blur" map, giving three levels in all:
    // top, "look", "blur". The deepest edits travel through every one of them.
    std::vector<ParameterMap> middle = {plainDescriptor("amount", "float", 0.5f),
                                        mapDescriptor("blur", L"Blur", innerList(), innerStyle)};
    // "look" is at index 1 of the returned list, and tests that patch descriptors by index
    // (list[1]) depend on that order.
    return {plainDescriptor("title", "string", std::string("stack")),
            mapDescriptor("look", L"Look", middle, style)};
}

// Reads a float at a key path through nested maps. For {"look", "blur", "radius"} it descends into
// "look", then "blur", then reads "radius". It returns -1 when an intermediate key is missing or
// does not hold a ParameterMap.
float floatIn(const ParameterMap& map, const std::vector<std::string>& path)
{
    const ParameterMap* level = &map;
    // Only the keys before the last one are walked as levels; the last key is read as the value.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const auto it = level->find(path[i]);
        if (it == level->end()) return -1;
        // The pointer form of std::any_cast gives null instead of throwing when the value is not a
        // ParameterMap, and the check below turns that into -1.
        level = std::any_cast<ParameterMap>(&it->second);
        if (!level) return -1;
    }
    // v starts at -1 and is then filled by nk::get_param from the last key of the level reached.
    float v = -1;
    nk::get_param(path.back(), *level, v);
    return v;
}

// Fixture for a panel holding the three-level map in a chosen placement. It records each change
// notification so tests can check what the outermost panel reports.
class NestedMaps : public PanelTest {
protected:
    // The callback is installed only after the descriptors are set and the panel is shown, so
    // nothing done while building reaches the counters.
    void build(const char* style, const char* innerStyle, int minWidth = 420)
    {
        m_panel->setDescriptors(outerList(style, innerStyle), ParameterMap());
        showPanel(minWidth);
        m_panel->m_paramsChangedCallback = [this] {
            ++m_notifications;
            // m_changed keeps only the changed top-level binds, which the tests expect to be the
            // single bind "look" for an edit at any depth. m_lastWhole keeps the full map.
            m_changed = m_panel->getParameters(true);
            m_lastWhole = m_panel->getParameters(false);
        };
    }

    // Puts a panel with a tree of nested maps in the place of the fixture's.
    void useTreePanel()
    {
        ParamDescriptorGUIStyle withTree = editorWindowStyle();
        withTree.m_iTreeMode = 1;
        // Clearing the sizer first deletes the old sizer, so no sizer still refers to the panel
        // destroyed on the next line.
        m_frame->SetSizer(nullptr);
        m_panel->Destroy();
        m_panel = new VornParamsPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 15, 0, 0,
                                      2, 5, "VornParamsPanel", withTree);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_panel, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
    }

    // The outermost map editor, looked up again by bind each time because a value push can rebuild
    // it.
    ParameterMapDescriptorGUI* look() { return editor<ParameterMapDescriptorGUI*>("look"); }
    // Finds an editor by bind in any panel, including nested ones, and casts it to the wanted
    // type. It gives null for a null panel or an editor of another type, so lookups can be chained
    // as in "blur ? blur->getNestedPanel() : nullptr".
    template <class T>
    static T* in(VornParamsPanel* panel, const std::string& bind)
    {
        return panel ? dynamic_cast<T*>(panel->getEditor(bind).get()) : nullptr;
    }

    // The changed-only parameters as of the last notification.
    ParameterMap m_changed;
};

}  // namespace

// The map editor's checkValue turns any value into a map that matches the inner descriptors,
// filling it from defaults.
TEST(NestedMapValueCheck, RepairsTheValueIntoACompleteMap)
{
    ParameterMap d = mapDescriptor("look", L"Look", innerList(), nullptr);
    // The descriptor name must be copied into the repaired value, as the first assertion checks.
    d["__descriptor_name__"] = std::string("soft");
    ParameterMapDescriptorGUI editor(d, nullptr, nullptr, nullptr, wxString());

    std::any text = std::string("no map");
    // A string is not a map, so the whole value is replaced by the inner defaults: radius 2.0,
    // sharp true.
    editor.checkValue(text);
    const ParameterMap* repaired = std::any_cast<ParameterMap>(&text);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(std::any_cast<std::string>(repaired->at("__descriptor_name__")), "soft");
    EXPECT_FLOAT_EQ(std::any_cast<float>(repaired->at("radius")), 2.0f);
    EXPECT_TRUE(std::any_cast<bool>(repaired->at("sharp")));

    // The strict check drops what no descriptor binds and repairs the rest.
    std::any partial = ParameterMap{{"radius", 3}, {"stray", 1}};
    // The int 3 given for "radius" comes back as the float 3.0, so the strict check also converts
    // types, not just keys.
    editor.checkValue(partial);
    const ParameterMap& strict = *std::any_cast<ParameterMap>(&partial);
    EXPECT_EQ(strict.count("stray"), 0u);
    EXPECT_FLOAT_EQ(std::any_cast<float>(strict.at("radius")), 3.0f);
    EXPECT_TRUE(std::any_cast<bool>(strict.at("sharp")));

    // A "default" map stands in for a value of the wrong type.
    d["default"] = ParameterMap{{"radius", 7.0f}};
    // Empty std::any has the wrong type, so the descriptor's "default" map is used and radius
    // becomes 7.0 instead of the inner default 2.0.
    ParameterMapDescriptorGUI withDefault(d, nullptr, nullptr, nullptr, wxString());
    std::any nothing;
    withDefault.checkValue(nothing);
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(nothing).at("radius")), 7.0f);

    // Without the strict check, unknown keys stay and only missing ones fill.
    ParameterMapDescriptorGUI::m_bValueCompleteCheck = false;
    std::any loose = ParameterMap{{"radius", 3}, {"stray", 1}};
    editor.checkValue(loose);
    ParameterMapDescriptorGUI::m_bValueCompleteCheck = true;
    const ParameterMap& kept = *std::any_cast<ParameterMap>(&loose);
    EXPECT_EQ(std::any_cast<int>(kept.at("stray")), 1);
    // In loose mode "radius" keeps its int type 3 instead of becoming 3.0f.
    EXPECT_EQ(std::any_cast<int>(kept.at("radius")), 3);
    EXPECT_TRUE(std::any_cast<bool>(kept.at("sharp")));
}

// Both levels are "in_place", so "radius" is reached through two nested panels without any dialog.
TEST_F(NestedMaps, InPlaceEditTwoLevelsDownReachesTheTopAsTheOutermostBind)
{
    build("in_place", "in_place");
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getNestedPanel());
    auto* blur = in<ParameterMapDescriptorGUI>(outer->getNestedPanel(), "blur");
    ASSERT_TRUE(blur && blur->getNestedPanel());
    auto* radius = in<FloatDescriptorGUI>(blur->getNestedPanel(), "radius");
    ASSERT_TRUE(radius);
    // No values were given to setDescriptors, so the 2.0 comes from the descriptor default.
    EXPECT_FLOAT_EQ(floatIn(m_panel->getParameters(false), {"look", "blur", "radius"}), 2.0f);

    // Real typing into the innermost field.
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(radius->getTextCtrl()));
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("4.5"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    // Enter commits the text; the wait ends once exactly one notification has come through the
    // event loop.
    ASSERT_TRUE(pumpUntil([this] { return m_notifications == 1; }));
    // Only "look" is reported, carrying the whole nested map with its untouched siblings "amount"
    // 0.5 and "sharp" true.
    ASSERT_EQ(m_changed.size(), 1u);
    EXPECT_FLOAT_EQ(floatIn(m_changed, {"look", "blur", "radius"}), 4.5f);
    EXPECT_FLOAT_EQ(floatIn(m_changed, {"look", "amount"}), 0.5f);
    EXPECT_TRUE(std::any_cast<bool>(
        std::any_cast<ParameterMap>(std::any_cast<ParameterMap>(m_changed.at("look")).at("blur")).at("sharp")));

    // Values pushed from outside reach the innermost editor.
    ParameterMap values = m_panel->getParameters(false);
    // Maps sit by value inside std::any, so each level is copied out, edited, then written back up
    // in reverse order.
    ParameterMap lookMap = std::any_cast<ParameterMap>(values["look"]);
    ParameterMap blurMap = std::any_cast<ParameterMap>(lookMap["blur"]);
    blurMap["radius"] = 9.0f;
    lookMap["blur"] = blurMap;
    values["look"] = lookMap;
    // A push from outside does not fire the change callback; the count stays at 1.
    m_panel->setParameters(values);
    // (A map without a descriptor name is rebuilt by the push: look again.)
    outer = look();
    blur = in<ParameterMapDescriptorGUI>(outer->getNestedPanel(), "blur");
    radius = in<FloatDescriptorGUI>(blur ? blur->getNestedPanel() : nullptr, "radius");
    ASSERT_TRUE(radius);
    // The float field shows two decimals, so 9.0f reads "9.00".
    EXPECT_EQ(radius->getTextCtrl()->GetValue(), "9.00");
    EXPECT_EQ(m_notifications, 1);

    // The box carries the map's name; the corner is the nested panel's.
    wxPoint corner(-1, -1);
    // For an in-place map, getTopLeftCorner writes the nested panel's position.
    outer->getTopLeftCorner(corner);
    EXPECT_EQ(corner, outer->getNestedPanel()->GetPosition());
    EXPECT_FALSE(m_panel->getParameterTopLeft({"look", "amount"}, corner));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_map_in_place").empty());
}

// With two tabbed maps at the top, the panel's notebook ends with two pages.
TEST_F(NestedMaps, TabbedEditReachesTheTopAndPathsSelectThePage)
{
    ParameterMap other = mapDescriptor("other", L"Other", {plainDescriptor("gain", "float", 1.0f)}, "tabbed");
    std::vector<ParameterMap> list = outerList("tabbed", "tabbed");
    list.push_back(other);
    m_panel->setDescriptors(list, ParameterMap());
    showPanel(420);
    // Set by hand because this test uses its own list instead of build(); only m_changed is kept
    // here.
    m_panel->m_paramsChangedCallback = [this] {
        ++m_notifications;
        m_changed = m_panel->getParameters(true);
    };
    wxAuiNotebook* notebook = m_panel->getControlsCreator()->getNotebook();
    ASSERT_TRUE(notebook);
    EXPECT_EQ(notebook->GetPageCount(), 2u);
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getNestedPanel());
    auto* blur = in<ParameterMapDescriptorGUI>(outer->getNestedPanel(), "blur");
    ASSERT_TRUE(blur && blur->getNestedPanel());
    auto* radius = in<FloatDescriptorGUI>(blur->getNestedPanel(), "radius");
    ASSERT_TRUE(radius);

    // Committing "6" deep inside a tab still gives one notification for the outermost bind.
    commit(radius->getTextCtrl(), "6");
    EXPECT_EQ(m_notifications, 1);
    ASSERT_EQ(m_changed.size(), 1u);
    EXPECT_FLOAT_EQ(floatIn(m_changed, {"look", "blur", "radius"}), 6.0f);

    // A path into the second page selects it; one into the first comes back.
    EXPECT_TRUE(m_panel->showParameter({"other", "gain"}));
    // The "other" page is index 1; the path back into "look" selects index 0 again.
    EXPECT_EQ(notebook->GetSelection(), 1);
    EXPECT_TRUE(m_panel->showParameter({"look", "blur", "radius"}));
    EXPECT_EQ(notebook->GetSelection(), 0);
    // A leaf's main widget is its text field, while a map's main widget is its nested panel.
    EXPECT_EQ(m_panel->getParameterMainWidget({"look", "blur", "radius"}), radius->getTextCtrl());
    EXPECT_EQ(m_panel->getParameterMainWidget({"look"}), outer->getNestedPanel());
    EXPECT_FALSE(m_panel->showParameter({"missing"}));
    inkwave_test::pumpFor(100);  // a settle before the screenshot
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_map_tabbed").empty());
}

// Plain "popup" shows an Edit button and reports changes only once OK closes the dialog.
TEST_F(NestedMaps, PopupOkReportsAtTheEndAndTheDialogEndsWithOk)
{
    build("popup", "in_place");
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getEditButton());
    EXPECT_EQ(outer->getColumns(), 3);
    EXPECT_EQ(outer->getEditButton()->GetLabel(), "Edit");

    int result = -1;
    // Steps are set before the click that opens the popup, and each lambda returns true when done.
    // The first waits until the popup is modal on screen.
    ModalSteps steps({[&] { return modalOnScreen(outer->getPopupDialog()); },
                      [&] {
                          auto* amount = in<FloatDescriptorGUI>(outer->getPopup()->getParamsPanel(), "amount");
                          commit(amount->getTextCtrl(), "0.75");
                          // Plain "popup": nothing reaches the panel before OK.
                          EXPECT_EQ(m_notifications, 0);
                          EXPECT_FALSE(inkwave_test::screenshot(outer->getPopupDialog(), "nested_map_popup").empty());
                          // The popup is used as a VornParamsDlg here to reach its OK button.
                          auto* ok = static_cast<VornParamsDlg*>(outer->getPopup())->getOKButton();
                          EXPECT_TRUE(inkwave_test::clickAt(ok));
                          return true;
                      }});
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(outer->getEditButton()));
    // Both conditions are needed: the steps ran and the dialog has been hidden after OK.
    ASSERT_TRUE(pumpUntil([&] { return steps.done() && !outer->getPopupDialog()->IsShown(); }));
    result = outer->getPopupDialog()->GetReturnCode();
    EXPECT_EQ(result, wxID_OK);
    EXPECT_GE(m_notifications, 1);
    EXPECT_FLOAT_EQ(floatIn(m_panel->getParameters(false), {"look", "amount"}), 0.75f);
    // Only "amount" was edited, so the inner "radius" keeps its default 2.0.
    EXPECT_FLOAT_EQ(floatIn(m_panel->getParameters(false), {"look", "blur", "radius"}), 2.0f);
    // The popup opened right of the button, its bottom level with the button's.
    const wxRect button = outer->getEditButton()->GetScreenRect();
    const wxRect dialog = outer->getPopupDialog()->GetScreenRect();
    EXPECT_EQ(dialog.GetLeft(), button.GetRight() + 1);
    // For example, a button bottom at 300 and a dialog height of 200 give a top of 101. A dialog
    // taller than that is clamped to 0.
    EXPECT_EQ(dialog.GetTop(), std::max(0, button.GetBottom() + 1 - dialog.GetHeight()));
}

TEST_F(NestedMaps, ATreeMapInAPanelWithoutTreeOpensItsPopupAndKeepsTheValues)
{
    // "control_type" "tree" asks for the panel's tree, which this panel has not.
    std::vector<ParameterMap> list = outerList("popup", "in_place");
    // list[1] is "look", per outerList.
    list[1]["control_type"] = std::string("tree");
    const ParameterMap values{
        {"title", std::string("stack")},
        {"look", ParameterMap{{"amount", 0.8f}, {"blur", ParameterMap{{"radius", 7.0f}, {"sharp", false}}}}}};
    m_panel->setDescriptors(list, values);
    showPanel();
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getEditButton());
    // Snapshot to compare with after the round trip below.
    const ParameterMap before = m_panel->getParameters(false);

    ModalSteps steps({[&] { return modalOnScreen(outer->getPopupDialog()); },
                      [&] {
                          auto* amount = in<FloatDescriptorGUI>(outer->getPopup()->getParamsPanel(), "amount");
                          EXPECT_TRUE(amount && amount->getTextCtrl()->GetValue() == "0.80");
                          // Ends the modal loop directly with Cancel so that no edit is made.
                          outer->getPopupDialog()->EndModal(wxID_CANCEL);
                          return true;
                      }});
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(outer->getEditButton()));
    // EXPECT instead of ASSERT lets the value checks below run even if no popup appeared; Stop
    // ends any steps still pending.
    EXPECT_TRUE(pumpUntil([&] { return steps.done(); })) << "the Edit button opened nothing";
    steps.Stop();

    // The panel's map pushed back into it stays the user's map.
    m_panel->setParameters(m_panel->getParameters(false));
    const ParameterMap& after = m_panel->getParameters(false);
    EXPECT_TRUE(nk::equal(after, before, nk::ParameterMapVector(list), false));
    EXPECT_FLOAT_EQ(floatIn(after, {"look", "amount"}), 0.8f);
    EXPECT_FLOAT_EQ(floatIn(after, {"look", "blur", "radius"}), 7.0f);
    EXPECT_EQ(after.count("amount"), 0u) << "a nested key moved to the top level";
    // Without a tree, no tree path is ever set.
    EXPECT_EQ(m_panel->getTreePath().size(), 0u);
}

TEST_F(NestedMaps, InAPanelWithATreeTheEditButtonShowsTheMapThere)
{
    useTreePanel();
    ParameterMap shown = mapDescriptor("look", L"Look", innerList(), "popup");
    shown["control_type"] = std::string("tree");
    const std::vector<ParameterMap> list = {plainDescriptor("title", "string", std::string("stack")), shown};
    // Only "look" has a value, so "title" is left to its default.
    const ParameterMap values{{"look", ParameterMap{{"radius", 7.0f}, {"sharp", false}}}};
    m_panel->setDescriptors(list, values);
    showPanel(520);
    ASSERT_TRUE(m_panel->getTreeCtrl() && m_panel->getTreeCtrl()->IsShown());
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getEditButton());
    const ParameterMap before = m_panel->getParameters(false);

    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(outer->getEditButton()));
    // Depth 2 means the top level plus the level of "look". The panel itself then shows "look"'s
    // editors, which is why "radius" is found directly in m_panel.
    ASSERT_TRUE(pumpUntil([&] { return m_panel->getStackDepth() == 2; }));
    EXPECT_EQ(m_panel->getTreePath(), std::vector<std::string>{"look"});
    ASSERT_TRUE(in<FloatDescriptorGUI>(m_panel, "radius"));
    EXPECT_EQ(in<FloatDescriptorGUI>(m_panel, "radius")->getTextCtrl()->GetValue(), "7.00");
    // Pushing the panel's own values back must not change them or leave the level.
    m_panel->setParameters(m_panel->getParameters(false));
    EXPECT_TRUE(nk::equal(m_panel->getParameters(false), before, nk::ParameterMapVector(list), false));
    showPanel(520);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_map_in_the_tree").empty());
}

TEST_F(NestedMaps, InAPanelWithATreeALevelHoldingAnUnnamedMapOpensOnAClick)
{
    useTreePanel();
    // "look" holds "blur", a map that, like "look" itself, has no descriptor
    // name (nor has its value).
    const std::vector<ParameterMap> list = outerList("in_place", "in_place");
    const ParameterMap values{
        {"title", std::string("stack")},
        {"look", ParameterMap{{"amount", 0.8f}, {"blur", ParameterMap{{"radius", 7.0f}, {"sharp", false}}}}}};
    m_panel->setDescriptors(list, values);
    showPanel(560);
    // Both maps lack a descriptor name, and the level of "look" must still open from a click on
    // its tree item.
    wxGenericTreeCtrl* tree = m_panel->getTreeCtrl();
    ASSERT_TRUE(tree && tree->IsShown());
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    // The first child of the root is expected to be the "Look" item.
    const wxTreeItemId lookItem = tree->GetFirstChild(root, cookie);
    ASSERT_TRUE(lookItem.IsOk());
    ASSERT_EQ(tree->GetItemText(lookItem), "Look");

    // The user opens the root with its button, then clicks "Look".
    wxRect rootRow;
    ASSERT_TRUE(tree->GetBoundingRect(root, rootRow, false));
    // Scans the root's row from the left for the first pixel that hit-tests as the expand button;
    // button.x stays -1 if none is found.
    wxPoint button(-1, rootRow.y + rootRow.height / 2);
    for (int x = 0; x < tree->GetClientSize().x && button.x < 0; ++x) {
        int flags = 0;
        if (tree->HitTest(wxPoint(x, button.y), flags) == root && (flags & wxTREE_HITTEST_ONITEMBUTTON)) button.x = x;
    }
    ASSERT_GE(button.x, 0) << "no button at the root";
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    // The click lands 2 pixels past the button's first pixel so it falls inside the button.
    ASSERT_TRUE(inkwave_test::clickAt(tree, button + wxPoint(2, 0)));
    wxRect item;
    // Waits until the expanded item has a row with a non-zero width to click on.
    ASSERT_TRUE(pumpUntil([&] { return tree->GetBoundingRect(lookItem, item, true) && item.width > 0; }));
    ASSERT_TRUE(inkwave_test::clickAt(tree, item.GetPosition() + wxPoint(item.width / 2, item.height / 2)));
    // The wait's result is ignored; the assertions that follow report a level that never opened.
    pumpUntil([&] { return m_panel->getStackDepth() == 2 && in<FloatDescriptorGUI>(m_panel, "amount"); });
    EXPECT_EQ(m_panel->getStackDepth(), 2u);
    EXPECT_EQ(m_panel->getTreePath(), std::vector<std::string>{"look"});
    FloatDescriptorGUI* amount = in<FloatDescriptorGUI>(m_panel, "amount");
    ASSERT_TRUE(amount) << "the level of \"look\" is not shown";
    EXPECT_EQ(amount->getTextCtrl()->GetValue(), "0.80");
    // At the level of "look", "blur" stays an in-place map with its own nested panel.
    ParameterMapDescriptorGUI* blur = in<ParameterMapDescriptorGUI>(m_panel, "blur");
    ASSERT_TRUE(blur && blur->getNestedPanel());
    FloatDescriptorGUI* radius = in<FloatDescriptorGUI>(blur->getNestedPanel(), "radius");
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->getTextCtrl()->GetValue(), "7.00");
    // The level's map pushed again keeps the level.
    m_panel->setParameters(m_panel->getParameters(false));
    EXPECT_EQ(m_panel->getTreePath(), std::vector<std::string>{"look"});
    showPanel(560);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_unnamed_map_level_in_the_tree").empty());

    // Two levels down by path: "blur" inside "look".
    m_panel->selectTreePath({"look", "blur"});
    pumpUntil([&] { return m_panel->getStackDepth() == 3; });
    EXPECT_EQ(m_panel->getTreePath(), (std::vector<std::string>{"look", "blur"}));
    radius = in<FloatDescriptorGUI>(m_panel, "radius");
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->getTextCtrl()->GetValue(), "7.00");
}

// "popup_rt" reports each committed edit while the dialog is open, and Cancel puts back and
// reports the old values.
TEST_F(NestedMaps, LivePopupReportsEachEditAndCancelRestoresByRealTyping)
{
    build("popup_rt", "in_place");
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getEditButton());
    FloatDescriptorGUI* amount = nullptr;
    // Four steps: wait for the modal popup, type into "amount", wait for the first notification,
    // then check and cancel.
    ModalSteps steps({[&] { return modalOnScreen(outer->getPopupDialog()); },
                      [&] {
                          amount = in<FloatDescriptorGUI>(outer->getPopup()->getParamsPanel(), "amount");
                          // Real typing needs the popup itself focused, not the frame.
                          EXPECT_TRUE(inkwave_test::focusTopLevel(outer->getPopupDialog()));
                          EXPECT_TRUE(inkwave_test::clickAt(amount->getTextCtrl()));
                          EXPECT_TRUE(inkwave_test::pressKeys("ctrl+a"));
                          EXPECT_TRUE(inkwave_test::typeText("0.9"));
                          EXPECT_TRUE(inkwave_test::pressKeys("Return"));
                          return true;
                      },
                      [&] { return m_notifications >= 1; },
                      [&] {
                          // Reported at once, while the dialog is still open.
                          EXPECT_FLOAT_EQ(floatIn(m_lastWhole, {"look", "amount"}), 0.9f);
                          auto* cancel = static_cast<VornParamsDlg*>(outer->getPopup())->getCancelButton();
                          EXPECT_TRUE(inkwave_test::clickAt(cancel));
                          return true;
                      }});
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(outer->getEditButton()));
    ASSERT_TRUE(pumpUntil([&] { return steps.done() && !outer->getPopupDialog()->IsShown(); }));
    EXPECT_EQ(outer->getPopupDialog()->GetReturnCode(), wxID_CANCEL);
    // Cancel put the old values back in the dialog and reported them again.
    EXPECT_EQ(m_notifications, 2);
    EXPECT_FLOAT_EQ(floatIn(m_lastWhole, {"look", "amount"}), 0.5f);
    // Looked up again after the dialog closed, to read the restored field.
    amount = in<FloatDescriptorGUI>(outer->getPopup()->getParamsPanel(), "amount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->getTextCtrl()->GetValue(), "0.50");

    // Cancelling (here: the close box) without edits reports nothing.
    ModalSteps again({[&] { return modalOnScreen(outer->getPopupDialog()); },
                      [&] {
                          outer->getPopupDialog()->Close();
                          return true;
                      }});
    // showSubDlg opens the popup again without clicking the Edit button.
    outer->showSubDlg();
    ASSERT_TRUE(pumpUntil([&] { return again.done() && !outer->getPopupDialog()->IsShown(); }));
    EXPECT_EQ(outer->getPopupDialog()->GetReturnCode(), wxID_CANCEL);
    // Still 2: closing without edits added no notification.
    EXPECT_EQ(m_notifications, 2);
}

// A read-only map opens its popup modeless and does not take new values once the popup exists.
TEST_F(NestedMaps, ReadOnlyPopupOpensModelessAndKeepsItsValues)
{
    std::vector<ParameterMap> inner = innerList();
    // Every inner descriptor is made read-only too.
    for (ParameterMap& d : inner) d["read_only"] = true;
    ParameterMap shown = mapDescriptor("look", L"Look", inner, "popup");
    shown["read_only"] = true;
    // With "just_button" the button carries the map's title "Look" instead of "Edit".
    shown["control_type"] = std::string("just_button");
    // Named, so that new values need no rebuild of the outer panel.
    shown["__descriptor_name__"] = std::string("looks");
    m_panel->setDescriptors({shown}, ParameterMap());
    showPanel();
    ParameterMapDescriptorGUI* outer = look();
    ASSERT_TRUE(outer && outer->getEditButton());
    EXPECT_EQ(outer->getEditButton()->GetLabel(), "Look");
    EXPECT_EQ(outer->getColumns(), 3);
    ASSERT_TRUE(inkwave_test::clickAt(outer->getEditButton()));
    ASSERT_TRUE(pumpUntil([&] { return outer->getPopupDialog() && outer->getPopupDialog()->IsShown(); }));
    // Not modal, so the test goes on after the click without any ModalSteps.
    EXPECT_FALSE(outer->getPopupDialog()->IsModal());
    EXPECT_TRUE(m_panel->hasChildWindowsOpen());
    auto* dlg = static_cast<VornParamsDlg*>(outer->getPopup());
    EXPECT_FALSE(dlg->getOKButton()->IsShown());
    EXPECT_FALSE(dlg->getCancelButton()->IsShown());

    // New values do not reach a read-only popup once it exists.
    m_panel->setParameters(ParameterMap{
        {"look", ParameterMap{{"__descriptor_name__", std::string("looks")}, {"radius", 8.0f}, {"sharp", false}}}});
    // The same editor pointer shows that the named map was not rebuilt by the push.
    ASSERT_EQ(look(), outer);
    outer->updateSubDlg();
    // The popup still holds the default 2.0, not the pushed 8.0.
    EXPECT_FLOAT_EQ(floatIn(outer->getPopup()->getParameters(), {"radius"}), 2.0f);
    m_panel->closeChildWindows();
    EXPECT_FALSE(outer->getPopupDialog()->IsShown());
    EXPECT_FALSE(m_panel->hasChildWindowsOpen());
}

// Maps with no inner descriptors still get their nested panel, box and page.
TEST_F(NestedMaps, EmptyListsStillGetTheirBoxAndPage)
{
    m_panel->setDescriptors({mapDescriptor("a", L"Empty box", {}, "in_place"),
                             mapDescriptor("b", L"Empty page", {}, "tabbed")},
                            ParameterMap());
    showPanel();
    auto* a = editor<ParameterMapDescriptorGUI*>("a");
    auto* b = editor<ParameterMapDescriptorGUI*>("b");
    ASSERT_TRUE(a && a->getNestedPanel() && b && b->getNestedPanel());
    EXPECT_TRUE(a->getNestedPanel()->getEditors().empty());
    // Only "b" is tabbed, so the notebook has a single page.
    EXPECT_EQ(m_panel->getControlsCreator()->getNotebook()->GetPageCount(), 1u);
    bool box = false;
    // The in-place box is found among the panel's direct children by its label.
    for (wxWindow* child : m_panel->GetChildren())
        if (auto* s = dynamic_cast<wxStaticBox*>(child)) box = box || s->GetLabel() == "Empty box";
    EXPECT_TRUE(box);
}

// Editors kept alive past a rebuild must cope with their nested panel being gone.
TEST_F(NestedMaps, RebuildsLeaveNoPointerToADestroyedPanel)
{
    build("in_place", "in_place");
    // The shared_ptr keeps this editor alive after setDescriptors drops it from the panel.
    std::shared_ptr<ParamDescriptorGUI> kept = m_panel->getEditor("look");
    auto* old = dynamic_cast<ParameterMapDescriptorGUI*>(kept.get());
    ASSERT_TRUE(old && old->getNestedPanel());
    // Another list destroys the nested panels; the kept editor notices.
    m_panel->setDescriptors({plainDescriptor("x", "float", 1.0f)}, ParameterMap());
    // Events are pumped so any deferred destruction of the old windows takes place.
    inkwave_test::pumpEvents();
    EXPECT_EQ(old->getNestedPanel(), nullptr);
    // Each of these calls runs on an editor with no nested panel and must return without touching
    // one.
    old->set(ParameterMap{{"amount", 0.1f}});
    old->changed();
    old->enableInputs(false);
    wxPoint corner(3, 4);
    old->getTopLeftCorner(corner);
    // With no nested panel the corner is left as it was passed in.
    EXPECT_EQ(corner, wxPoint(3, 4));
    kept.reset();

    // A modeless popup whose owning panel goes first.
    ParameterMap shown = mapDescriptor("look", L"Look", innerList(), "popup");
    shown["read_only"] = true;
    m_panel->setDescriptors({shown}, ParameterMap());
    // updateSubDlg creates the popup so that it can be shown and outlive its panel.
    look()->updateSubDlg();
    look()->getPopupDialog()->Show();
    m_panel->Destroy();
    // Cleared so the fixture does not use the destroyed panel.
    m_panel = nullptr;
    inkwave_test::pumpEvents();
}

TEST_F(NestedMaps, AnExceptionOfTheOwnerNeverLeavesTheHandler)
{
    build("in_place", "in_place");
    // The owner's callback throws on every notification.
    m_panel->m_paramsChangedCallback = [] { throw std::runtime_error("owner failed"); };
    auto* blur = in<ParameterMapDescriptorGUI>(look()->getNestedPanel(), "blur");
    auto* radius = in<FloatDescriptorGUI>(blur->getNestedPanel(), "radius");
    // wxLogNull silences wx log output for this scope.
    wxLogNull quiet;
    EXPECT_NO_THROW(commit(radius->getTextCtrl(), "3"));
    // The edit is kept even though the notification failed.
    EXPECT_FLOAT_EQ(floatIn(m_panel->getParameters(false), {"look", "blur", "radius"}), 3.0f);
}

TEST_F(NestedMaps, AMapOfAHundredThousandParametersBuildsABoundedPanel)
{
    std::vector<ParameterMap> many;
    ParameterMap values;
    // Binds run from "p0" to "p99999", with value i for each.
    for (int i = 0; i < 100000; ++i) {
        const std::string bind = "p" + std::to_string(i);
        many.push_back(plainDescriptor(bind.c_str(), "int", 0));
        values[bind] = i;
    }
    ParameterMap d = mapDescriptor("big", L"Big", many, "in_place");
    m_panel->setDescriptors({d}, ParameterMap{{"big", values}});
    auto* big = editor<ParameterMapDescriptorGUI*>("big");
    ASSERT_TRUE(big && big->getNestedPanel());
    // Only kMaxNestedEditors editors are built, however many descriptors the map has.
    EXPECT_EQ(big->getNestedPanel()->getEditors().size(), kMaxNestedEditors);
    // The values of the parameters without an editor are kept.
    const ParameterMap& kept = std::any_cast<const ParameterMap&>(m_panel->getParameters(false).at("big"));
    // All 100000 values stay in the map, including the last one, which has no editor.
    EXPECT_EQ(kept.size(), 100000u);
    EXPECT_EQ(std::any_cast<int>(kept.at("p99999")), 99999);
}

TEST_F(NestedMaps, BuildingEveryEditorLeavesTheCurrentFolder)
{
    // getcwd returns null for a path that does not fit in 4096 bytes, and the assertion catches
    // that.
    char before[4096] = {0};
    ASSERT_TRUE(getcwd(before, sizeof before));
    for (const char* style : {"in_place", "tabbed", "popup"}) {
        m_panel->setDescriptors(outerList(style, style), ParameterMap());
        // For "popup" this also builds the dialog, so every placement's building is covered.
        if (ParameterMapDescriptorGUI* m = look()) m->updateSubDlg();
    }
    char after[4096] = {0};
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST_F(NestedMaps, PicturesInTheDarkLook)
{
    // A static switch shared by all editors; it is set back at the end of this test.
    ParamDescriptorGUI::m_bUseCustomControls = true;
    std::shared_ptr<VornGraphicLayout> theme = darkTheme();
    m_panel->setGraphicLayout(theme);
    m_frame->SetBackgroundColour(theme->getColor(0));
    std::vector<ParameterMap> list = outerList("in_place", "in_place");
    list.push_back(mapDescriptor("pop", L"Popup", innerList(), "popup"));
    m_panel->setDescriptors(list, ParameterMap());
    showPanel(420);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_map_in_place_dark").empty());
    auto* pop = editor<ParameterMapDescriptorGUI*>("pop");
    pop->updateSubDlg();
    wxDialog* dialog = pop->getPopupDialog();
    // Moved to a fixed spot before showing, so the picture does not depend on where the dialog
    // opens.
    dialog->Move(450, 0);
    dialog->Show();
    EXPECT_FALSE(inkwave_test::screenshot(dialog, "nested_map_popup_dark").empty());
    dialog->Hide();

    m_panel->setDescriptors(outerList("tabbed", "tabbed"), ParameterMap());
    showPanel(420);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "nested_map_tabbed_dark").empty());
    // Set back so later tests get the standard controls.
    ParamDescriptorGUI::m_bUseCustomControls = false;
}

// The dialogs on their own.
class ParamsDialogs : public inkwave_test::WxTest {};

// A list that is all read-only and an empty list both leave the OK and Cancel buttons hidden.
TEST_F(ParamsDialogs, ReadOnlyOrEmptyListsShowNoButtons)
{
    ParamDescriptorGUIStyle style;
    style.m_iBorder = 5;
    std::vector<ParameterMap> readOnly = innerList();
    for (ParameterMap& d : readOnly) d["read_only"] = true;
    for (const auto& list : {readOnly, std::vector<ParameterMap>()}) {
        VornParamsDlg* dialog = new VornParamsDlg(m_frame, list, ParameterMap(), wxDEFAULT_DIALOG_STYLE, style,
                                                  "context", nullptr, nullptr, nullptr);
        EXPECT_FALSE(dialog->getOKButton()->IsShown());
        EXPECT_FALSE(dialog->getCancelButton()->IsShown());
        // The context name reaches both the panel and its controls creator.
        EXPECT_EQ(dialog->getParamsPanel()->m_contextName, "context");
        EXPECT_EQ(dialog->getParamsPanel()->getControlsCreator()->getContextName(), "context");
        dialog->Destroy();
    }
    VornParamsDlg* editable = new VornParamsDlg(m_frame, innerList(), ParameterMap(), wxDEFAULT_DIALOG_STYLE, style,
                                                "", nullptr, nullptr, nullptr);
    EXPECT_TRUE(editable->getOKButton()->IsShown());
    // With an empty context name the title is "Parameters".
    EXPECT_EQ(editable->GetTitle(), "Parameters");
    editable->Destroy();
}

TEST_F(ParamsDialogs, ScrolledDialogFitsThePanelAndItsBar)
{
    ParamDescriptorGUIStyle style;
    style.m_iBorder = 5;
    std::vector<ParameterMap> list;
    for (int i = 0; i < 12; ++i)
        list.push_back(plainDescriptor(("value" + std::to_string(i)).c_str(), "float", static_cast<float>(i)));
    VornParamsScrolledDlg* dialog = new VornParamsScrolledDlg(m_frame, list, ParameterMap(), wxDEFAULT_DIALOG_STYLE,
                                                              style, "", nullptr, darkTheme(), nullptr);
    // Width is the panel's best width plus the scroll bar's width plus 40; for example, 300 and 12
    // give 352.
    const int expected =
        dialog->getParamsPanel()->GetBestSize().x + dialog->getVerticalScrollBar()->GetSize().x + 40;
    EXPECT_EQ(dialog->GetSize().x, expected);
    EXPECT_EQ(dialog->GetDefaultItem(), dialog->getOKButton());
    // An empty path selects nothing.
    EXPECT_FALSE(dialog->showParameter({}));
    EXPECT_TRUE(dialog->showParameter({"value11"}));
    dialog->Move(0, 0);
    dialog->Show();
    EXPECT_FALSE(inkwave_test::screenshot(dialog, "params_scrolled_dialog_dark").empty());
    dialog->Destroy();
}
