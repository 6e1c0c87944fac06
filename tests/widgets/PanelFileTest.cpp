// The panel viewer's files: the text form's values and errors, the binary
// form, and the sample panel of the list editors shown in a real panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/listctrl.h>

#include "DarkTheme.h"
#include "foundation/Vec.h"
#include "foundation/iface.h"
#include "ParamsPanelSupport.h"
#include "tools/PanelFile.h"
#include "widgets/params/GridDescriptorGUI.h"
#include "widgets/params/MultiMapDescriptorGUI.h"
#include "widgets/params/StringListDescriptorGUI.h"

using panel_viewer::PanelFile;

// Parses the commented text form into descriptors and parameters, with each JSON-like value mapped
// to a C++ type.
TEST(PanelText, ReadsTypedValues)
{
    PanelFile panel;
    std::string error;
    ASSERT_TRUE(panel_viewer::parsePanelText(R"(# a comment
        {"descriptors": [{"bind": "a", "type": "int", "default": 3},
                         {"bind": "b", "type": "choice", "choices": [["One", "1"], ["Two", "2"]], "default": "2"}],
         "parameters": {"c": 2.5, "d": ["x", "y"], "e": {"rgba": [1, 0, 0, 1]}, "f": {"size": [20, 30]},
                        "g": [{"k": true}], "h": [1, "mixed"], "i": "t\"q", "j": null}})",
                                             panel, error))
        << error;
    ASSERT_EQ(panel.descriptors.size(), 2u);
    // A whole number in a descriptor becomes an int.
    EXPECT_EQ(std::any_cast<int>(panel.descriptors[0].at("default")), 3);
    // "choices" pairs become a vector of string pairs: label first, value second.
    EXPECT_EQ((std::any_cast<std::vector<std::pair<std::string, std::string>>>(panel.descriptors[1].at("choices"))
                   .at(1)
                   .second),
              "2");
    const ParameterMap& p = panel.parameters;
    // Defaults fill what the parameters leave out.
    EXPECT_EQ(std::any_cast<int>(p.at("a")), 3);
    // "b" comes from the choice default "2", not from the parameters.
    EXPECT_EQ(std::any_cast<std::string>(p.at("b")), "2");
    EXPECT_EQ(std::any_cast<float>(p.at("c")), 2.5f);
    EXPECT_EQ(std::any_cast<std::vector<std::string>>(p.at("d")), (std::vector<std::string>{"x", "y"}));
    // An {"rgba"} object becomes a vec4, an {"size"} object a wxSize, a list of objects a vector
    // of maps, a mixed list a vector of std::any, and null an empty std::any.
    EXPECT_EQ(std::any_cast<nk::math::vec4<float>>(p.at("e")).x, 1.0f);
    EXPECT_EQ(std::any_cast<wxSize>(p.at("f")), wxSize(20, 30));
    EXPECT_TRUE(std::any_cast<bool>(std::any_cast<std::vector<ParameterMap>>(p.at("g")).at(0).at("k")));
    EXPECT_EQ(std::any_cast<std::vector<std::any>>(p.at("h")).size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(p.at("i")), "t\"q");
    EXPECT_FALSE(p.at("j").has_value());
}

// Each broken text must fail, with an error that contains the expected message; the line number is
// included where it applies.
TEST(PanelText, RefusesBrokenTextWithItsLine)
{
    const struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "line 1: value expected"},
        {"{\"descriptors\": [}", "line 1: value expected"},
        {"{\n\"descriptors\": [],\n \"x\": \"open", "line 3: unterminated text"},
        {"{\"descriptors\": []} extra", "text after the document"},
        {"[1, 2]", "the document is not an object"},
        {"{\"parameters\": {}}", "no \"descriptors\" list"},
        {"{\"descriptors\": [], \"n\": 99999999999}", "bad number"},
        {std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
    };
    for (const Case& c : cases) {
        PanelFile panel;
        std::string error;
        EXPECT_FALSE(panel_viewer::parsePanelText(c.text, panel, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

// A map written with iface::write is read back; the file is then cut short by 3 bytes, and finally
// removed.
TEST(PanelFileBinary, ReadsTheMapEncodingAndRefusesCutData)
{
    ParameterMap descriptor;
    descriptor["bind"] = std::string("title");
    descriptor["type"] = std::string("string");
    ParameterMap root;
    root["descriptors"] = std::vector<ParameterMap>{descriptor};
    root["parameters"] = ParameterMap{{"title", std::any(std::string("a"))}};
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "inkwave_panel_file_test.bin";
    {
        std::ofstream out(path, std::ios::binary);
        iface::write(out, root);
    }
    PanelFile panel;
    std::string error;
    ASSERT_TRUE(panel_viewer::readPanelFile(path.string(), panel, error)) << error;
    ASSERT_EQ(panel.descriptors.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(panel.parameters.at("title")), "a");

    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size - 3);
    // A file cut short must fail with a non-empty error.
    EXPECT_FALSE(panel_viewer::readPanelFile(path.string(), panel, error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
    // A file that no longer exists must also fail.
    EXPECT_FALSE(panel_viewer::readPanelFile(path.string(), panel, error));
}

namespace {

class SamplePanel : public widgets_test::PanelTest {
protected:
    void showSample(const char* screenshot)
    {
        PanelFile panel;
        std::string error;
        // The sample is read from the source tree through the INKWAVE_SOURCE_DIR literal joined to
        // the path.
        ASSERT_TRUE(panel_viewer::readPanelFile(INKWAVE_SOURCE_DIR "/samples/panels/list_editors.json", panel, error))
            << error;
        m_panel->setDescriptors(panel.descriptors, panel.parameters);
        showPanel(560);
        using namespace VornholtWidgets;
        EXPECT_TRUE(editor<StringListDescriptorGUI*>("tags"));
        EXPECT_TRUE(editor<GridDescriptorGUI*>("runners"));
        auto* lights = editor<MultiMapDescriptorGUI*>("lights");
        ASSERT_TRUE(lights && lights->getList());
        // The sample gives "lights" two entries.
        EXPECT_EQ(lights->getList()->GetItemCount(), 2);
        EXPECT_FALSE(inkwave_test::screenshot(m_frame, screenshot).empty());
    }
};

}  // namespace

TEST_F(SamplePanel, ShowsTheListEditors)
{
    showSample("panel_sample_native");
}

TEST_F(SamplePanel, ShowsTheListEditorsThemed)
{
    // Same sample with the dark theme on both the panel and the frame.
    m_panel->setGraphicLayout(widgets_test::darkTheme());
    m_frame->SetBackgroundColour(widgets_test::darkTheme()->getColor(0));
    showSample("panel_sample_dark");
}
