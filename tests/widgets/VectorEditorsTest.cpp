// The vector editors: component limits and labels, the vector reported under
// its own bind after a component edit (by real typing too), ill-typed values,
// the compact layout, and pictures in the native and the dark look.
#include <gtest/gtest.h>

#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DarkTheme.h"
#include "NestedEditorsSupport.h"
#include "ParamsPanelSupport.h"
#include "foundation/Vec.h"
#include "widgets/params/FloatVecDescriptorGUI.h"

using namespace VornholtWidgets;
using namespace widgets_test;
using nk::math::vec2;
using nk::math::vec3;

namespace {

// Builds a vector descriptor. The default is added only when given, so an empty std::any leaves
// the editor with no default.
ParameterMap vectorDescriptor(const char* bind, const char* type, const std::wstring& name, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = name;
    if (def.has_value()) d["default"] = def;
    return d;
}

// True only when the component's own descriptor has the key and it equals expected exactly. A
// missing key fails rather than matching 0.
bool hasLimit(const FloatVecDescriptorGUI& e, int component, const char* key, float expected)
{
    float limit = 0;
    return nk::get_param(key, e.getComponents()[component]->getDescriptor(), limit) && limit == expected;
}

// Commits text to one component's text field; index 0 is X and index 1 is Y.
void commitComponent(FloatVecDescriptorGUI* e, int component, const wxString& text)
{
    commit(e->getComponents()[component]->getTextCtrl(), text);
}

class VectorEditors : public PanelTest {
protected:
    // Builds four editors: offset with per-component limits (X 0..1, Y 0..2), anchor with a
    // one-decimal format, tilt compact with a set size, and scale with sliders over 0..4. Call it
    // again whenever the descriptors are rebuilt, as after a theme change.
    std::vector<ParameterMap> list()
    {
        ParameterMap offset = vectorDescriptor("offset", "vec2", L"Offset", vec2<float>(0.25f, 0.5f));
        offset["min"] = vec2<float>(0, 0);
        offset["max"] = vec2<float>(1, 2);
        ParameterMap anchor = vectorDescriptor("anchor", "point2", L"Anchor", vec2<float>(10, 20));
        anchor["format"] = std::wstring(L"%.1f");
        ParameterMap tilt = vectorDescriptor("tilt", "vec3", L"Tilt", vec3<float>(1, 2, 3));
        tilt["compact"] = true;
        tilt["size"] = nk::math::vec2<int>(56, -1);
        ParameterMap scale = vectorDescriptor("scale", "vec3", L"Scale", vec3<float>(1, 1, 1));
        scale["control_type"] = std::string("slider");
        scale["min"] = vec3<float>(0, 0, 0);
        scale["max"] = vec3<float>(4, 4, 4);
        scale["slider_size"] = 100;
        scale["size"] = nk::math::vec2<int>(48, -1);
        return {offset, anchor, tilt, scale};
    }

    void build()
    {
        // No values are passed, so each editor starts from its default.
        m_panel->setDescriptors(list(), ParameterMap());
        showPanel(640);
    }

    FloatVecDescriptorGUI* vec(const std::string& bind) { return editor<FloatVecDescriptorGUI*>(bind); }
};

}  // namespace

TEST(VectorEditorLimits, VectorLimitsGoToTheirComponentsAndOthersGiveNone)
{
    ParameterMap d = vectorDescriptor("offset", "vec2", L"Offset", vec2<float>(0, 0));
    d["min"] = vec2<float>(0, 0);
    d["max"] = vec2<float>(1, 2);
    // Built directly with null arguments, outside any panel, so the split of the descriptor into
    // components can be checked on its own.
    FloatVec2DescriptorGUI limited(d, nullptr, nullptr, nullptr, -1);
    ASSERT_EQ(limited.getComponents().size(), 2u);
    EXPECT_TRUE(hasLimit(limited, 0, "min", 0) && hasLimit(limited, 0, "max", 1));
    EXPECT_TRUE(hasLimit(limited, 1, "min", 0) && hasLimit(limited, 1, "max", 2));
    // Each component becomes a float descriptor bound to its index as text ("0", "1") and named X
    // or Y.
    for (int i = 0; i < 2; ++i) {
        std::string type, bind;
        std::wstring name;
        const ParameterMap& c = limited.getComponents()[i]->getDescriptor();
        nk::get_param("type", c, type);
        nk::get_param("bind", c, bind);
        nk::get_param("name", c, name);
        EXPECT_EQ(type, "float");
        EXPECT_EQ(bind, std::to_string(i));
        EXPECT_EQ(name, i == 0 ? L"X" : L"Y");
    }

    // A single float (or a vector of the other dimension) limits nothing.
    d["min"] = 0.5f;
    // min and max must each be a vector of the editor's own dimension. A float min and a vec3 max
    // on a vec2 editor give the components no limits at all.
    d["max"] = vec3<float>(1, 1, 1);
    FloatVec2DescriptorGUI unlimited(d, nullptr, nullptr, nullptr, -1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(nk::has_param("min", unlimited.getComponents()[i]->getDescriptor()));
        EXPECT_FALSE(nk::has_param("max", unlimited.getComponents()[i]->getDescriptor()));
    }
    // Without a default, a vec3 editor still yields three components.
    FloatVec3DescriptorGUI three(vectorDescriptor("t", "vec3", L"T", std::any()), nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(three.getComponents().size(), 3u);
}

TEST(VectorEditorValues, IllTypedValuesBecomeTheDefault)
{
    FloatVec2DescriptorGUI two(vectorDescriptor("o", "vec2", L"O", vec2<float>(3, 4)), nullptr, nullptr, nullptr, -1);
    // A vec3 or a string given to a vec2 editor leaves the default (3, 4). With no default, the
    // fallback is the zero vector.
    two.set(vec3<float>(7, 8, 9));
    EXPECT_EQ(std::any_cast<vec2<float>>(two.get()), vec2<float>(3, 4));
    two.set(std::string("text"));
    EXPECT_EQ(std::any_cast<vec2<float>>(two.get()), vec2<float>(3, 4));
    FloatVec3DescriptorGUI three(vectorDescriptor("t", "vec3", L"T", std::any()), nullptr, nullptr, nullptr, -1);
    three.set(vec2<float>(1, 1));
    EXPECT_EQ(std::any_cast<vec3<float>>(three.get()), vec3<float>(0, 0, 0));
    three.set(vec3<float>(5, 6, 7));
    EXPECT_EQ(std::any_cast<vec3<float>>(three.get()), vec3<float>(5, 6, 7));
}

TEST_F(VectorEditors, DefaultsShowInTheComponentsWithTheirLimits)
{
    build();
    // offset shows 0.25 in the two-decimal form used when no format is given; anchor shows its Y
    // of 20 as 20.0 through %.1f.
    EXPECT_EQ(value<vec2<float>>("offset"), vec2<float>(0.25f, 0.5f));
    EXPECT_EQ(vec("offset")->getComponents()[0]->getTextCtrl()->GetValue(), "0.25");
    EXPECT_EQ(vec("anchor")->getComponents()[1]->getTextCtrl()->GetValue(), "20.0");
    EXPECT_EQ(vec("offset")->getNameLabel()->GetLabel(), "Offset");

    // Ill-typed values are shown and kept as the default.
    ParameterMap values{{"offset", vec3<float>(1, 1, 1)}, {"anchor", vec2<float>(1.25f, 2)}, {"tilt", 4.0f}};
    // Only anchor gets a value of its own type and takes it. offset's vec3 and tilt's float are
    // ill-typed and leave the defaults, and setParameters reports nothing.
    m_panel->setParameters(values);
    EXPECT_EQ(value<vec2<float>>("offset"), vec2<float>(0.25f, 0.5f));
    EXPECT_EQ(vec("offset")->getComponents()[1]->getTextCtrl()->GetValue(), "0.50");
    EXPECT_EQ(value<vec2<float>>("anchor"), vec2<float>(1.25f, 2));
    EXPECT_EQ(vec("anchor")->getComponents()[0]->getTextCtrl()->GetValue(), "1.2");
    EXPECT_EQ(value<vec3<float>>("tilt"), vec3<float>(1, 2, 3));
    EXPECT_EQ(m_notifications, 0);
}

TEST_F(VectorEditors, ComponentEditReportsTheWholeVectorOnceUnderItsBind)
{
    build();
    // getParameters(true) is captured inside the callback, at the moment of the report. The
    // expected size of 1 shows that only the edited bind is in it, and it holds the whole vector
    // rather than the component.
    m_panel->m_paramsChangedCallback = [this] {
        ++m_notifications;
        m_lastWhole = m_panel->getParameters(true);
    };
    commitComponent(vec("offset"), 1, "1.5");
    EXPECT_EQ(m_notifications, 1);
    ASSERT_EQ(m_lastWhole.size(), 1u);
    EXPECT_EQ(std::any_cast<vec2<float>>(m_lastWhole.at("offset")), vec2<float>(0.25f, 1.5f));

    // Clamped to the component's own limit (Y: 0..2).
    commitComponent(vec("offset"), 1, "7");
    // 7 exceeds Y's max of 2, taken from the vector's max (1, 2). The field is rewritten as 2.00
    // and the stored Y becomes 2.
    EXPECT_EQ(vec("offset")->getComponents()[1]->getTextCtrl()->GetValue(), "2.00");
    EXPECT_EQ(value<vec2<float>>("offset"), vec2<float>(0.25f, 2.0f));
    EXPECT_EQ(m_notifications, 2);

    // The slider of a component commits as well.
    FloatVecDescriptorGUI* scale = vec("scale");
    wxSlider* slider = scale->getComponents()[2]->getSlider();
    ASSERT_TRUE(slider);
    // The wxEVT_SLIDER event is sent by hand because SetValue does not emit it. 255, the top of
    // the slider, maps to Z's max of 4, while X and Y keep 1.
    slider->SetValue(255);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    slider->ProcessWindowEvent(moved);
    EXPECT_EQ(value<vec3<float>>("scale"), vec3<float>(1, 1, 4));
    EXPECT_EQ(m_notifications, 3);
}

TEST_F(VectorEditors, RealTypingInAComponentKeepsItsPrecision)
{
    build();
    wxTextCtrl* x = vec("offset")->getComponents()[0]->getTextCtrl();
    // The frame must hold keyboard focus for the synthetic click and keys to reach the field.
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(inkwave_test::clickAt(x));
    ASSERT_TRUE(inkwave_test::pressKeys("ctrl+a"));
    ASSERT_TRUE(inkwave_test::typeText("0.333"));
    ASSERT_TRUE(inkwave_test::pressKeys("Return"));
    ASSERT_TRUE(inkwave_test::pumpUntil([this] { return m_notifications == 1; }));
    // The stored value is the one read back from the two-decimal display, 0.33, not the typed
    // 0.333.
    EXPECT_EQ(x->GetValue(), "0.33");
    EXPECT_EQ(m_lastWhole.count("offset"), 1u);
    EXPECT_EQ(value<vec2<float>>("offset"), vec2<float>(0.33f, 0.5f));
}

TEST_F(VectorEditors, CompactVectorsShareOneCellRightOfTheLabel)
{
    build();
    FloatVecDescriptorGUI* tilt = vec("tilt");
    FloatVecDescriptorGUI* offset = vec("offset");
    EXPECT_EQ(tilt->getColumns(), 2);
    EXPECT_EQ(offset->getColumns(), 3);
    EXPECT_EQ(vec("scale")->getColumns(), 4);
    EXPECT_EQ(tilt->getRows(), 1);
    // The three fields sit side by side, right of the name, on one line.
    const wxRect label = tilt->getNameLabel()->GetRect();
    // Each field must start right of the previous right edge, with its vertical centre within 6
    // pixels of the label's, so all three share one line.
    int lastRight = label.GetRight();
    for (const auto& c : tilt->getComponents()) {
        const wxRect field = c->getTextCtrl()->GetRect();
        EXPECT_GT(field.GetLeft(), lastRight);
        EXPECT_LT(std::abs(field.GetTop() + field.GetHeight() / 2 - (label.GetTop() + label.GetHeight() / 2)), 6);
        lastRight = field.GetRight();
    }
    // Starts at (−1, −1) so an untouched corner is caught. The editor's top-left corner is its
    // name label's position.
    wxPoint corner(-1, -1);
    tilt->getTopLeftCorner(corner);
    EXPECT_EQ(corner, label.GetPosition());

    // enableInputs reaches down to each component's text field.
    m_panel->enableInputs(false);
    EXPECT_FALSE(offset->getComponents()[1]->getTextCtrl()->IsEnabled());
    m_panel->enableInputs(true);
    EXPECT_TRUE(offset->getComponents()[1]->getTextCtrl()->IsEnabled());
}

TEST_F(VectorEditors, PicturesInTheNativeAndTheDarkLook)
{
    build();
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "vector_editors").empty());

    // m_bUseCustomControls is static and shared by every editor. It is set before the rebuild and
    // reset at the end so later tests see the native controls.
    ParamDescriptorGUI::m_bUseCustomControls = true;
    std::shared_ptr<VornGraphicLayout> theme = darkTheme();
    m_panel->setGraphicLayout(theme);
    m_frame->SetBackgroundColour(theme->getColor(0));
    // The descriptors are set again so the controls are created under the dark layout and the
    // custom controls.
    m_panel->setDescriptors(list(), ParameterMap());
    showPanel(640);
    EXPECT_EQ(vec("offset")->getNameLabel()->GetForegroundColour(), theme->getColor(2));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "vector_editors_dark").empty());
    ParamDescriptorGUI::m_bUseCustomControls = false;
}
