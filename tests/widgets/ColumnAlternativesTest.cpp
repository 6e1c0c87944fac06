// Alternatives in a panel laid out in columns: each type choice sits above
// its own editor, inside the panel and clear of every other control, and the
// user switches the alternative with it (a real click and keys).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>

#include "support/WxTestSupport.h"
#include "widgets/params/NumericDescriptorGUI.h"
#include "widgets/params/StringDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

using namespace VornholtWidgets;

namespace {

ParameterMap field(const char* bind, const char* type, const wchar_t* name, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = std::wstring(name);
    d["default"] = def;
    return d;
}

std::string describe(wxWindow* w, const wxRect& r)
{
    std::ostringstream text;
    text << wxString(w->GetClassInfo()->GetClassName()).utf8_str().data() << " \"" << w->GetLabel().utf8_str().data()
         << "\" at (" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return text.str();
}

class ColumnAlternatives : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        if (IsSkipped()) return;
        // Columns (orientation 1), border 2, as a panel file asks for them.
        m_panel = new VornParamsPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 15, 1, 0,
                                      2, 5);
        m_panel->m_paramsChangedCallback = [this] { ++m_notifications; };
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_panel, 0, wxALL, 0);
        m_frame->SetSizer(sizer);
    }

    void showPanel()
    {
        m_frame->Layout();
        const wxSize best = m_panel->GetBestSize();
        showFrame(wxSize(best.x + 10, best.y + 10));
        m_panel->SetSize(best);
        inkwave_test::pumpEvents();
    }

    // Every shown control of the panel lies inside it, none over another.
    void expectPlacedApart()
    {
        std::vector<std::pair<wxWindow*, wxRect>> shown;
        const wxRect whole(m_panel->GetSize());
        for (wxWindow* child : m_panel->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShownOnScreen() || child->GetRect().IsEmpty()) continue;
            const wxRect r = child->GetRect();
            EXPECT_TRUE(whole.Contains(r)) << "outside the panel " << whole.width << "x" << whole.height << ": "
                                           << describe(child, r);
            for (const auto& other : shown)
                EXPECT_FALSE(other.second.Intersects(r))
                    << "on top of each other: " << describe(other.first, other.second) << " and " << describe(child, r);
            shown.emplace_back(child, r);
        }
        EXPECT_GE(shown.size(), 5u);
    }

    std::vector<wxChoice*> typeChoices() const
    {
        std::vector<wxChoice*> found;
        for (wxSizerItem* item : m_panel->getGrid()->GetChildren())
            if (auto* c = dynamic_cast<wxChoice*>(item->GetWindow())) found.push_back(c);
        return found;
    }

    VornParamsPanel* m_panel = nullptr;
    int m_notifications = 0;
};

}  // namespace

TEST_F(ColumnAlternatives, TypeChoicesSitAboveTheirEditorsAndSwitchWithARealClick)
{
    // A plain editor, a float/text alternative, another plain editor, and a
    // second alternative (int/text) at the end: choices after and before
    // editors of their own and of others.
    const std::vector<ParameterMap> list = {
        field("before", "bool", L"Before", false),
        field("amount", "float", L"Amount", 0.5f),
        field("amount", "string", L"Amount", std::string("half")),
        field("middle", "float", L"Middle", 1.0f),
        field("count", "int", L"Count", 3),
        field("count", "string", L"Count", std::string("three")),
    };
    ParameterMap values;
    values["amount"] = 0.5f;
    values["count"] = 3;
    m_panel->setDescriptors(list, values);
    showPanel();
    {
        SCOPED_TRACE("as built");
        expectPlacedApart();
    }
    const std::vector<wxChoice*> choices = typeChoices();
    ASSERT_EQ(choices.size(), 2u);
    // Each choice stands above its own editor's input.
    const auto above = [](wxWindow* choice, wxWindow* input) {
        return choice->GetRect().GetBottom() < input->GetRect().GetTop() &&
               choice->GetRect().GetLeft() <= input->GetRect().GetRight() &&
               input->GetRect().GetLeft() <= choice->GetRect().GetRight();
    };
    EXPECT_TRUE(above(choices[0], m_panel->getEditor("amount")->getMainWidget()));
    EXPECT_TRUE(above(choices[1], m_panel->getEditor("count")->getMainWidget()));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "column_alternatives_built").empty());

    // The user opens the first type choice with the mouse and picks the text
    // alternative with the keys of its list.
    wxChoice* amountChoice = choices[0];
    ASSERT_EQ(amountChoice->GetSelection(), 0);
    inkwave_test::movePointer(wxPoint(1000, 900));
    inkwave_test::focusTopLevel(m_frame);
    ASSERT_TRUE(inkwave_test::clickAt(amountChoice));
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return inkwave_test::popupShown(amountChoice); }));
    ASSERT_TRUE(inkwave_test::pressKeys("Down"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    ASSERT_TRUE(inkwave_test::pumpUntil([&] { return m_notifications >= 1; }))
        << "the alternative did not switch";
    inkwave_test::pumpEvents();

    EXPECT_TRUE(dynamic_cast<StringDescriptorGUI*>(m_panel->getEditor("amount").get()));
    EXPECT_FALSE(dynamic_cast<NumericDescriptorGUI*>(m_panel->getEditor("amount").get()));
    const ParameterMap& whole = m_panel->getParameters(false);
    ASSERT_TRUE(whole.count("amount"));
    const std::string* text = std::any_cast<std::string>(&whole.at("amount"));
    ASSERT_TRUE(text) << "the value is not the text alternative's";
    EXPECT_EQ(*text, "half");
    m_frame->Layout();
    showPanel();
    {
        SCOPED_TRACE("after the switch");
        expectPlacedApart();
    }
    const std::vector<wxChoice*> after = typeChoices();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]->GetSelection(), 1);
    EXPECT_TRUE(above(after[0], m_panel->getEditor("amount")->getMainWidget()));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "column_alternatives_switched").empty());
}
