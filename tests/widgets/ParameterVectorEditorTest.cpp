// The parameter vector editor: items labelled by their names, rebuilt only
// when the list differs, an item edit reported as the whole list under the
// editor's bind (item maps kept), the frame styles and long lists bounded.
#include <gtest/gtest.h>

#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DarkTheme.h"
#include "NestedEditorsSupport.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/NestedParamsPanel.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/ParameterMapDescriptorGUI.h"
#include "widgets/params/ParameterVectorDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;

namespace {

// A vector's value is a list of std::any. Items are normally item maps, but the first test also
// puts a plain string in, to check that such an item still gets an editor.
typedef std::vector<std::any> ItemList;

// An empty name leaves the "name" key out altogether. That is the case in which an item's label
// falls back to the bare item descriptor name.
ParameterMap item(const std::wstring& name, float value)
{
    ParameterMap m;
    if (!name.empty()) m["name"] = name;
    m["value"] = value;
    return m;
}

// The item descriptor is a float bound to "w", built with 1.0 as its third argument and renamed
// "Weight"; a non-map item in the first test reports exactly that 1.0. Without a frame argument no
// "parameter_map_style" key is set, and the panel then draws a static box titled "Weights".
ParameterMap vectorDescriptor(const char* frame = nullptr)
{
    ParameterMap weight = plainDescriptor("w", "float", 1.0f);
    weight["name"] = std::wstring(L"Weight");
    ParameterMap d;
    d["bind"] = std::string("weights");
    d["type"] = std::string("parameter_vector");
    d["name"] = std::wstring(L"Weights");
    d["parameter_map"] = weight;
    if (frame) d["parameter_map_style"] = std::string(frame);
    return d;
}

// Nested item editors are bound by their index as text ("0", "1", ...). An unknown bind yields an
// empty label rather than a failure.
std::wstring labelOf(VornParamsPanel* panel, const std::string& bind)
{
    std::wstring name;
    if (auto e = panel->getEditor(bind)) nk::get_param("name", e->getDescriptor(), name);
    return name;
}

class ParameterVectors : public PanelTest {
protected:
    // Looked up on every call because a value that is not a list makes the panel recreate the
    // vector editor.
    ParameterVectorDescriptorGUI* vec() { return editor<ParameterVectorDescriptorGUI*>("weights"); }
    // Only the panel's direct children are searched, so a box made inside a nested panel does not
    // count.
    bool hasStaticBox(const wxString& label)
    {
        for (wxWindow* child : m_panel->GetChildren())
            if (auto* box = dynamic_cast<wxStaticBox*>(child))
                if (box->GetLabel() == label) return true;
        return false;
    }
};

}  // namespace

TEST_F(ParameterVectors, ItemsAreLabelledAndAnEditReportsTheWholeList)
{
    ItemList items = {item(L"Red", 0.25f), item(L"", 0.5f), std::string("not a map")};
    m_panel->setDescriptors({vectorDescriptor()}, ParameterMap{{"weights", items}});
    showPanel();
    VornParamsPanel* nested = vec()->getNestedPanel();
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->getEditors().size(), 3u);
    // A named item's label joins the item descriptor name and the item name with " - ". The
    // unnamed map and the non-map value both show just "Weight".
    EXPECT_EQ(labelOf(nested, "0"), L"Weight - Red");
    EXPECT_EQ(labelOf(nested, "1"), L"Weight");
    EXPECT_EQ(labelOf(nested, "2"), L"Weight");
    auto* second = dynamic_cast<FloatDescriptorGUI*>(nested->getEditor("1").get());
    ASSERT_TRUE(second);
    // The float shows two decimals, so 0.5 becomes "0.50".
    EXPECT_EQ(second->getTextCtrl()->GetValue(), "0.50");
    EXPECT_TRUE(hasStaticBox("Weights"));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "parameter_vector").empty());

    // Records getParameters(true) instead of the fixture's whole map. After one item edit it holds
    // the single key "weights", so an item edit is reported under the vector's bind.
    m_panel->m_paramsChangedCallback = [this] {
        ++m_notifications;
        m_lastWhole = m_panel->getParameters(true);
    };
    commit(second->getTextCtrl(), "0.75");
    EXPECT_EQ(m_notifications, 1);
    ASSERT_EQ(m_lastWhole.size(), 1u);
    // The report is the whole three-item list: item 0 keeps its name, item 1 carries the edit, and
    // the non-map item comes back as a map holding the item default 1.0.
    const ItemList& reported = std::any_cast<const ItemList&>(m_lastWhole.at("weights"));
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(std::any_cast<std::wstring>(std::any_cast<ParameterMap>(reported[0]).at("name")), L"Red");
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(reported[1]).at("value")), 0.75f);
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(reported[2]).at("value")), 1.0f);

    // The reported list shows again without a rebuild: the editors stay.
    std::shared_ptr<ParamDescriptorGUI> before = nested->getEditor("1");
    // Feeding back what getParameters(false) returns gives a list equal to the shown one, so the
    // same editor object must survive.
    m_panel->setParameters(m_panel->getParameters(false));
    EXPECT_EQ(nested->getEditor("1"), before);
    EXPECT_EQ(second->getTextCtrl()->GetValue(), "0.75");
}

TEST_F(ParameterVectors, OnlyADifferentListRebuildsTheItems)
{
    ItemList items = {item(L"A", 1.0f), item(L"B", 2.0f)};
    m_panel->setDescriptors({vectorDescriptor()}, ParameterMap{{"weights", items}});
    VornParamsPanel* nested = vec()->getNestedPanel();
    std::shared_ptr<ParamDescriptorGUI> first = nested->getEditor("0");
    // An equal list, built afresh from equal item maps, still counts as unchanged.
    m_panel->setParameters(ParameterMap{{"weights", ItemList{item(L"A", 1.0f), item(L"B", 2.0f)}}});
    EXPECT_EQ(nested->getEditor("0"), first);
    // Same names, another value: every item editor is new.
    m_panel->setParameters(ParameterMap{{"weights", ItemList{item(L"A", 1.0f), item(L"B", 3.0f)}}});
    EXPECT_NE(nested->getEditor("0"), first);
    // The rebuilt item 1 shows the new value 3 as "3.00".
    EXPECT_EQ(dynamic_cast<FloatDescriptorGUI*>(nested->getEditor("1").get())->getTextCtrl()->GetValue(), "3.00");
    // Not a list: the default list (none here: empty). A value of another
    // type rebuilds the panel's editors, so the vector editor is a new one.
    m_panel->setParameters(ParameterMap{{"weights", 5}});
    ASSERT_TRUE(vec() && vec()->getNestedPanel());
    EXPECT_TRUE(vec()->getNestedPanel()->getEditors().empty());
    // The int 5 is not stored; the bind reads back as an empty list.
    EXPECT_TRUE(std::any_cast<ItemList>(m_panel->getParameters(false).at("weights")).empty());
}

TEST_F(ParameterVectors, FrameStyleAndAnEmptyList)
{
    // The "plain" style drops the static box, and an empty parameter map gives the vector no items
    // at all.
    m_panel->setDescriptors({vectorDescriptor("plain")}, ParameterMap());
    showPanel();
    EXPECT_FALSE(hasStaticBox("Weights"));
    EXPECT_TRUE(vec()->getNestedPanel()->getEditors().empty());
    // Four columns are reported even with no items.
    EXPECT_EQ(vec()->getColumns(), 4);
    // Describing again without a style brings the box back, so the frame follows the current
    // descriptor, not the previous one.
    m_panel->setDescriptors({vectorDescriptor()}, ParameterMap());
    EXPECT_TRUE(hasStaticBox("Weights"));
}

TEST_F(ParameterVectors, AHundredThousandItemsBuildABoundedPanelAndKeepTheRest)
{
    ItemList items;
    // Item i is named "i" followed by i and holds the value i, so item 99999 holds 99999.0.
    for (int i = 0; i < 100000; ++i) items.push_back(item(L"i" + std::to_wstring(i), static_cast<float>(i)));
    m_panel->setDescriptors({vectorDescriptor()}, ParameterMap{{"weights", items}});
    showPanel();
    VornParamsPanel* nested = vec()->getNestedPanel();
    // Only kMaxNestedEditors editors are built and the note counts the rest. With 99800 of 100000
    // left out, the cap here is 200.
    EXPECT_EQ(nested->getEditors().size(), kMaxNestedEditors);
    ASSERT_TRUE(vec()->getHiddenItemsNote());
    EXPECT_TRUE(vec()->getHiddenItemsNote()->IsShown());
    EXPECT_EQ(vec()->getHiddenItemsNote()->GetLabel(), "99800 more items are not shown");

    // Item 3 lies in the built part. After its edit the stored list still has all 100000 items,
    // and the last one, never shown, keeps its value.
    commit(dynamic_cast<FloatDescriptorGUI*>(nested->getEditor("3").get())->getTextCtrl(), "42");
    const ItemList& list = std::any_cast<const ItemList&>(m_panel->getParameters(false).at("weights"));
    ASSERT_EQ(list.size(), 100000u);
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(list[3]).at("value")), 42.0f);
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(list[99999]).at("value")), 99999.0f);
}

TEST_F(ParameterVectors, InsideANestedMapAnItemEditReachesTheTop)
{
    // The vector sits inside a "tabbed" map editor bound "group", and its list is given nested
    // under "group" in the same shape.
    ParameterMap outer = mapDescriptor("group", L"Group", {vectorDescriptor()}, "tabbed");
    ItemList items = {item(L"Red", 0.25f)};
    m_panel->setDescriptors({outer}, ParameterMap{{"group", ParameterMap{{"weights", items}}}});
    showPanel();
    auto* map = editor<ParameterMapDescriptorGUI*>("group");
    ASSERT_TRUE(map && map->getNestedPanel());
    auto* vectorEditor = dynamic_cast<ParameterVectorDescriptorGUI*>(map->getNestedPanel()->getEditor("weights").get());
    ASSERT_TRUE(vectorEditor && vectorEditor->getNestedPanel());
    commit(dynamic_cast<FloatDescriptorGUI*>(vectorEditor->getNestedPanel()->getEditor("0").get())->getTextCtrl(),
           "0.5");
    // This test keeps the fixture's callback, so m_lastWhole is the whole top-level map. The edit
    // must travel up through the map editor into the group's list.
    EXPECT_EQ(m_notifications, 1);
    const ParameterMap& group = std::any_cast<const ParameterMap&>(m_lastWhole.at("group"));
    const ItemList& list = std::any_cast<const ItemList&>(group.at("weights"));
    EXPECT_FLOAT_EQ(std::any_cast<float>(std::any_cast<ParameterMap>(list[0]).at("value")), 0.5f);

    // The flag is static, so it is set before setDescriptors builds the editors and cleared again
    // at the end for the tests that follow.
    ParamDescriptorGUI::m_bUseCustomControls = true;
    std::shared_ptr<VornGraphicLayout> theme = darkTheme();
    m_panel->setGraphicLayout(theme);
    // The frame background is set from the theme's colour 0, not only the panel's layout.
    m_frame->SetBackgroundColour(theme->getColor(0));
    m_panel->setDescriptors({vectorDescriptor()},
                            ParameterMap{{"weights", ItemList{item(L"Red", 0.25f), item(L"Green", 0.5f)}}});
    showPanel();
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "parameter_vector_dark").empty());
    ParamDescriptorGUI::m_bUseCustomControls = false;
}
