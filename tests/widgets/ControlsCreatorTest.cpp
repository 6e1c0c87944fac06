// The controls creator: which editor serves which type word, where editors
// and type choices land in the grid, and switching an alternative.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>

#include "ParamsPanelSupport.h"
#include "foundation/Vec.h"
#include "widgets/params/BoolDescriptorGUI.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/ControlsCreator.h"
#include "widgets/params/FileDescriptorGUI.h"
#include "widgets/params/FloatVecDescriptorGUI.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/ParameterMapDescriptorGUI.h"
#include "widgets/params/ParameterVectorDescriptorGUI.h"
#include "widgets/params/SeparatorDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;

namespace {

// Tests how ControlsCreator turns a descriptor map into an editor, and how a params panel places
// editors and type choices in its grid. The helpers build small descriptors: typed sets a type
// word and a bind, named adds a display name, and makes asks the creator for an editor and checks
// its exact class. The CreatorLayout fixture reads grid cells and finds the type choice that
// appears when several descriptors share one bind. To pick an alternative, a test sends a
// wxEVT_CHOICE event and then pumps events until the panel's notification count rises, because the
// switch runs only after the choice's handler has returned.
ParameterMap typed(const std::string& type, const std::string& bind = "x")
{
    ParameterMap d;
    d["type"] = type;
    d["bind"] = bind;
    return d;
}

template <class T>
bool makes(const std::string& type)
{
    // The creator gets null pointers, -1 and an empty string, so only the descriptor decides which
    // editor comes back; a null result makes the helper return false.
    std::shared_ptr<ParamDescriptorGUI> e =
        ControlsCreator::createParamDescriptorGUI(typed(type), nullptr, nullptr, nullptr, -1, wxString());
    if (!e) return false;
    const ParamDescriptorGUI& made = *e;
    // dynamic_cast alone would also accept subclasses, and the typeid comparison rejects them, so
    // makes<ParamDescriptorGUI> passes only for the plain base editor itself.
    return dynamic_cast<T*>(e.get()) && typeid(made) == typeid(T);
}

}  // namespace

TEST(ControlsCreatorDispatch, EveryTypeWordGetsItsEditor) {
    EXPECT_TRUE(makes<StringDescriptorGUI>("string"));
    EXPECT_TRUE(makes<FileDescriptorGUI>("file"));
    EXPECT_TRUE(makes<FloatDescriptorGUI>("float"));
    EXPECT_TRUE(makes<DoubleDescriptorGUI>("double"));
    EXPECT_TRUE(makes<IntDescriptorGUI>("int"));
    EXPECT_TRUE(makes<BoolDescriptorGUI>("bool"));
    EXPECT_TRUE(makes<ColorDescriptorGUI>("color"));
    EXPECT_TRUE(makes<ChoiceDescriptorGUI>("choice"));
    EXPECT_TRUE(makes<SeparatorDescriptorGUI>("separator"));
    EXPECT_TRUE(makes<FloatVec2DescriptorGUI>("vec2"));
    // "point2" is served by the same two-component editor as "vec2".
    EXPECT_TRUE(makes<FloatVec2DescriptorGUI>("point2"));
    EXPECT_TRUE(makes<FloatVec3DescriptorGUI>("vec3"));
    EXPECT_TRUE(makes<ParameterMapDescriptorGUI>("parameter_map"));
    EXPECT_TRUE(makes<ParameterVectorDescriptorGUI>("parameter_vector"));
    // These type words give a null pointer, not an editor.
    for (const char* none : {"irregular_spectrum", "image_texture", "spectrum_data"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(ControlsCreator::createParamDescriptorGUI(typed(none), nullptr, nullptr, nullptr, -1, ""));
    }
    // An empty, unknown or unlisted word falls back to the plain base editor, checked exactly
    // through the typeid test in makes.
    for (const char* plain : {"", "none", "parameter_filter", "something_else"}) {
        SCOPED_TRACE(plain);
        EXPECT_TRUE(makes<ParamDescriptorGUI>(plain));
    }
}

TEST(ControlsCreatorDispatch, PlainEditorHoldsAnyValue) {
    // The plain editor stores whatever std::any it is given and takes no rows or columns of the
    // grid.
    ParamDescriptorGUI plain(typed("unknown"), nullptr, nullptr, nullptr, -1);
    plain.set(std::string("kept"));
    EXPECT_EQ(std::any_cast<std::string>(plain.get()), "kept");
    EXPECT_EQ(plain.getRows(), 0);
    EXPECT_EQ(plain.getColumns(), 0);
    // The style word "popup_rt" maps to 2 and "tabbed" to 1; with no "parameter_map_style" key the
    // second argument comes back unchanged (7 here).
    EXPECT_EQ(ControlsCreator::getSubPanelsModeStyle(ParameterMap{{"parameter_map_style", std::string("popup_rt")}}, 0),
              2);
    EXPECT_EQ(ControlsCreator::getSubPanelsModeStyle(ParameterMap{{"parameter_map_style", std::string("tabbed")}}, 0),
              1);
    EXPECT_EQ(ControlsCreator::getSubPanelsModeStyle(ParameterMap{}, 7), 7);
}

TEST(DescriptorUtil, SizesAndSpans) {
    wxSize size;
    // An int vec2 is read directly as width and height.
    ParamDescriptorGUIUtil::getSize(ParameterMap{{"label_size", nk::math::vec2<int>(80, 20)}}, "label_size", size);
    EXPECT_EQ(size, wxSize(80, 20));
    // A vector of doubles is not read as a size: the result is -1,-1, not the 80x20 left over from
    // the call before.
    ParamDescriptorGUIUtil::getSize(ParameterMap{{"label_size", std::vector<std::any>{2.0, 3.0}}}, "label_size", size);
    EXPECT_EQ(size, wxSize(-1, -1));
    // A vector of ints is read as width, then height.
    ParamDescriptorGUIUtil::getSize(ParameterMap{{"size", std::vector<std::any>{5, 6}}}, "size", size);
    EXPECT_EQ(size, wxSize(5, 6));
    wxGBSpan span(1, 1);
    // With vec2(0, 3) the row count of 0 ends as 1 and the column count as 3, giving wxGBSpan(1,
    // 3).
    ParamDescriptorGUIUtil::getSpan(ParameterMap{{"span", nk::math::vec2<int>(0, 3)}}, span);
    EXPECT_EQ(span, wxGBSpan(1, 3));
    span = wxGBSpan(1, 1);
    // A wxGBSpan stored in the map is taken as it is.
    ParamDescriptorGUIUtil::getSpan(ParameterMap{{"span", wxGBSpan(2, 2)}}, span);
    EXPECT_EQ(span, wxGBSpan(2, 2));
}

namespace {

// Adds grid lookups to PanelTest, whose m_panel is the panel under test.
class CreatorLayout : public PanelTest {
protected:
    // Asks the panel's grid bag sizer for the cell of a window; the window must be held by that
    // sizer.
    wxGBPosition cellOf(wxWindow* w) const { return m_panel->getGrid()->GetItemPosition(w); }
    // The one choice list in the grid (the type choice of these lists).
    wxChoice* typeChoice() const
    {
        // The scan keeps the last wxChoice it meets, so callers use it only where the grid holds a
        // single choice list.
        wxChoice* choice = nullptr;
        for (wxSizerItem* item : m_panel->getGrid()->GetChildren())
            if (auto* c = dynamic_cast<wxChoice*>(item->GetWindow())) choice = c;
        return choice;
    }
};

// Takes the descriptor by value, so the caller's map stays unchanged.
ParameterMap named(ParameterMap d, const char* name)
{
    d["name"] = std::string(name);
    return d;
}

}  // namespace

TEST_F(CreatorLayout, AlternativesGetATypeChoiceAndSwitch) {
    ParameterMap asFloat = named(typed("float", "v"), "Value");
    asFloat["default"] = 0.5f;
    ParameterMap asText = named(typed("string", "v"), "Value");
    asText["default"] = std::string("text");
    ParameterMap on = named(typed("bool", "on"), "On");
    on["default"] = true;
    // The bool on "on" takes row 0. The two descriptors on "v" are alternatives, and the value
    // 0.25f picks the float one first.
    m_panel->setDescriptors({on, asFloat, asText}, ParameterMap{{"v", 0.25f}});
    showPanel();

    std::shared_ptr<ParamDescriptorGUI> e = m_panel->getEditor("v");
    ASSERT_TRUE(dynamic_cast<FloatDescriptorGUI*>(e.get()));
    EXPECT_EQ(e->getTypeChoice(), 1);
    wxChoice* choice = typeChoice();
    ASSERT_TRUE(choice);
    // Row 1, column 1: the type choice takes the row below the bool.
    EXPECT_EQ(cellOf(choice), wxGBPosition(1, 1));
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetSelection(), 0);
    // The editor sits one row lower, its input one column further right.
    EXPECT_EQ(cellOf(e->getMainWidget()), wxGBPosition(2, 2));

    // SetSelection sends no event in wxWidgets, so the pick is finished by handing the choice a
    // wxEVT_CHOICE event carrying item 1, as a user's click would.
    choice->SetSelection(1);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetInt(1);
    pick.SetEventObject(choice);
    choice->ProcessWindowEvent(pick);
    // The switch runs once the choice's handler has returned.
    ASSERT_TRUE(inkwave_test::pumpUntil([this] { return m_notifications == 1; }));
    EXPECT_TRUE(dynamic_cast<StringDescriptorGUI*>(m_panel->getEditor("v").get()));
    // The string alternative starts from its own default "text", not from the float value 0.25.
    EXPECT_EQ(value<std::string>("v"), "text");
    // The choice itself survived the rebuild.
    EXPECT_EQ(cellOf(choice), wxGBPosition(1, 1));
}

TEST_F(CreatorLayout, ASwitchThatRebuildsEverythingDestroysNoRunningControl) {
    // A descriptor without "default" makes every value push rebuild the grid,
    // the type choice that started the switch included.
    ParameterMap asFloat = typed("float", "v");
    asFloat["default"] = 0.5f;
    ParameterMap asText = typed("string", "v");
    asText["default"] = std::string("text");
    // The bool without a default comes first in the list, so every value push rebuilds the whole
    // grid while the switch is under way.
    m_panel->setDescriptors({typed("bool", "no_default"), asFloat, asText}, ParameterMap{{"v", 0.25f}});
    wxChoice* choice = typeChoice();
    ASSERT_TRUE(choice);
    choice->SetSelection(1);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetInt(1);
    pick.SetEventObject(choice);
    choice->ProcessWindowEvent(pick);
    // One notification and the string value show that the switch finished even though the choice
    // that raised it was rebuilt.
    ASSERT_TRUE(inkwave_test::pumpUntil([this] { return m_notifications == 1; }));
    EXPECT_EQ(value<std::string>("v"), "text");
}

namespace {

// Picks an item of a type choice as the user would; the switch runs once
// the choice's handler has returned.
void pickType(wxChoice* choice, int item)
{
    // Selecting first keeps the choice's shown item equal to the index the event carries.
    choice->SetSelection(item);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetInt(item);
    pick.SetEventObject(choice);
    choice->ProcessWindowEvent(pick);
}

// Builds a parameter_map descriptor holding a float radius (default 2) and a bool sharp. Its
// alternative name goes into both __descriptor_name__ and type_name, and the style word selects
// in_place or tabbed layout.
ParameterMap namedMap(const char* descriptorName, const char* style, const char* bind = "look")
{
    ParameterMap inner = named(typed("float", "radius"), "Radius");
    inner["default"] = 2.0f;
    ParameterMap d = named(typed("parameter_map", bind), "Look");
    d["parameter_map"] = std::vector<ParameterMap>{inner, named(typed("bool", "sharp"), "Sharp")};
    d["__descriptor_name__"] = std::string(descriptorName);
    // type_name is stored as a std::wstring converted through wxString.
    d["type_name"] = wxString(descriptorName).ToStdWstring();
    d["parameter_map_style"] = std::string(style);
    return d;
}

// The panel's own windows that no sizer holds: controls of an editor that a
// rebuild detached but left alive (drawn where they were, editable, dead).
std::vector<wxWindow*> strays(wxWindow* panel)
{
    std::vector<wxWindow*> found;
    for (wxWindow* child : panel->GetChildren())
        if (!child->IsTopLevel() && !child->GetContainingSizer()) found.push_back(child);
    return found;
}

// One alternative switch to run: name labels the trace and the screenshot file, and values are the
// panel's starting values.
struct SwitchCase {
    const char* name;
    std::vector<ParameterMap> alternatives;  // the first is shown first
    ParameterMap values;
};

std::vector<SwitchCase> switchCases()
{
    ParameterMap offset = named(typed("vec2", "v"), "Offset");
    offset["default"] = nk::math::vec2<float>(0.5f, 2.0f);
    ParameterMap amount = named(typed("float", "v"), "Offset");
    amount["default"] = 0.5f;
    ParameterMap text = named(typed("string", "v"), "Title");
    text["default"] = std::string("stack");
    // The span widens the string field to three columns, so the int that replaces it must not
    // leave controls in those cells.
    text["span"] = nk::math::vec2<int>(1, 3);
    ParameterMap count = named(typed("int", "v"), "Title");
    count["default"] = 3;
    return {
        {"vec2 to float", {offset, amount}, ParameterMap{{"v", nk::math::vec2<float>(0.5f, 2.0f)}}},
        {"string in a box to int", {text, count}, ParameterMap{{"v", std::string("stack")}}},
        {"map to map in place",
         {namedMap("soft", "in_place"), namedMap("hard", "in_place")},
         ParameterMap{{"look", ParameterMap{{"__descriptor_name__", std::string("soft")}}}}},
        // The type choice moves from the grid onto the map's page.
        {"float to a tabbed map", {amount, namedMap("soft", "tabbed", "v")}, ParameterMap{{"v", 0.25f}}},
    };
}

}  // namespace

TEST_F(CreatorLayout, SwitchingAnAlternativeLeavesNoControlOfTheOldEditor) {
    for (const SwitchCase& c : switchCases()) {
        SCOPED_TRACE(c.name);
        std::vector<ParameterMap> list = c.alternatives;
        // A bool placed after the alternatives checks that the switched editor does not leave
        // behind or cover the controls that follow it.
        list.push_back(named(typed("bool", "after"), "After"));
        m_panel->setDescriptors(list, c.values);
        showPanel();
        // The child count of the first build; the switch back must return to exactly this number.
        const size_t before = m_panel->GetChildren().size();
        ASSERT_TRUE(strays(m_panel).empty());
        wxChoice* choice = typeChoice();
        ASSERT_TRUE(choice);
        // m_notifications keeps counting across loop passes, so each wait is measured from this
        // baseline.
        const int notified = m_notifications;
        pickType(choice, 1);
        ASSERT_TRUE(inkwave_test::pumpUntil([&] { return m_notifications == notified + 1; }));
        showPanel();
        EXPECT_TRUE(strays(m_panel).empty()) << strays(m_panel).size() << " windows of the old editor left";
        std::string shot = std::string("alternative_switched_") + c.name;
        // Spaces in the case name become underscores so it can serve as a file name.
        std::replace(shot.begin(), shot.end(), ' ', '_');
        EXPECT_FALSE(inkwave_test::screenshot(m_frame, shot).empty());
        // And back: exactly the windows of the first build again.
        wxChoice* back = typeChoice();
        // After a switch to a tabbed map the type choice sits on a notebook page rather than in
        // the grid, so each page is searched with isTypeChoice until one turns up.
        for (size_t i = 0; !back && i < m_panel->getControlsCreator()->getPageBinds().size(); ++i)
            for (wxWindow* w : m_panel->getControlsCreator()->getNotebook()->GetPage(i)->GetChildren())
                if (m_panel->getControlsCreator()->isTypeChoice(w)) back = dynamic_cast<wxChoice*>(w);
        ASSERT_TRUE(back);
        pickType(back, 0);
        ASSERT_TRUE(inkwave_test::pumpUntil([&] { return m_notifications == notified + 2; }));
        EXPECT_TRUE(strays(m_panel).empty());
        // An equal count shows that the round trip neither leaked windows nor lost any.
        EXPECT_EQ(m_panel->GetChildren().size(), before);
    }
}

TEST_F(CreatorLayout, TypeChoicesThatWentWithTheirPageAreForgotten) {
    // A tabbed map with two named alternatives (its type choice sits on its
    // page) and a float/string bind (its choice sits in the grid).
    ParameterMap amount = named(typed("float", "v"), "Value");
    amount["default"] = 0.5f;
    ParameterMap text = named(typed("string", "v"), "Value");
    text["default"] = std::string("text");
    m_panel->setDescriptors({namedMap("soft", "tabbed"), namedMap("hard", "tabbed"), amount, text},
                            ParameterMap{{"v", 0.25f}});
    showPanel();
    ControlsCreator* creator = m_panel->getControlsCreator();
    wxAuiNotebook* notebook = creator->getNotebook();
    // Both tabbed alternatives share the bind "look", so the notebook holds one page for them.
    ASSERT_TRUE(notebook && notebook->GetPageCount() == 1);
    wxWindow* onPage = nullptr;
    for (wxWindow* w : notebook->GetPage(0)->GetChildren())
        if (creator->isTypeChoice(w)) onPage = w;
    ASSERT_TRUE(onPage);
    wxChoice* inGrid = typeChoice();
    ASSERT_TRUE(inGrid && creator->isTypeChoice(inGrid));

    // Switching the grid's bind rebuilds everything but the kept choices: the
    // notebook goes, and with it the choice on its page.
    pickType(inGrid, 1);
    ASSERT_TRUE(inkwave_test::pumpUntil([this] { return m_notifications == 1; }));
    // Only the stored pointer is compared here, so a window that was already destroyed must simply
    // be unknown to the creator.
    EXPECT_FALSE(creator->isTypeChoice(onPage)) << "a destroyed choice is still registered";
    EXPECT_TRUE(creator->isTypeChoice(inGrid));
    // The map's group has a type choice again, on its new page.
    notebook = creator->getNotebook();
    ASSERT_TRUE(notebook && notebook->GetPageCount() == 1);
    wxChoice* again = nullptr;
    for (wxWindow* w : notebook->GetPage(0)->GetChildren())
        if (creator->isTypeChoice(w)) again = dynamic_cast<wxChoice*>(w);
    ASSERT_TRUE(again);
    // The new page's choice again offers "soft" and "hard" and starts on the first.
    EXPECT_EQ(again->GetCount(), 2u);
    EXPECT_EQ(again->GetSelection(), 0);
}

TEST_F(CreatorLayout, ColumnsAndInvisibleEditors) {
    m_panel->Destroy();
    // Replaces the fixture's panel with one built with other layout arguments before any
    // descriptors are set.
    m_panel = new VornParamsPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 0, 1, 0, 2, 5);
    ParameterMap hidden = typed("bool", "hidden");
    hidden["visible"] = false;
    m_panel->setDescriptors({typed("bool", "a"), hidden, typed("bool", "b")},
                            ParameterMap{{"hidden", true}, {"a", true}});
    auto* a = dynamic_cast<BoolDescriptorGUI*>(m_panel->getEditor("a").get());
    auto* b = dynamic_cast<BoolDescriptorGUI*>(m_panel->getEditor("b").get());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(m_panel->getEditor("hidden"));
    // An invisible editor is still created and bound, but it builds no check box.
    EXPECT_FALSE(dynamic_cast<BoolDescriptorGUI*>(m_panel->getEditor("hidden").get())->getCheckBox());
    // A check box without label sits at col + 1 and takes 2 columns; its
    // editor takes 3 (the label's column stays its own).
    EXPECT_EQ(cellOf(a->getCheckBox()), wxGBPosition(0, 1));
    // Worked through: a's editor takes columns 0 to 2 with its box at 1, the hidden editor takes
    // no cell, so b's editor starts at column 3 and its box sits at 3 + 1 = 4 on the same row.
    EXPECT_EQ(cellOf(b->getCheckBox()), wxGBPosition(0, 4));
    // The hidden editor still holds the true value the panel was given.
    EXPECT_TRUE(value<bool>("hidden"));
}
