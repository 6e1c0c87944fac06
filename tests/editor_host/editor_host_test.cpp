// The editor window of the real extension in the stand-in host: it opens with
// the tool, lists "Pencil 1", every command changes the stack and the picture
// drawn over the view, projects and presets load and save, pictures export.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/testing.h>

#include "EditorHost.h"
#include "../editor/EditorTestSupport.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "editor/PresetDlg.h"
#include "editor/ResolutionDlg.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/ExtensionModel.h"
#include "host/SketchUpExtension.h"
#include "support/FileSizeLimit.h"
#include "support/WxTestSupport.h"

using namespace editor_host;
using editor_test::Answer;
using inkwave::LayerStackFrame;
namespace fs = std::filesystem;

namespace {

// Fixture for the tests below. They share the one host and extension started by HostEnvironment,
// so each test must leave the tool off and put back the settings and model it changes.
class EditorHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display HostEnvironment started nothing and editor() would be null, so the
        // test skips instead.
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "needs a display";
        ASSERT_NE(editor(), nullptr);
    }

    // Every test starts with the tool off, as a user who opens it.
    void TearDown() override
    {
        // applyEffect toggles the tool, so it is called only while the window shows. With the
        // window hidden the same call would turn the tool on.
        if (editor() && editor()->IsShown()) ruby("InkwaveEx.applyEffect");
        // A short pump lets the hiding and any queued work finish before the next test.
        pumpFor(0.1);
    }

    // The record is looked up on each call because the host replaces it when a model is closed and
    // another opened. Valid only while a record is active.
    inkwave::LayerStack& stack() { return *activeRecord()->m_layerStack; }

    // The stack as project bytes: equal bytes, equal layers and parameters.
    std::string projectBytes()
    {
        // A binary stream keeps the saved bytes exact. Tests compare these strings to tell whether
        // an edit reached the stack, or whether a loaded project equals a saved one.
        std::ostringstream out(std::ios::binary);
        stack().save(out);
        return out.str();
    }

    // Layer types in stack order, for comparison with presetTypes or an earlier copy.
    std::vector<int> types()
    {
        std::vector<int> t;
        for (const auto& layer : stack().m_layers) t.push_back(layer->m_iType);
        return t;
    }

    // The layer types of a shipped preset, read from its file.
    static std::vector<int> presetTypes(const std::string& name)
    {
        inkwave::LayerStack preset;
        // Read from the preset files in the build's extension folder. A failed load records a
        // failure naming the preset.
        std::ifstream in(fs::path(INKWAVE_BINARY_DIR) / "extension" / "presets" / (name + ".ikw"), std::ios::binary);
        EXPECT_TRUE(preset.load(in)) << name;
        std::vector<int> t;
        for (const auto& layer : preset.m_layers) t.push_back(layer->m_iType);
        return t;
    }

    // Types a new value into the first number field of the selected layer.
    std::string editFirstNumber()
    {
        // No selected layer answers an empty name, which callers treat as nothing edited.
        std::shared_ptr<inkwave::Layer> layer = editor()->getSelectedLayer();
        if (!layer) return "";
        for (const ParameterMap& d : layer->getParameterDescriptors()) {
            std::string type, bind;
            nk::get_param("type", d, type);
            nk::get_param("bind", d, bind);
            if (type != "float" && type != "int") continue;
            // These defaults hold when a descriptor gives no min or max.
            float low = 0, high = 1;
            nk::get_param("min", d, low);
            nk::get_param("max", d, high);
            // For min 0 and max 100 this types "37". For min 1 and max 10 it types "4.33", since
            // %g keeps six significant digits.
            const wxString text = wxString::Format("%g", low + (high - low) * 0.37f);
            // Answers the binding of the first numeric field the panel accepted. Fields the panel
            // cannot fill are passed over.
            if (editor_test::typeIntoPanel(editor()->m_paramsPanel, bind, text)) return bind;
        }
        return "";
    }

    // One sizer item per layer row, so after a rebuild this equals the layer count.
    size_t rowCount() { return editor()->m_effectsListSizer->GetItemCount(); }

    // Remembers the picture drawn over the view; changed() compares with it.
    void rememberPicture() { ruby("StandinHost.redraw; $picture = StandinHost.read_rgb"); }
    // Both helpers force a redraw before reading, so fresh pixels are compared against $picture
    // from rememberPicture.
    bool pictureChanged() { return rubyTrue("StandinHost.redraw; StandinHost.read_rgb != $picture"); }
};

}  // namespace

TEST_F(EditorHostTest, WindowOpensWithTheToolAndShowsPencil1)
{
    // The tool starts off in each test, as TearDown leaves it.
    EXPECT_FALSE(editor()->IsShown());
    startEffect();
    LayerStackFrame* frame = editor();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->m_presetButton->GetLabel(), "Change preset (Current: Pencil 1)");
    // The window opens on the default preset, with the same layer types as its file.
    ASSERT_EQ(types(), presetTypes("Pencil 1"));
    EXPECT_EQ(rowCount(), stack().m_layers.size());
    EXPECT_EQ(frame->GetPosition(), wxPoint(100, 100));

    // Selecting the third layer shows its parameters under its type's name.
    frame->selectLayer(stack().m_layers[2]->m_iID);
    // The header is the type's name from LayerInfo, taken as UTF-8, followed by " properties".
    EXPECT_EQ(frame->m_propertiesHeaderText->GetLabel(),
              wxString::FromUTF8(inkwave::LayerInfo::get(stack().m_layers[2]->m_iType).m_name.c_str()) +
                  " properties");

    // The tool's second toggle hides the window again.
    EXPECT_TRUE(rubyTrue("InkwaveEx.applyEffect"));
    // Hiding may happen on a later tick, so the loop is pumped until the frame is gone.
    pumpUntil([&] { return !frame->IsShown(); });
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(EditorHostTest, CommandsChangeTheStackAndThePicture)
{
    startEffect();
    LayerStackFrame* frame = editor();
    const std::vector<int> before = types();

    // Add a blur after the selected second layer.
    frame->selectLayer(stack().m_layers[1]->m_iID);
    // Remembered before the add so the check after it sees the blur's effect.
    rememberPicture();
    wxTEST_DIALOG(command(inkwave::ID_ADD_LAYER),
                  Answer<inkwave::LayerSelectionDlg>(wxID_OK, [](inkwave::LayerSelectionDlg* d) {
                      // The choice is walked until the dialog reports type 5, and the return keeps
                      // that selection. If no entry gives 5, the last one stays selected and the
                      // type check below fails.
                      for (unsigned i = 0; i < d->m_typeChoice->GetCount(); ++i) {
                          d->m_typeChoice->SetSelection(static_cast<int>(i));
                          if (d->getLayerType() == 5) return;  // blur
                      }
                  }));
    // The new layer goes after the selected second layer, so it sits at index 2 and becomes the
    // only selection.
    ASSERT_EQ(stack().m_layers.size(), before.size() + 1);
    EXPECT_EQ(stack().m_layers[2]->m_iType, 5);
    EXPECT_EQ(frame->selectedIds(), std::set<int>{stack().m_layers[2]->m_iID});
    // The row list may rebuild on a later tick than the stack change.
    pumpUntil([&] { return rowCount() == before.size() + 1; });
    EXPECT_EQ(rowCount(), before.size() + 1);
    waitForPicture();
    EXPECT_TRUE(pictureChanged());

    // Move it up, then down twice; the selection stays on it.
    const int blur = stack().m_layers[2]->m_iID;
    // Up moves the blur from index 2 to 1. The two downs then take it to 3, one below where it was
    // added.
    command(inkwave::ID_MOVE_LAYER_UP);
    EXPECT_EQ(stack().m_layers[1]->m_iID, blur);
    command(inkwave::ID_MOVE_LAYER_DOWN);
    command(inkwave::ID_MOVE_LAYER_DOWN);
    EXPECT_EQ(stack().m_layers[3]->m_iID, blur);
    EXPECT_EQ(frame->selectedIds(), std::set<int>{blur});
    waitForPicture();

    // An edit in the panel reaches the layer and the picture.
    rememberPicture();
    // typeIntoPanel answers false when no field is bound to "size".
    ASSERT_TRUE(editor_test::typeIntoPanel(frame->m_paramsPanel, "size", "30"));
    float size = 0;
    // The edit may reach the layer on a later tick. Requiring get_param to succeed keeps the loop
    // waiting while the parameter is missing.
    pumpUntil([&] { return nk::get_param("size", stack().getLayerByID(blur)->getParameters(), size) && size == 30.0f; });
    EXPECT_TRUE(nk::get_param("size", stack().getLayerByID(blur)->getParameters(), size));
    EXPECT_FLOAT_EQ(size, 30.0f);
    waitForPicture();
    EXPECT_TRUE(pictureChanged());

    // Hiding the layer by its row's button redraws without it.
    rememberPicture();
    // After the moves the blur's row is item 3. The first child of a row is taken as its
    // visibility button.
    wxWindow* row = frame->m_effectsListSizer->GetItem(3)->GetWindow();
    wxWindow* eye = row->GetChildren()[0];
    // A button event processed on the eye's own handler, as a click would send it.
    wxCommandEvent click(wxEVT_BUTTON, eye->GetId());
    click.SetEventObject(eye);
    eye->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(stack().getLayerByID(blur)->visible());
    waitForPicture();
    EXPECT_TRUE(pictureChanged());

    // Remove takes it out and empties the panel's header.
    command(inkwave::ID_REMOVE_LAYERS);
    // The types match those before the add, which shows that the removed layer was the blur.
    EXPECT_EQ(types(), before);
    EXPECT_TRUE(frame->selectedIds().empty());
    EXPECT_EQ(frame->m_propertiesHeaderText->GetLabel(), "");
    EXPECT_EQ(rowCount(), before.size());
}

TEST_F(EditorHostTest, ProjectSavedAndLoadedInAReopenedModelGivesTheSameStack)
{
    startEffect();
    LayerStackFrame* frame = editor();
    std::string edited;
    const std::string unedited = projectBytes();
    // Layers are tried in order until one has a numeric field the panel accepts. The loop stops at
    // the first non-empty name.
    for (size_t i = 0; i < stack().m_layers.size() && edited.empty(); ++i) {
        frame->selectLayer(stack().m_layers[i]->m_iID);
        edited = editFirstNumber();
    }
    ASSERT_NE(edited, "");
    // The edit reaches the stack on a later tick. Comparing project bytes detects it whatever
    // parameter was changed.
    ASSERT_TRUE(pumpUntil([&] { return projectBytes() != unedited; })) << "the edit did not reach the stack";
    const std::string saved = projectBytes();
    const fs::path file = home() / "my project.ikw";
    // wxExpectModal with a path answers the file dialog with that path.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>(file.string()));
    ASSERT_TRUE(fs::exists(file));
    std::string folder;
    // A save stores the project's folder as the default folder for the next dialog.
    nk::get_param("default_folder_project", SketchUpExtension::m_instance->m_settings, folder);
    EXPECT_EQ(folder, home().string());

    // A project that cannot be written is reported.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT),
                  wxExpectModal<wxFileDialog>((home() / "missing" / "x.ikw").string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save project."));

    // New project empties the stack; the model is saved, closed and opened
    // again; the project file brings the stack back.
    wxTEST_DIALOG(command(inkwave::ID_NEW_PROJECT), wxExpectModal<wxMessageDialog>(wxID_YES));
    // After Yes to the new-project question the stack, the rows and the preset name are all empty.
    EXPECT_TRUE(stack().m_layers.empty());
    EXPECT_EQ(rowCount(), 0u);
    EXPECT_EQ(editor()->m_presetButton->GetLabel(), "Change preset");
    // The tool is toggled off before the model is saved as JSON, closed and reopened, which gives
    // the host a new active record.
    ruby("InkwaveEx.applyEffect; m = Sketchup.active_model; m.save('" + (home() / "model.json").string() +
         "'); StandinHost.close_model(m); StandinHost.open_model('" + (home() / "model.json").string() + "')");
    // What the host does after a model change (its timers, redraws) is done.
    ruby("StandinHost.pump_until_idle");
    startEffect();
    // Guards the final comparison: if the reopened model already held the saved stack, loading the
    // file would prove nothing.
    ASSERT_NE(projectBytes(), saved);
    wxTEST_DIALOG(command(inkwave::ID_OPEN_PROJECT), wxExpectModal<wxFileDialog>(file.string()));
    // A loaded project names no preset, so the label loses its "Current" part.
    EXPECT_EQ(projectBytes(), saved);
    EXPECT_EQ(editor()->m_presetButton->GetLabel(), "Change preset");

    // A file that does not parse is reported and the list still rebuilt.
    const fs::path broken = home() / "broken.ikw";
    // Bytes that do not parse as a project, to reach the load error.
    std::ofstream(broken, std::ios::binary) << "not a project";
    wxTEST_DIALOG(command(inkwave::ID_OPEN_PROJECT), wxExpectModal<wxFileDialog>(broken.string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Inkwave: unable to load preset."));
    // After the failure the rows still match whatever the stack now holds.
    EXPECT_EQ(rowCount(), stack().m_layers.size());
}

TEST_F(EditorHostTest, PresetFromTheBrowserReplacesTheStackAndBecomesTheDefault)
{
    startEffect();
    wxButton* button = editor()->m_presetButton;
    // A button event processed by the button's own handler, as a click would send it.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    wxTEST_DIALOG(button->GetEventHandler()->ProcessEvent(click),
                  Answer<inkwave::PresetDlg>(wxID_OK, [](inkwave::PresetDlg* d) {
                      inkwave::PresetTileCanvas* tiles = d->m_tileArea;
                      // Each tile labelled Watercolor gets a left-button press at its centre.
                      // Answer then ends the dialog with OK.
                      for (size_t i = 0; i < tiles->tileCount(); ++i) {
                          if (tiles->tileLabel(i) != "Watercolor") continue;
                          const wxRect r = tiles->tileRect(i);
                          wxMouseEvent down(wxEVT_LEFT_DOWN);
                          down.SetPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
                          down.SetEventObject(tiles);
                          tiles->GetEventHandler()->ProcessEvent(down);
                      }
                  }));
    EXPECT_EQ(types(), presetTypes("Watercolor"));
    EXPECT_EQ(button->GetLabel(), "Change preset (Current: Watercolor)");
    std::string name;
    // The choice is stored in the extension's settings, which last for the rest of the program
    // because the extension is started only once.
    nk::get_param("default_preset_name", SketchUpExtension::m_instance->m_settings, name);
    EXPECT_EQ(name, "Watercolor");
    waitForPicture();
}

TEST_F(EditorHostTest, ADamagedRememberedPresetIsReportedAndLoggedWithItsFileAndWhy)
{
    // A reference, so changes act on the running extension. The copy in before puts them back at
    // the end.
    ParameterMap& settings = SketchUpExtension::m_instance->m_settings;
    const ParameterMap before = settings;
    // Version 1, then the project's parameters: five entries announced, none there.
    const fs::path damaged = home() / "damaged preset.ikw";
    // The string is built with an explicit length of 8 because it holds zero bytes, at which a
    // plain literal would end.
    std::ofstream(damaged, std::ios::binary) << std::string("\x01\0\0\0\x05\0\0\0", 8);
    // Makes the damaged file the preset that a new model's window loads when the effect starts.
    settings["default_preset"] = damaged.string();
    const fs::path logFile = fs::u8path(SketchUpExtension::m_instance->m_log_file);
    std::error_code ec;
    // The log is removed first so the expected line can only come from this test. A missing log is
    // not an error.
    fs::remove(logFile, ec);

    // A new model's window loads the remembered preset when the effect starts.
    ruby("StandinHost.new_model");
    // Lets the host finish what a new model triggers before the tool is toggled.
    ruby("StandinHost.pump_until_idle");
    wxTEST_DIALOG(EXPECT_TRUE(rubyTrue("InkwaveEx.applyEffect")),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Inkwave: unable to load preset."));
    // The log line names the file and the loader's reason.
    const std::string reported =
        "Inkwave: unable to load preset " + damaged.string() + ": any_map data announces more than it holds\n";
    std::string log;
    // The log may be written after the dialog closes, so it is read again on each turn until the
    // line appears.
    pumpUntil([&] {
        std::ifstream in(logFile, std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return log.find(reported) != std::string::npos;
    });
    EXPECT_NE(log.find(reported), std::string::npos) << log;

    // Turns the tool off and closes the new model before the settings are restored.
    ruby("InkwaveEx.applyEffect; StandinHost.close_model(Sketchup.active_model)");
    pumpFor(0.1);
    settings = before;
}

TEST_F(EditorHostTest, ResolutionIsCheckedAndThePictureSavedInTheFourFormats)
{
    startEffect();
    // A resolution outside 64..16000 is refused with a message.
    auto setSize = [](const char* w, const char* h) {
        // Builds an answer that unchecks the viewport box and fills both fields. ChangeValue sets
        // text without sending a text event.
        return Answer<inkwave::ResolutionDlg>(wxID_OK, [w, h](inkwave::ResolutionDlg* d) {
            d->m_useViewportCheckBox->SetValue(false);
            d->m_widthText->ChangeValue(w);
            d->m_heightText->ChangeValue(h);
        });
    };
    const ParameterMap before = stack().getParameters();
    // 63 is one below the lower bound of 64, so the dialog refuses it with a message.
    wxTEST_DIALOG(command(inkwave::ID_RESOLUTION), setSize("63", "100"),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Resolution must be between 64 and 16000."));
    // The refused size must not add resolution_x where it was absent before.
    EXPECT_FALSE(nk::has_param("resolution_x", stack().getParameters()) &&
                 !nk::has_param("resolution_x", before));

    wxTEST_DIALOG(command(inkwave::ID_RESOLUTION), setSize("320", "200"));
    int w = 0, h = 0;
    nk::get_param("resolution_x", stack().getParameters(), w);
    nk::get_param("resolution_y", stack().getParameters(), h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);

    // Back to the view's size for the export (a run at a size of its own is
    // the host's write_image; the export only reads the processor's picture).
    wxTEST_DIALOG(command(inkwave::ID_RESOLUTION),
                  Answer<inkwave::ResolutionDlg>(wxID_OK, [](inkwave::ResolutionDlg* d) {
                      d->m_useViewportCheckBox->SetValue(true);
                  }));
    waitForPicture();
    // After the run at the view's size, the processor reports the viewport's size (640 wide, from
    // SetUp). Every exported image is checked against it.
    activeRecord()->m_layerProcessor->getResolution(w, h);
    EXPECT_EQ(w, 640);
    for (const char* ext : inkwave::g_imageExtensions) {
        const fs::path file = home() / (std::string("picture.") + ext);
        wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>(file.string()));
        wxImage image;
        ASSERT_TRUE(image.LoadFile(file.string())) << file;
        EXPECT_EQ(image.GetWidth(), w) << ext;
        EXPECT_EQ(image.GetHeight(), h) << ext;
    }
    // A picture that cannot be written is reported: a device in place of a
    // file (a full disk: below), an unknown format.
    const fs::path full = home() / "full.png";
    // Writes to /dev/full fail with no space left, so the save fails as it would on a full disk.
    fs::create_symlink("/dev/full", full);
    wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>(full.string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save image."));
    // An extension with no known format is refused with the same message.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>((home() / "x.unknown").string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save image."));
}

TEST_F(EditorHostTest, AProjectOrPictureThatCannotBeWrittenWholeLeavesTheOldFile)
{
    startEffect();
    waitForPicture();
    const fs::path folder = home() / "full disk";
    fs::create_directories(folder);
    const fs::path project = folder / "proj.ikw", picture = folder / "picture.png";
    // 1501 bytes, more than kRoom: a replacement cut off at the limit can hold at most 1024 bytes,
    // so equality below shows the old file survived.
    const std::string old(1501, 'o');
    std::ofstream(project, std::ios::binary) << old;
    std::ofstream(picture, std::ios::binary) << old;
    auto content = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    constexpr size_t kRoom = 1024;
    // The project must be larger than the limit so that its save really runs out of room.
    ASSERT_GT(projectBytes().size(), kRoom);
    {
        // No file may grow past 1 kB: the disk fills in the middle of each save.
        test_support::FileSizeLimit full(kRoom);
        // Both saves run under the limit, and each must report its failure.
        wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>(project.string()),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save project."));
        wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>(picture.string()),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save image."));
    }
    EXPECT_EQ(content(project), old);
    EXPECT_EQ(content(picture), old);
    // Exactly the two files remain: any temporary used by a save is gone after the failure.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}).size(), 2u) << "no temporary left";

    // With room again, both are replaced.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>(project.string()));
    // With room again, the project file holds exactly the stack's bytes.
    EXPECT_EQ(content(project), projectBytes());
    wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>(picture.string()));
    wxImage image;
    // Loading as PNG checks that the replaced picture is a whole image.
    EXPECT_TRUE(image.LoadFile(picture.string(), wxBITMAP_TYPE_PNG));
}

TEST_F(EditorHostTest, AFileNamedByTheAddedExtensionIsReplacedOnlyAfterYes)
{
    startEffect();
    const fs::path folder = home() / "replace";
    fs::create_directories(folder);
    // png becomes the extension added to an image name given without one.
    SketchUpExtension::m_instance->m_settings["default_image_extension"] = std::string("png");
    const fs::path picture = folder / "picture.png", project = folder / "proj.ikw";
    std::ofstream(picture, std::ios::binary) << "old";
    std::ofstream(project, std::ios::binary) << "old";
    auto content = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The dialog asked about "picture", not about "picture.png".
    wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>((folder / "picture").string()),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("picture.png already exists"));
    // No leaves the existing file as it was.
    EXPECT_EQ(content(picture), "old");
    // ".ikw" is added to a project name given without it, and the question names the completed
    // file.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>((folder / "proj").string()),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("proj.ikw already exists"));
    EXPECT_EQ(content(project), "old");

    // Yes lets the save replace the file named with the added extension.
    wxTEST_DIALOG(command(inkwave::ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>((folder / "picture").string()),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("picture.png already exists"));
    wxImage image;
    EXPECT_TRUE(image.LoadFile(picture.string(), wxBITMAP_TYPE_PNG));
    wxTEST_DIALOG(command(inkwave::ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>((folder / "proj").string()),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("proj.ikw already exists"));
    EXPECT_EQ(content(project), projectBytes());
    // No file is created under the bare names typed in the dialog.
    EXPECT_FALSE(fs::exists(folder / "picture"));
    EXPECT_FALSE(fs::exists(folder / "proj"));
}
