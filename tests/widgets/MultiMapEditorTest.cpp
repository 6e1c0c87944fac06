// The multi-map editor: items listed by name above one notebook page each,
// added, removed and moved through real clicks on its buttons; every change,
// an edit inside an item included, reaches the top panel later as a change
// of the multi-map's own bind; a bounded number of items is built.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>

#include "DarkTheme.h"
#include "ListEditorSupport.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/MultiMapDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;
using inkwave_test::pumpUntil;

namespace {

ParameterMap field(const char* bind, const char* type, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = std::wstring(wxString(bind).ToStdWstring());
    d["default"] = def;
    return d;
}

ParameterMap multiMapDescriptor()
{
    // The items' descriptor shares the multi-map's bind: the panel copies the
    // entries "<bind> N" by it.
    ParameterMap item;
    item["bind"] = std::string("lights");
    item["type"] = std::string("parameter_map");
    item["name"] = std::wstring(L"Light");
    item["__descriptor_name__"] = std::string("light");
    item["parameter_map"] =
        std::vector<ParameterMap>{field("power", "float", 1.0f), field("label", "string", std::string("lamp")),
                                  field("name", "string", std::wstring())};
    ParameterMap d;
    d["bind"] = std::string("lights");
    d["type"] = std::string("multi_map");
    d["name"] = std::wstring(L"Light");
    d["parameter_map_style"] = std::string("tabbed");
    d["parameter_map"] = std::vector<ParameterMap>{item};
    return d;
}

ParameterMap light(float power)
{
    ParameterMap m;
    m["power"] = power;
    m["label"] = std::string("lamp");
    m["__descriptor_name__"] = std::string("light");
    return m;
}

ParameterMap lights(int count)
{
    ParameterMap value;
    for (int i = 1; i <= count; ++i) value["lights " + std::to_string(i)] = light(static_cast<float>(i));
    return value;
}

class MultiMap : public PanelTest {
protected:
    MultiMapDescriptorGUI* build(const ParameterMap& value, const ParameterMap& descriptor = multiMapDescriptor())
    {
        ParameterMap values;
        values["lights"] = value;
        m_panel->setDescriptors({descriptor}, values);
        showPanel(520);
        return editor<MultiMapDescriptorGUI*>("lights");
    }

    // The items of the reported multi-map: key -> power.
    std::map<std::string, float> reported()
    {
        std::map<std::string, float> items;
        const auto it = m_lastWhole.find("lights");
        if (it == m_lastWhole.end()) return items;
        for (const auto& entry : std::any_cast<const ParameterMap&>(it->second))
            if (const auto* item = std::any_cast<ParameterMap>(&entry.second))
                items[entry.first] = nk::fparam("power", *item);
        return items;
    }

    std::vector<wxString> rows(MultiMapDescriptorGUI* e)
    {
        std::vector<wxString> texts;
        for (long i = 0; i < e->getList()->GetItemCount(); ++i) texts.push_back(e->getList()->GetItemText(i));
        return texts;
    }

    void selectRow(MultiMapDescriptorGUI* e, long row) { ASSERT_TRUE(clickRow(e->getList(), row)); }

    // Clicks a button; answers whether the top panel heard of a change.
    bool press(MultiMapDescriptorGUI* e, ListEditorButtons::Kind kind, bool expectChange = true)
    {
        return clickAndHear(e->getButton(kind), m_notifications, expectChange);
    }

    int page(MultiMapDescriptorGUI* e) { return e->getNestedPanel()->getControlsCreator()->getNotebook()->GetSelection(); }
};

typedef std::vector<wxString> Texts;
typedef std::map<std::string, float> Items;

}  // namespace

TEST_F(MultiMap, ListsItemsWithPagesAndFollowsTheSelection)
{
    MultiMapDescriptorGUI* e = build(lights(3));
    ASSERT_TRUE(e && e->getList() && e->getNestedPanel());
    EXPECT_EQ(rows(e), (Texts{"Light 1", "Light 2", "Light 3"}));
    wxAuiNotebook* notebook = e->getNestedPanel()->getControlsCreator()->getNotebook();
    ASSERT_TRUE(notebook);
    EXPECT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetPageText(1), "Light 2");
    EXPECT_EQ(selectedRow(e->getList()), 0);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "multi_map_native").empty());
    // A row picks its page, a page its row.
    selectRow(e, 2);
    EXPECT_EQ(page(e), 2);
    notebook->SetSelection(1);
    inkwave_test::pumpEvents();
    EXPECT_NE(e->getList()->GetItemState(1, wxLIST_STATE_SELECTED), 0);
    EXPECT_EQ(m_notifications, 0);
}

TEST_F(MultiMap, AddRemoveAndMoveThroughRealClicks)
{
    // The owner hears of additions, removals and swaps.
    std::vector<std::string> told;
    ParameterMap d = multiMapDescriptor();
    d["__add_callback__"] = MultiMapDescriptorGUI::ItemCallback([&](const std::string& k) { told.push_back("+" + k); });
    d["__remove_callback__"] =
        MultiMapDescriptorGUI::ItemCallback([&](const std::string& k) { told.push_back("-" + k); });
    d["__swap_callback__"] = MultiMapDescriptorGUI::SwapCallback(
        [&](const std::string& a, const std::string& b) { told.push_back(a + "<>" + b); });
    // An empty function counts as none.
    d["__list_name_callback__"] = MultiMapDescriptorGUI::ListNameCallback();
    MultiMapDescriptorGUI* e = build(lights(3), d);
    ASSERT_TRUE(e);
    // Add: the next free number, reported later under the outer bind.
    ASSERT_TRUE(press(e, ListEditorButtons::Add));
    EXPECT_EQ(reported(), (Items{{"lights 1", 1}, {"lights 2", 2}, {"lights 3", 3}, {"lights 4", 1}}));
    EXPECT_EQ(rows(e).back(), "Light 4");
    EXPECT_EQ(m_panel->getParameters(true).count("lights"), 1u);

    // Remove item 2; the next addition reuses its number.
    selectRow(e, 1);
    ASSERT_TRUE(press(e, ListEditorButtons::Remove));
    EXPECT_EQ(reported(), (Items{{"lights 1", 1}, {"lights 3", 3}, {"lights 4", 1}}));
    ASSERT_TRUE(press(e, ListEditorButtons::Add));
    EXPECT_EQ(reported(), (Items{{"lights 1", 1}, {"lights 2", 1}, {"lights 3", 3}, {"lights 4", 1}}));

    // Move: values travel, keys stay.
    m_panel->setParameters(ParameterMap{{"lights", std::any(lights(3))}});
    selectRow(e, 1);
    ASSERT_TRUE(press(e, ListEditorButtons::Up));
    EXPECT_EQ(reported(), (Items{{"lights 1", 2}, {"lights 2", 1}, {"lights 3", 3}}));
    EXPECT_EQ(selectedRow(e->getList()), 0);
    EXPECT_EQ(page(e), 0);
    EXPECT_FALSE(press(e, ListEditorButtons::Up, false));  // the first row stays
    selectRow(e, 2);
    EXPECT_FALSE(press(e, ListEditorButtons::Down, false));  // so does the last
    selectRow(e, 1);
    ASSERT_TRUE(press(e, ListEditorButtons::Down));
    EXPECT_EQ(reported(), (Items{{"lights 1", 2}, {"lights 2", 3}, {"lights 3", 1}}));
    EXPECT_EQ(page(e), 2);
    EXPECT_EQ(told, (std::vector<std::string>{"+lights 4", "-lights 2", "+lights 2", "lights 1<>lights 2",
                                              "lights 2<>lights 3"}));

    // Nothing selected: remove and moves do nothing.
    for (long i = 0; i < e->getList()->GetItemCount(); ++i) e->getList()->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(press(e, ListEditorButtons::Remove, false));
    EXPECT_FALSE(press(e, ListEditorButtons::Up, false));
    EXPECT_FALSE(press(e, ListEditorButtons::Down, false));
    EXPECT_EQ(e->getList()->GetItemCount(), 3);
}

TEST_F(MultiMap, AnEditInsideAnItemReachesTheTopAsTheMultiMapsBind)
{
    MultiMapDescriptorGUI* e = build(lights(2));
    ASSERT_TRUE(e);
    std::vector<std::string> heard;
    m_panel->m_paramsChangedCallback = [&] {
        ++m_notifications;
        m_lastWhole = m_panel->getParameters(false);
        for (const auto& entry : m_panel->getParameters(true)) heard.push_back(entry.first);
    };
    // The item's own editor commits a new value into the nested panel, as
    // the nested-map editor does after an edit in its controls.
    std::shared_ptr<ParamDescriptorGUI> item = e->getNestedPanel()->getEditor("lights 2");
    ASSERT_TRUE(item);
    item->set(light(7.5f));
    item->changed();
    // The report is deferred to a later turn of the event loop.
    EXPECT_EQ(m_notifications, 0);
    ASSERT_TRUE(pumpUntil([&] { return m_notifications == 1; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"lights"}));
    EXPECT_EQ(reported(), (Items{{"lights 1", 1}, {"lights 2", 7.5f}}));
}

TEST_F(MultiMap, NamesAndTheDefaultSelection)
{
    ParameterMap d = multiMapDescriptor();
    d["default"] = std::string("lights 3");
    d["read_only"] = true;
    d["__list_name_from_par__"] = true;
    int calls = 0;
    d["__list_name_callback__"] = MultiMapDescriptorGUI::ListNameCallback(
        [&](const std::string& key, int, std::any, std::wstring& name) {
            ++calls;
            name = L"ignored";
            return key == "lights 1" ? (name = L"First", true) : false;
        });
    ParameterMap value = lights(3);
    std::any_cast<ParameterMap&>(value["lights 2"])["name"] = std::wstring(L"Kitchen");
    MultiMapDescriptorGUI* e = build(value, d);
    ASSERT_TRUE(e);
    // The callback decides item 1; item 2 names itself; item 3 gets the
    // default name by its position, whatever the callback wrote.
    EXPECT_EQ(rows(e), (Texts{"First", "Kitchen", "Light 3"}));
    EXPECT_GE(calls, 3);
    EXPECT_EQ(selectedRow(e->getList()), 2);
    EXPECT_FALSE(e->getList()->IsEnabled());
    EXPECT_FALSE(e->getButton(ListEditorButtons::Add)->IsEnabled());
}

TEST_F(MultiMap, BuildsABoundedNumberOfItemsAndKeepsTheRest)
{
    const int count = MultiMapDescriptorGUI::kMaxItems + 50;
    MultiMapDescriptorGUI* e = build(lights(count));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getList()->GetItemCount(), MultiMapDescriptorGUI::kMaxItems);
    EXPECT_EQ(e->getNestedPanel()->getControlsCreator()->getNotebook()->GetPageCount(),
              static_cast<size_t>(MultiMapDescriptorGUI::kMaxItems));
    selectRow(e, 0);
    ASSERT_TRUE(press(e, ListEditorButtons::Remove));
    // Items past the shown ones stay in the value.
    EXPECT_EQ(reported().size(), static_cast<size_t>(count - 1));
}

TEST_F(MultiMap, TheCurrentDirectoryStaysAndTheDarkThemeShows)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    m_panel->setContextName(wxString::FromUTF8(before.string()));
    m_panel->setGraphicLayout(darkTheme());
    m_frame->SetBackgroundColour(darkTheme()->getColor(0));
    fs::current_path(fs::temp_directory_path());
    MultiMapDescriptorGUI* e = build(lights(2));
    ASSERT_TRUE(e);
    EXPECT_EQ(fs::current_path(), fs::temp_directory_path());
    fs::current_path(before);
    // The icons came from the context folder (the extension's, 16 pixels).
    EXPECT_EQ(e->getButton(ListEditorButtons::Add)->GetBitmap().GetSize(), wxSize(16, 16));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "multi_map_dark").empty());
}

TEST_F(MultiMap, APendingReportDiesWithItsEditor)
{
    MultiMapDescriptorGUI* e = build(lights(2));
    ASSERT_TRUE(e);
    std::shared_ptr<ParamDescriptorGUI> item = e->getNestedPanel()->getEditor("lights 1");
    ASSERT_TRUE(item);
    item->set(light(3.0f));
    item->changed();
    // The owner replaces the panel's content before the report runs: the
    // editor, its nested panel and its queued report go together.
    m_panel->setDescriptors({}, ParameterMap());
    inkwave_test::pumpEvents();
    EXPECT_EQ(m_notifications, 0);
    // Built again, the old nested panel is gone from the outer one.
    e = build(lights(1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getNestedPanel()->getParentParamsPanel(), m_panel);
}
