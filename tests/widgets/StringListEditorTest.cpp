// The string list editor: the value forms it accepts, add, remove and move
// through real clicks on its buttons, renaming in place reported after the
// edit, and icons found under the context folder without a change of the
// current directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "DarkTheme.h"
#include "ListEditorSupport.h"
#include "ParamsPanelSupport.h"
#include "widgets/params/StringListDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;
using inkwave_test::pumpUntil;

namespace {

ParameterMap listDescriptor(const std::any& def = std::any())
{
    ParameterMap d;
    d["bind"] = std::string("names");
    d["type"] = std::string("string_list");
    d["name"] = std::wstring(L"Names");
    d["size"] = wxSize(220, 140);
    if (def.has_value()) d["default"] = def;
    return d;
}

class StringList : public PanelTest {
protected:
    StringListDescriptorGUI* build(const std::any& value, const std::any& def = std::any())
    {
        ParameterMap values;
        values["names"] = value;
        m_panel->setDescriptors({listDescriptor(def)}, values);
        showPanel();
        return editor<StringListDescriptorGUI*>("names");
    }

    void selectRow(StringListDescriptorGUI* e, long row) { ASSERT_TRUE(clickRow(e->getList(), row)); }

    void press(StringListDescriptorGUI* e, ListEditorButtons::Kind kind, bool expectChange = true)
    {
        clickAndHear(e->getButton(kind), m_notifications, expectChange);
    }

    std::vector<std::wstring> reported() { return value<std::vector<std::wstring>>("names"); }

    long selected(StringListDescriptorGUI* e) { return selectedRow(e->getList()); }
};

typedef std::vector<std::wstring> Texts;

}  // namespace

TEST_F(StringList, ShowsEachValueFormAndFallsBackToTheDefault)
{
    struct Case {
        const char* what;
        std::any value;
        std::any def;
        Texts shown;
    } cases[] = {
        {"UTF-8 strings", std::vector<std::string>{"a", "b\xc3\xa9"}, {}, {L"a", L"b\u00e9"}},
        {"wide strings", std::vector<std::wstring>{L"a", L"b\u00e9"}, {}, {L"a", L"b\u00e9"}},
        {"an int, with a default", 7, std::vector<std::string>{"x", "y"}, {L"x", L"y"}},
        {"an int, no default", 7, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringListDescriptorGUI* e = build(c.value, c.def);
        ASSERT_TRUE(e && e->getList());
        EXPECT_EQ(e->getItems(), c.shown);
        // The panel holds the accepted form (UTF-8) until an edit reports.
        const auto* stored = std::any_cast<std::vector<std::string>>(&e->get());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), c.shown.size());
    }
    EXPECT_EQ(m_notifications, 0);
}

TEST_F(StringList, AddRemoveAndMoveThroughRealClicks)
{
    StringListDescriptorGUI* e = build(std::vector<std::string>{"a", "b", "c"});
    ASSERT_TRUE(e);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "string_list_native").empty());

    // Up with b selected: b, a, c, b still selected.
    selectRow(e, 1);
    press(e, ListEditorButtons::Up);
    EXPECT_EQ(reported(), (Texts{L"b", L"a", L"c"}));
    EXPECT_EQ(selected(e), 0);
    // Up again at the top changes nothing.
    const int afterUp = m_notifications;
    press(e, ListEditorButtons::Up, false);
    EXPECT_EQ(m_notifications, afterUp);

    // Down from c (the last row) changes nothing; from b it moves.
    selectRow(e, 2);
    press(e, ListEditorButtons::Down, false);
    EXPECT_EQ(m_notifications, afterUp);
    selectRow(e, 0);
    press(e, ListEditorButtons::Down);
    EXPECT_EQ(reported(), (Texts{L"a", L"b", L"c"}));
    EXPECT_EQ(selected(e), 1);

    // Add puts "New item" first.
    press(e, ListEditorButtons::Add);
    EXPECT_EQ(reported(), (Texts{L"New item", L"a", L"b", L"c"}));

    // Remove takes the selected row; with none selected it does nothing.
    selectRow(e, 3);
    press(e, ListEditorButtons::Remove);
    EXPECT_EQ(reported(), (Texts{L"New item", L"a", L"b"}));
    const int afterRemove = m_notifications;
    for (long i = 0; i < e->getList()->GetItemCount(); ++i) e->getList()->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    press(e, ListEditorButtons::Remove, false);
    EXPECT_EQ(m_notifications, afterRemove);
    EXPECT_EQ(e->getItems(), (Texts{L"New item", L"a", L"b"}));
}

TEST_F(StringList, RenameIsReportedAfterTheListTookTheText)
{
    StringListDescriptorGUI* e = build(std::vector<std::string>{"a", "b"});
    ASSERT_TRUE(e);
    int duringEdit = -1;
    e->getList()->Bind(wxEVT_LIST_END_LABEL_EDIT, [&](wxListEvent& event) {
        duringEdit = m_notifications;
        event.Skip();
    });
    wxTextCtrl* field = e->getList()->EditLabel(1);
    ASSERT_TRUE(field);
    field->SetValue("bee");
    // Enter in the field ends the edit, as when the user presses it.
    wxKeyEvent enter(wxEVT_CHAR);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(enter);
    ASSERT_TRUE(pumpUntil([&] { return m_notifications == 1; }));
    EXPECT_EQ(duringEdit, 0);
    EXPECT_EQ(reported(), (Texts{L"a", L"bee"}));
}

TEST_F(StringList, IconsComeFromTheContextFolderAndTheCurrentDirectoryStays)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(inkwave_test::screenshotFolder()) / "string_list_context";
    fs::create_directories(folder / "Icons");
    wxImage marker(20, 20);
    marker.SetRGB(wxRect(0, 0, 20, 20), 200, 30, 30);
    marker.InitAlpha();
    ASSERT_TRUE(marker.SaveFile((folder / "Icons" / "paramsPanelPlus.png").string(), wxBITMAP_TYPE_PNG));

    const fs::path before = fs::current_path();
    m_panel->setContextName(wxString::FromUTF8(folder.string()));
    StringListDescriptorGUI* e = build(std::vector<std::string>{"a"});
    ASSERT_TRUE(e);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(e->getButton(ListEditorButtons::Add)->GetBitmap().GetSize(), wxSize(20, 20));
    // The other icons are missing there: the stock ones stand in.
    EXPECT_TRUE(e->getButton(ListEditorButtons::Up)->GetBitmap().IsOk());

    // A context folder that does not exist changes nothing either.
    m_panel->setContextName("/nonexistent/folder");
    e = build(std::vector<std::string>{"a"});
    ASSERT_TRUE(e);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(e->getButton(ListEditorButtons::Down)->GetBitmap().IsOk());
}

TEST_F(StringList, DarkTheme)
{
    m_panel->setGraphicLayout(darkTheme());
    m_frame->SetBackgroundColour(darkTheme()->getColor(0));
    StringListDescriptorGUI* e = build(std::vector<std::string>{"first", "second", "third"});
    ASSERT_TRUE(e);
    e->getList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "string_list_dark").empty());
}
