// Every descriptor type in every layout the panel offers: plain, without a
// label, in a box (a span, or centred), with a callback button, a list of
// suggestions, a slider and a unit, as one of two alternatives (with its
// type choice), with native and with custom controls, in a panel of rows and
// in a panel of columns. Each panel must build without a wx assertion (a grid
// cell taken twice asserts), show every control inside the panel (one the
// grid never placed stays at its creation point above it) and place no
// control over another.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "foundation/Vec.h"
#include "support/WxTestSupport.h"
#include "widgets/params/ParamDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

using namespace VornholtWidgets;

namespace {

ParameterMap field(const char* bind, const char* type, const std::any& def)
{
    ParameterMap d;
    d["bind"] = std::string(bind);
    d["type"] = std::string(type);
    d["name"] = std::wstring(L"Amount");
    if (def.has_value()) d["default"] = def;
    return d;
}

std::vector<ParameterMap> innerList()
{
    return {field("radius", "float", 2.0f), field("sharp", "bool", true)};
}

ParameterMap withMapStyle(ParameterMap d, const char* style)
{
    if (style) d["parameter_map_style"] = std::string(style);
    return d;
}

// The descriptor of each type under the bind "p" (its value is the default).
ParameterMap describe(const std::string& type, const char* mapStyle)
{
    if (type == "string") return field("p", "string", std::string("text"));
    if (type == "file") return field("p", "file", std::string("/a/b.png"));
    if (type == "float" || type == "double" || type == "int") {
        ParameterMap d = type == "float"    ? field("p", "float", 0.5f)
                         : type == "double" ? field("p", "double", 0.5)
                                            : field("p", "int", 3);
        d["min"] = type == "int" ? std::any(0) : type == "float" ? std::any(0.0f) : std::any(0.0);
        d["max"] = type == "int" ? std::any(10) : type == "float" ? std::any(1.0f) : std::any(1.0);
        return d;
    }
    if (type == "bool") return field("p", "bool", true);
    if (type == "vec2" || type == "point2") return field("p", type.c_str(), nk::math::vec2<float>(1, 2));
    if (type == "vec3") return field("p", "vec3", nk::math::vec3<float>(1, 2, 3));
    if (type == "color") return field("p", "color", nk::math::vec4<float>(1, 0, 0, 1));
    if (type == "gained_color")
        return field("p", "gained_color", std::make_pair(nk::math::vec4<float>(0, 0.5f, 1, 1), 3.0f));
    if (type == "blackbody") return field("p", "blackbody", std::make_pair(5000.0f, 2.0f));
    if (type == "choice") {
        ParameterMap d = field("p", "choice", std::string("b"));
        d["choices"] = std::vector<std::pair<std::string, std::string>>{{"Alpha", "a"}, {"Beta", "b"}};
        return d;
    }
    if (type == "separator") return field("p", "separator", std::any());
    if (type == "string_list") return field("p", "string_list", std::vector<std::wstring>{L"one", L"two"});
    if (type == "parameter_map") {
        ParameterMap d = withMapStyle(field("p", "parameter_map", std::any()), mapStyle);
        d["parameter_map"] = innerList();
        d["__descriptor_name__"] = std::string("soft");
        return d;
    }
    if (type == "parameter_vector") {
        ParameterMap d = withMapStyle(field("p", "parameter_vector", std::vector<std::any>()), mapStyle);
        d["parameter_map"] = field("w", "float", 1.0f);
        return d;
    }
    if (type == "multi_map") {
        ParameterMap item = field("p", "parameter_map", std::any());
        item["__descriptor_name__"] = std::string("light");
        item["parameter_map"] = innerList();
        ParameterMap d = withMapStyle(field("p", "multi_map", std::any()), "tabbed");
        d["parameter_map"] = std::vector<ParameterMap>{item};
        return d;
    }
    if (type == "grid") {
        ParameterMap d = field("p", "grid", std::any());
        d["grid_cols"] = std::vector<ParameterMap>{field("name", "string", std::string()), field("n", "int", 0)};
        return d;
    }
    if (type == "plot") return field("p", "plot", std::any());
    return field("p", type.c_str(), std::any());  // no editor of its own
}

bool numeric(const std::string& type) { return type == "float" || type == "double" || type == "int"; }
bool textual(const std::string& type) { return type == "string" || type == "file" || numeric(type); }

// One layout: what it changes in the descriptor.
struct Layout {
    const char* name;
    std::function<void(ParameterMap&, const std::string& type)> apply;
};

std::vector<Layout> layouts()
{
    return {
        {"plain", [](ParameterMap&, const std::string&) {}},
        {"unlabelled", [](ParameterMap& d, const std::string&) { d["name"] = std::wstring(); }},
        {"box", [](ParameterMap& d, const std::string&) { d["span"] = nk::math::vec2<int>(1, 3); }},
        {"centred", [](ParameterMap& d, const std::string&) { d["center_horizontal"] = true; }},
        {"callback_button", [](ParameterMap& d, const std::string&) { d["callback_button"] = std::wstring(L">"); }},
        {"suggestions",
         [](ParameterMap& d, const std::string& type) {
             if (textual(type)) d["choices"] = std::vector<std::wstring>{L"1", L"2"};
         }},
        {"slider_and_unit",
         [](ParameterMap& d, const std::string& type) {
             if (!numeric(type)) return;
             d["control_type"] = std::string("slider");
             d["unit"] = std::wstring(L"px");
         }},
        {"everything",
         [](ParameterMap& d, const std::string& type) {
             d["callback_button"] = std::wstring(L">");
             if (textual(type)) d["choices"] = std::vector<std::wstring>{L"1", L"2"};
             if (numeric(type)) {
                 d["control_type"] = std::string("slider");
                 d["unit"] = std::wstring(L"px");
             }
         }},
        {"everything_in_a_box",
         [](ParameterMap& d, const std::string& type) {
             d["span"] = nk::math::vec2<int>(1, 3);
             d["callback_button"] = std::wstring(L">");
             if (textual(type)) d["choices"] = std::vector<std::wstring>{L"1", L"2"};
             if (numeric(type)) {
                 d["control_type"] = std::string("slider");
                 d["unit"] = std::wstring(L"px");
             }
         }},
    };
}

// The other alternative of a bind: another type, or another named map.
ParameterMap alternativeTo(const ParameterMap& d, const std::string& type)
{
    if (type == "parameter_map") {
        ParameterMap other = d;
        other["__descriptor_name__"] = std::string("hard");
        other["type_name"] = std::wstring(L"Hard");
        return other;
    }
    return field("p", type == "string" ? "int" : "string", type == "string" ? std::any(7) : std::any(std::string()));
}

struct TypeCase {
    std::string type;
    const char* mapStyle;
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.type << (c.mapStyle ? c.mapStyle : ""); }

std::string caseName(const ::testing::TestParamInfo<TypeCase>& info)
{
    return info.param.type + (info.param.mapStyle ? std::string("_") + info.param.mapStyle : std::string());
}

// The windows inside `panel` (not the dialogs it owns) that are on screen
// but outside the panel's rectangle, described for the failure message.
void outsiders(wxWindow* panel, wxWindow* window, std::vector<std::string>& found)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen()) continue;
        wxRect inPanel(child->GetScreenPosition() - panel->GetScreenPosition(), child->GetSize());
        // GTK reports a titled box taller than it draws it (by its title):
        // its corner tells whether the grid placed it.
        const bool inside = dynamic_cast<wxStaticBox*>(child) ? wxRect(panel->GetSize()).Contains(inPanel.GetTopLeft())
                                                              : wxRect(panel->GetSize()).Contains(inPanel);
        if (!inside) {
            std::ostringstream text;
            text << wxString(child->GetClassInfo()->GetClassName()).utf8_str().data() << " \"" << child->GetLabel().utf8_str().data() << "\" at ("
                 << inPanel.x << "," << inPanel.y << " " << inPanel.width << "x" << inPanel.height << ")";
            found.push_back(text.str());
        }
        outsiders(panel, child, found);
    }
}

std::string describeWindow(wxWindow* w)
{
    std::ostringstream text;
    const wxRect r = w->GetRect();
    text << wxString(w->GetClassInfo()->GetClassName()).utf8_str().data() << " \"" << w->GetLabel().utf8_str().data()
         << "\" at (" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return text.str();
}

// The pairs of shown controls of the panel itself (its grid's cells) that
// cover each other.
void overlaps(wxWindow* panel, std::vector<std::string>& found)
{
    std::vector<wxWindow*> shown;
    // A titled box holds its controls as siblings over it.
    for (wxWindow* child : panel->GetChildren())
        if (!child->IsTopLevel() && child->IsShownOnScreen() && !child->GetRect().IsEmpty() &&
            !dynamic_cast<wxStaticBox*>(child))
            shown.push_back(child);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                found.push_back(describeWindow(shown[i]) + " and " + describeWindow(shown[j]));
}

class EveryLayout : public inkwave_test::WxTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    void TearDown() override
    {
        ParamDescriptorGUI::m_bUseCustomControls = false;
        WxTest::TearDown();
    }

    // Builds a panel of a bool, the list and another bool (rows, or with
    // `orientation` 1 columns), shows it and checks where its controls ended
    // up.
    void check(const std::vector<ParameterMap>& list, const ParameterMap& values, int orientation)
    {
        std::vector<ParameterMap> all = {field("before", "bool", false)};
        all.insert(all.end(), list.begin(), list.end());
        all.push_back(field("after", "bool", false));
        VornParamsPanel* panel = new VornParamsPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                     wxTAB_TRAVERSAL, 15, orientation, 0, 2, 5);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 0, wxALL, 0);
        m_frame->SetSizer(sizer);
        panel->setDescriptors(all, values);
        m_frame->Layout();
        const wxSize best = panel->GetBestSize();
        showFrame(wxSize(best.x + 10, best.y + 10));
        panel->SetSize(best);
        inkwave_test::pumpEvents();
        std::vector<std::string> found;
        outsiders(panel, panel, found);
        for (const std::string& f : found) ADD_FAILURE() << "outside the panel: " << f;
        found.clear();
        overlaps(panel, found);
        for (const std::string& f : found) ADD_FAILURE() << "on top of each other: " << f;
        m_frame->SetSizer(nullptr);
        panel->Destroy();
        inkwave_test::pumpEvents();
    }
};

}  // namespace

TEST_P(EveryLayout, ControlsTakeFreeCellsInsideThePanel)
{
    const TypeCase& c = GetParam();
    for (bool custom : {false, true}) {
        ParamDescriptorGUI::m_bUseCustomControls = custom;
        for (const Layout& layout : layouts()) {
            ParameterMap d = describe(c.type, c.mapStyle);
            layout.apply(d, c.type);
            ParameterMap values;
            if (d.count("default")) values["p"] = d.at("default");
            for (int orientation : {0, 1})
                for (bool alternative : {false, true}) {
                    SCOPED_TRACE(std::string(layout.name) + (alternative ? " as an alternative" : "") +
                                 (custom ? " with custom controls" : "") + (orientation ? " in columns" : ""));
                    std::vector<ParameterMap> list = {d};
                    if (alternative) list.push_back(alternativeTo(d, c.type));
                    check(list, values, orientation);
                    if (HasFailure()) return;  // one broken layout is enough to read
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, EveryLayout,
    ::testing::Values(TypeCase{"string", nullptr}, TypeCase{"file", nullptr}, TypeCase{"float", nullptr},
                      TypeCase{"double", nullptr}, TypeCase{"int", nullptr}, TypeCase{"bool", nullptr},
                      TypeCase{"vec2", nullptr}, TypeCase{"point2", nullptr}, TypeCase{"vec3", nullptr},
                      TypeCase{"color", nullptr}, TypeCase{"gained_color", nullptr}, TypeCase{"blackbody", nullptr},
                      TypeCase{"choice", nullptr}, TypeCase{"separator", nullptr}, TypeCase{"string_list", nullptr},
                      TypeCase{"parameter_map", "in_place"}, TypeCase{"parameter_map", "tabbed"},
                      TypeCase{"parameter_map", "popup"}, TypeCase{"parameter_vector", "in_place"},
                      TypeCase{"parameter_vector", "popup"}, TypeCase{"multi_map", nullptr},
                      TypeCase{"grid", nullptr}, TypeCase{"plot", nullptr}, TypeCase{"none", nullptr}),
    caseName);
