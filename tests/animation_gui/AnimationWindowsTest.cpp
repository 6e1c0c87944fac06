// The animation dialog's rules, the renderer's checks and messages, and the
// progress window, as real windows with the stand-in host's model behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "animation/AnimationDialog.h"
#include "animation/AnimationProgressFrame.h"
#include "animation/animation_renderer.h"
#include "animation/ao_render_settings.h"
#include "engine/Image.h"
#include "widgets/dialogs/HostWindowsBracket.h"
#include "foundation/sml.h"
#include "host/LiveHostApp.h"
#include "host/host_test_support.h"
#include "support/FileLockHolder.h"
#include "support/FileSizeLimit.h"
#include "support/InPlaceTarget.h"
#include "support/Watchdog.h"
#include "support/WxTestSupport.h"
#include "tests/animation/VideoCheck.h"
#include "tests/editor/EditorTestSupport.h"

namespace fs = std::filesystem;
using inkwave::animation_renderer_t;

namespace {

typedef sml::mat<int, 2, 1> Size2;

Size2 size2(int w, int h)
{
    Size2 s;
    s[0] = w;
    s[1] = h;
    return s;
}

// Answers a message box, keeping its text and caption.
class MessageAnswer : public wxExpectModalBase<wxMessageDialog, MessageAnswer> {
public:
    MessageAnswer(int answer, wxString* text, wxString* caption) : m_answer(answer), m_text(text), m_caption(caption)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_text = dialog->GetMessage();
        *m_caption = dialog->GetTitle();
        return m_answer;
    }

private:
    int m_answer;
    wxString* m_text;
    wxString* m_caption;
};

// The controls of the form, for the tests.
class DialogUnderTest : public AnimationDialog {
public:
    explicit DialogUnderTest(const ParameterMap& params) : AnimationDialog(nullptr, params)
    {
        setParmBinds("animation_resolution", "animation_quality", "animation_frame_rate", "animation_bitrate",
                     "animation_start_scene", "animation_end_scene", "animation_file_name");
        for (const bitrate_t& b : bitrates()) addBitrate(std::string(b.label.utf8_str()), b.bitsPerSecond);
    }
    static const std::vector<bitrate_t>& bitrates()
    {
        if (g_bitrates.empty()) init_render_settings();
        return g_bitrates;
    }
    wxChoice* startScene() { return m_startSceneChoice; }
    wxChoice* endScene() { return m_endSceneChoice; }
    wxChoice* bitrate() { return m_bitrateChoice; }
    wxChoice* resolution() { return m_resolutionChoice; }
    wxComboBox* frameRate() { return m_frameRateCombo; }
    wxTextCtrl* file() { return m_fileText; }
    wxTextCtrl* widthText() { return m_widthText; }
    wxButton* start() { return m_startButton; }
    wxButton* viewport() { return m_viewportButton; }
    bool resolutionShown() { return m_resolutionChoice->IsShown(); }
    bool sizeRowShown() { return m_widthText->IsShown(); }
    bool qualityShown() { return m_qualityChoice->IsShown(); }
};

class AnimationWindows : public testing::Test {
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "no display";
        // The sample model: scenes "Front", "Corner", "Aerial" (1 s delay and
        // 2 s transition each); a 640x480 view.
        host_test::open_sample_model();
        m_out = fs::path(INKWAVE_BINARY_DIR) / "test_output" / "animation_windows" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_out);
        fs::create_directories(m_out);
    }

    fs::path m_out;
};

ParameterMap exportParams(int start, int end, int bitrate, const std::string& file)
{
    ParameterMap p;
    p["animation_start_scene"] = start;
    p["animation_end_scene"] = end;
    p["animation_frame_rate"] = 25;
    p["animation_bitrate"] = bitrate;
    p["animation_file_name"] = file;
    return p;
}

// ---- dialog -----------------------------------------------------------------

TEST_F(AnimationWindows, DialogRulesAsATableOfCases)
{
    const int kSkip = -100;  // key left out
    const struct Case {
        const char* what;
        int start, end, bitrate, frameRate;
        int shownStart, shownEnd, shownBitrate;
        const char* shownRate;
    } cases[] = {
        {"stored scenes", 0, 1, 3, 30, 0, 1, 3, "30"},
        {"nothing stored", kSkip, kSkip, kSkip, kSkip, 0, 2, 2, "25"},
        {"end equal to start", 1, 1, 0, 60, 1, 2, 0, "60"},
        {"end before start stays", 2, 0, 1, 25, 2, 0, 1, "25"},
        {"start beyond the last scene", 7, 1, 1, 25, 0, 1, 1, "25"},
        {"end beyond the last scene", 0, 9, 1, 25, 0, 2, 1, "25"},
        {"-1 means no choice", -1, -1, 2, 25, 0, 2, 2, "25"},
        {"bit rate outside the list", 0, 2, 9, 25, 0, 2, 2, "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterMap params;
        if (c.start != kSkip) params["animation_start_scene"] = c.start;
        if (c.end != kSkip) params["animation_end_scene"] = c.end;
        if (c.bitrate != kSkip) params["animation_bitrate"] = c.bitrate;
        if (c.frameRate != kSkip) params["animation_frame_rate"] = c.frameRate;
        DialogUnderTest dlg(params);
        dlg.updateControls();
        EXPECT_EQ(dlg.startScene()->GetCount(), 3u);
        EXPECT_EQ(dlg.startScene()->GetString(2), "Aerial");
        EXPECT_EQ(dlg.startScene()->GetSelection(), c.shownStart);
        EXPECT_EQ(dlg.endScene()->GetSelection(), c.shownEnd);
        EXPECT_EQ(dlg.bitrate()->GetSelection(), c.shownBitrate);
        EXPECT_EQ(dlg.frameRate()->GetValue(), c.shownRate);
        dlg.updateParams();
        EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_start_scene"]), c.shownStart);
        EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_end_scene"]), c.shownEnd);
        EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_frame_rate"]), std::stoi(c.shownRate));
        EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_quality"]), -1) << "no qualities offered";
    }
}

TEST_F(AnimationWindows, DialogFillsTheViewSizeAndTheDefaultFileAndCancelStillUpdates)
{
    DialogUnderTest dlg(ParameterMap{});
    wxTEST_DIALOG(EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL),
                  editor_test::Answer<DialogUnderTest>(wxID_CANCEL, [](DialogUnderTest* d) {
                      d->endScene()->SetSelection(1);
                      d->file()->SetValue("/tmp/other.mov");
                  }));
    EXPECT_EQ(std::any_cast<Size2>(dlg.m_params["animation_resolution"]), size2(640, 480)) << "the view's size";
    EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_end_scene"]), 1) << "Cancel still reads the controls";
    EXPECT_EQ(std::any_cast<std::string>(dlg.m_params["animation_file_name"]), "/tmp/other.mov");
    EXPECT_FALSE(dlg.resolutionShown()) << "no resolutions offered";
    EXPECT_FALSE(dlg.qualityShown());
    EXPECT_EQ(inkwave::HostWindowsBracket::depth(), 0);

    DialogUnderTest fresh(ParameterMap{});
    fresh.updateControls();
    EXPECT_EQ(std::any_cast<std::string>(fresh.m_params["animation_file_name"]),
              AnimationDialog::getDefaultVideoFilename());
}

TEST_F(AnimationWindows, DialogResolutionListFollowsTheStoredSize)
{
    ParameterMap params;
    params["animation_resolution"] = size2(1280, 720);
    DialogUnderTest dlg(params);
    for (const resolution_t& r : g_resolutions) dlg.addResolution(std::string(r.label.utf8_str()), r.width, r.height);
    dlg.updateControls();
    EXPECT_TRUE(dlg.resolutionShown());
    EXPECT_EQ(dlg.resolution()->GetSelection(), 1) << "1280 x 720 is listed";
    EXPECT_FALSE(dlg.sizeRowShown());

    // The user-defined entry shows the size row, and stays chosen even when
    // the typed size matches a listed one.
    dlg.resolution()->SetSelection(13);
    wxCommandEvent custom(wxEVT_CHOICE, dlg.resolution()->GetId());
    custom.SetInt(13);
    dlg.resolution()->GetEventHandler()->ProcessEvent(custom);
    EXPECT_EQ(dlg.resolution()->GetSelection(), 13);
    EXPECT_TRUE(dlg.sizeRowShown());
    dlg.widthText()->SetValue("1920");
    dlg.updateParams();
    EXPECT_EQ(std::any_cast<Size2>(dlg.m_params["animation_resolution"]), size2(1920, 720));

    // A listed entry stores its size; a size that is not a number changes nothing.
    wxCommandEvent listed(wxEVT_CHOICE, dlg.resolution()->GetId());
    listed.SetInt(8);
    dlg.resolution()->GetEventHandler()->ProcessEvent(listed);
    EXPECT_EQ(std::any_cast<Size2>(dlg.m_params["animation_resolution"]), size2(800, 600));
    dlg.widthText()->SetValue("wide");
    dlg.updateParams();
    EXPECT_EQ(std::any_cast<Size2>(dlg.m_params["animation_resolution"]), size2(800, 600));
}

TEST_F(AnimationWindows, StartClickedWithTheMouseAnswersOk)
{
    DialogUnderTest dlg(exportParams(0, 2, 2, (m_out / "walk.mov").string()));
    dlg.SetPosition(wxPoint(0, 0));
    std::string shot;
    editor_test::whenModal([&] {
        inkwave_test::pumpEvents();
        shot = inkwave_test::screenshot(&dlg, "animation_dialog");
        inkwave_test::focusTopLevel(&dlg);
        inkwave_test::clickAt(dlg.start());
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(std::any_cast<int>(dlg.m_params["animation_end_scene"]), 2);
}

// The keys of a GNOME dialog, pressed before anything was clicked: Enter
// presses Start, Escape Cancel.
TEST_F(AnimationWindows, EnterStartsAndEscapeCancels)
{
    const int kStillOpen = 4242;
    const struct {
        const char* keys;
        int result;
    } cases[] = {{"Return", wxID_OK}, {"Escape", wxID_CANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogUnderTest dlg(exportParams(0, 2, 2, (m_out / "walk.mov").string()));
        dlg.SetPosition(wxPoint(0, 0));
        editor_test::whenModal([&] {
            inkwave_test::focusTopLevel(&dlg);
            inkwave_test::pressKeys(c.keys);
            inkwave_test::pumpUntil([&] { return !dlg.IsModal(); });
            if (dlg.IsModal()) dlg.EndModal(kStillOpen);
        });
        EXPECT_EQ(dlg.ShowModal(), c.result);
    }
}

TEST_F(AnimationWindows, DialogWithEveryRowAsTheUserSeesIt)
{
    ParameterMap params = exportParams(0, 2, 2, "/home/user/Documents/InkwaveEx/videos/video.mov");
    params["animation_resolution"] = size2(1000, 500);
    params["animation_quality"] = 2;
    DialogUnderTest dlg(params);
    for (const resolution_t& r : g_resolutions) dlg.addResolution(std::string(r.label.utf8_str()), r.width, r.height);
    for (const quality_t& q : g_qualities) dlg.addQuality(std::string(q.label.utf8_str()), q.samples);
    dlg.updateControls();
    dlg.SetPosition(wxPoint(0, 0));
    dlg.Show();
    inkwave_test::pumpEvents();
    EXPECT_FALSE(inkwave_test::screenshot(&dlg, "animation_dialog_all_rows").empty());
    EXPECT_TRUE(dlg.sizeRowShown()) << "1000 x 500 is not listed";
    dlg.Hide();
}

// ---- renderer checks --------------------------------------------------------

TEST_F(AnimationWindows, RenderRefusesBadScenesWithItsMessages)
{
    const std::string file = (m_out / "frames.png").string();
    const struct {
        int start, end;
        const char* text;
    } cases[] = {
        {-1, 2, "Please select a start scene."},      {3, 2, "Please select a start scene."},
        {0, -1, "Please select an end scene."},       {0, 3, "Please select an end scene."},
        {2, 1, "Start scene must be before end scene."}, {1, 1, "Start scene must be before end scene."},
    };
    animation_renderer_t renderer(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wxString text, caption;
        wxTEST_DIALOG(renderer.render(exportParams(c.start, c.end, 5, file), 320, 240),
                      MessageAnswer(wxID_OK, &text, &caption));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(caption, "Error");
        EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
    }

    // A missing key counts as no choice, never an exception.
    ParameterMap partial = exportParams(0, 2, 5, file);
    partial.erase("animation_end_scene");
    wxString text, caption;
    wxTEST_DIALOG(renderer.render(partial, 320, 240), MessageAnswer(wxID_OK, &text, &caption));
    EXPECT_EQ(text, "Please select an end scene.");

    // No scenes at all.
    host_test::eval("Sketchup.active_model.pages.to_a.each { |p| Sketchup.active_model.pages.erase(p) }");
    wxTEST_DIALOG(renderer.render(exportParams(0, 2, 5, file), 320, 240), MessageAnswer(wxID_OK, &text, &caption));
    EXPECT_TRUE(text.StartsWith("There are no scenes in animation.")) << text;
}

TEST_F(AnimationWindows, OddSizesAreMadeEvenWithAWarning)
{
    animation_renderer_t renderer(nullptr);
    wxString text, caption;
    wxTEST_DIALOG(renderer.render(exportParams(0, 2, 5, (m_out / "frames.png").string()), 801, 600),
                  MessageAnswer(wxID_OK, &text, &caption));
    EXPECT_EQ(text, "Resolution must be multiple of 2. It has been automatically set to 802x600");
    EXPECT_EQ(caption, "Warning");
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    ASSERT_NE(renderer.progressFrame(), nullptr);
    EXPECT_TRUE(renderer.progressFrame()->IsShown());
    EXPECT_EQ(renderer.progressFrame()->previewSize(), wxSize(342, 256)) << "int(802 * 256 / 600)";
    renderer.stop();
    EXPECT_FALSE(renderer.progressFrame()->IsShown());
    renderer.doWork();
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
}

TEST_F(AnimationWindows, AnExistingVideoIsOverwrittenOnlyAfterYes)
{
    const std::string file = (m_out / "exists.mov").string();
    std::ofstream(file) << "old";
    animation_renderer_t renderer(nullptr);
    wxString text, caption;
    wxTEST_DIALOG(renderer.render(exportParams(0, 1, 2, file), 320, 240), MessageAnswer(wxID_NO, &text, &caption));
    EXPECT_EQ(text, "Do you want to overwrite selected video file?");
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
    EXPECT_EQ(fs::file_size(file), 3u) << "untouched";

    wxTEST_DIALOG(renderer.render(exportParams(0, 1, 2, file), 320, 240), MessageAnswer(wxID_YES, &text, &caption));
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    renderer.stop();
    renderer.doWork();
    EXPECT_GT(fs::file_size(file), 3u) << "a new (empty) video";

    // An output that cannot be opened.
    wxTEST_DIALOG(renderer.render(exportParams(0, 1, 2, (m_out / "no" / "such" / "x.mov").string()), 320, 240),
                  MessageAnswer(wxID_OK, &text, &caption));
    EXPECT_EQ(text, "Unable to encode video.");
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
}

TEST_F(AnimationWindows, AFrameIsWrittenUprightAtAnEvenSizeAndAnEmptyOneIsSkipped)
{
    const std::string output = (m_out / "frames.png").string();
    animation_renderer_t renderer(nullptr);
    renderer.render(exportParams(0, 1, 0, output), 320, 240);
    ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    auto produce = [&](std::shared_ptr<inkwave::Image> picture) {
        renderer.doWork();  // show
        renderer.doWork();  // processing
        renderer.renderingProgress(100);
        renderer.setImage(std::move(picture));
        renderer.doWork();  // write
    };

    // 5 x 3, bottom row first as the processor delivers it: blue at the
    // bottom, red on top.
    auto picture = std::make_shared<inkwave::Image>(5, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            unsigned char* p = picture->m_pData + (y * 5 + x) * 3;
            p[0] = y == 2 ? 255 : 0;
            p[1] = 0;
            p[2] = y == 0 ? 255 : 0;
        }
    produce(picture);
    const std::string first = animation_renderer_t::sequenceFile(output, 0);
    ASSERT_TRUE(fs::exists(first));
    wxImage written(wxString::FromUTF8(first.c_str()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(written.IsOk());
    EXPECT_EQ(written.GetSize(), wxSize(6, 4)) << "made even";
    EXPECT_GT(written.GetRed(3, 0), 200) << "top row is the picture's top";
    EXPECT_GT(written.GetBlue(3, 3), 200) << "bottom row is the picture's bottom";
    EXPECT_EQ(renderer.frameIndex(), 1);

    // No picture: nothing written, the run goes on.
    produce(nullptr);
    EXPECT_FALSE(fs::exists(animation_renderer_t::sequenceFile(output, 1)));
    EXPECT_EQ(renderer.frameIndex(), 2);
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    renderer.stop();
    renderer.doWork();
}

// A picture of w x h that no encoder squeezes small: every frame different.
std::shared_ptr<inkwave::Image> busyPicture(int width, int height, int frame)
{
    auto picture = std::make_shared<inkwave::Image>(width, height, 3);
    unsigned char* p = picture->m_pData;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + frame * 31) * 2654435761u;
            p[0] = static_cast<unsigned char>(v >> 24);
            p[1] = static_cast<unsigned char>(v >> 16);
            p[2] = static_cast<unsigned char>(v >> 8);
        }
    return picture;
}

// Hands the renderer frames as the tool's timer would, until the run ends or
// `most` frames were handed over; answers how many were.
int runFrames(animation_renderer_t& renderer, int width, int height, int most)
{
    int frames = 0;
    while (renderer.m_state != animation_renderer_t::StateIdle && frames < most) {
        renderer.doWork();  // show
        renderer.doWork();  // processing
        renderer.renderingProgress(100);
        renderer.setImage(busyPicture(width, height, frames));
        renderer.doWork();  // write
        ++frames;
    }
    return frames;
}

// The live host, keeping the log's lines.
class LoggingHost : public inkwave::LiveHostApp {
public:
    void log(const std::string& line) override { m_lines += line + "\n"; }
    std::string m_lines;
};

// Installs a LoggingHost for a test, the live host again afterwards.
struct LogOfTest {
    LogOfTest() : host(std::make_shared<LoggingHost>()) { inkwave::setHostApp(host); }
    ~LogOfTest() { inkwave::installLiveHostApp(); }
    const std::string& lines() const { return host->m_lines; }
    std::shared_ptr<LoggingHost> host;
};

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(AnimationWindows, AnOutputThatCannotBeWrittenStopsTheRunWithItsMessage)
{
    // A full disk: a video that cannot grow past 64 KiB, and a picture
    // sequence whose first file is /dev/full.
    const std::string video = (m_out / "full.mov").string();
    std::ofstream(video, std::ios::binary) << "old";
    const std::string sequence = (m_out / "frames.png").string();
    fs::create_directories(sequence + "_images");
    fs::create_symlink("/dev/full", animation_renderer_t::sequenceFile(sequence, 0));
    const struct {
        std::string file;
        int bitrate;
        const char* why;
    } cases[] = {{video, 4, "File too large"}, {sequence, 5, "not a file that can be replaced"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LogOfTest log;
        host_test::eval("StandinHost.opened_urls.clear");
        animation_renderer_t renderer(nullptr);
        wxString text, caption;
        const bool isVideo = animation_renderer_t::bitrateFor(exportParams(0, 1, c.bitrate, c.file)) != 0;
        if (isVideo) {  // the file exists
            wxTEST_DIALOG(renderer.render(exportParams(0, 1, c.bitrate, c.file), 640, 480),
                          MessageAnswer(wxID_YES, &text, &caption));
        } else {
            renderer.render(exportParams(0, 1, c.bitrate, c.file), 640, 480);
        }
        ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
        int frames = 0;
        text.clear();
        {
            test_support::FileSizeLimit full(isVideo ? 64 * 1024 : RLIM_INFINITY);
            wxTEST_DIALOG(frames = runFrames(renderer, 640, 480, 200), MessageAnswer(wxID_OK, &text, &caption));
        }
        EXPECT_EQ(text, "Unable to encode video.");
        EXPECT_EQ(caption, "Error");
        EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
        if (!isVideo) {
            EXPECT_EQ(frames, 1) << "stopped at the first failure";
        }
        EXPECT_NE(log.lines().find(c.why), std::string::npos) << log.lines();
        EXPECT_EQ(host_test::eval_int("StandinHost.opened_urls.size"), 0) << "no folder shown for a failed run";
        EXPECT_FALSE(fs::exists(animation_renderer_t::sequenceFile(sequence, 1)));
    }
    EXPECT_EQ(contentOf(video), "old") << "a video that could not be written whole leaves the old file";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frames.png_images", "full.mov"})) << "no temporary left";
}

// What no save writes is refused at once, before the question whether to
// overwrite it (a video) or at its first frame (a picture sequence), with
// the export's message and the reason in the log; it stays as it was.
TEST_F(AnimationWindows, TargetsNoSaveWritesAreRefusedWithTheReason)
{
    std::ofstream(m_out / "protected", std::ios::binary) << "old";
    ASSERT_EQ(::chmod((m_out / "protected").c_str(), 0444), 0);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    } targets[] = {
        {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "not a file that can be replaced"},
        {"link to a pipe", [this](const fs::path& at) {
             if (!fs::exists(m_out / "pipe")) {
                 ASSERT_EQ(::mkfifo((m_out / "pipe").c_str(), 0600), 0);
             }
             fs::create_symlink(m_out / "pipe", at);
         }, "not a file that can be replaced"},
        {"link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         "not a file that can be replaced"},
        {"link to /dev/full", [](const fs::path& at) { fs::create_symlink("/dev/full", at); },
         "not a file that can be replaced"},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, "not a file that can be replaced"},
        {"write-protected file", [this](const fs::path& at) { fs::create_symlink(m_out / "protected", at); },
         "Permission denied"},
    };
    int made = 0;
    for (const auto& t : targets) {
        for (const bool isVideo : {true, false}) {
            SCOPED_TRACE(std::string(t.name) + (isVideo ? " as the video" : " as the first picture"));
            const std::string output = (m_out / ("out" + std::to_string(made++) + (isVideo ? ".avi" : ".png"))).string();
            const fs::path target = isVideo ? fs::path(output) : fs::path(animation_renderer_t::sequenceFile(output, 0));
            fs::create_directories(target.parent_path());
            t.make(target);
            const fs::file_type before = fs::symlink_status(target).type();
            LogOfTest log;
            animation_renderer_t renderer(nullptr);
            wxString text, caption;
            test_support::Watchdog watchdog(std::string("an export to a ") + t.name);
            if (isVideo) {
                // One message only: no question whether to overwrite.
                wxTEST_DIALOG(renderer.render(exportParams(0, 1, 2, output), 320, 240),
                              MessageAnswer(wxID_OK, &text, &caption));
                EXPECT_NE(log.lines().find("Animation not started: "), std::string::npos) << log.lines();
            } else {
                renderer.render(exportParams(0, 1, 5, output), 320, 240);
                ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
                int frames = 0;
                wxTEST_DIALOG(frames = runFrames(renderer, 320, 240, 10), MessageAnswer(wxID_OK, &text, &caption));
                EXPECT_EQ(frames, 1);
                EXPECT_NE(log.lines().find("Animation stopped at frame 0: "), std::string::npos) << log.lines();
            }
            EXPECT_EQ(text, "Unable to encode video.");
            EXPECT_EQ(caption, "Error");
            EXPECT_NE(log.lines().find(t.why), std::string::npos) << log.lines();
            EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
            EXPECT_EQ(fs::symlink_status(target).type(), before) << "left as it was";
        }
    }
    EXPECT_TRUE(fs::is_fifo(m_out / "pipe"));
    EXPECT_EQ(contentOf(m_out / "protected"), "old");
    for (const auto& entry : fs::recursive_directory_iterator(m_out))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A video saved in place (no room for a temporary's name beside it) over a
// file that another program holds: the run ends with the export's message
// after a short wait, the reason in the log, and the file left to it.
TEST_F(AnimationWindows, AVideoOverAFileAnotherProgramHoldsEndsWithTheMessage)
{
    const fs::path video = test_support::inPlaceTarget(m_out, "held.avi");
    std::ofstream(video, std::ios::binary) << "old";
    test_support::FileLockHolder holder(video);
    ASSERT_TRUE(holder.waitUntilHeld());
    LogOfTest log;
    animation_renderer_t renderer(nullptr);
    wxString text, caption;
    wxTEST_DIALOG(renderer.render(exportParams(0, 1, 2, video.string()), 320, 240),
                  MessageAnswer(wxID_YES, &text, &caption));
    ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    text.clear();
    {
        test_support::Watchdog watchdog("a video over a file another program holds");
        wxTEST_DIALOG(runFrames(renderer, 320, 240, 500), MessageAnswer(wxID_OK, &text, &caption));
    }
    EXPECT_EQ(text, "Unable to encode video.");
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
    EXPECT_NE(log.lines().find("Animation stopped: Error writing the file: " + video.string() +
                               " is being written by another program"),
              std::string::npos)
        << log.lines();
    EXPECT_TRUE(holder.stillHolding());
    EXPECT_EQ(contentOf(video), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(video.parent_path()), fs::directory_iterator()), 1)
        << "nothing beside it";
}

TEST_F(AnimationWindows, FramesKeepTheirShapeInAVideoAndTheirSizeInASequence)
{
    // 6000 x 4000 is past what the encoders open: the video gets one factor
    // for both sides; a picture sequence has no such limit.
    const std::string video = (m_out / "wide.avi").string();
    const std::string sequence = (m_out / "wide.png").string();
    for (const std::string& file : {video, sequence}) {
        animation_renderer_t renderer(nullptr);
        renderer.render(exportParams(0, 1, 2, file), 6000, 4000);
        ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame) << file;
        EXPECT_EQ(runFrames(renderer, 6000, 4000, 1), 1);
        renderer.stop();
        renderer.doWork();
    }
    const auto probed = inkwave_test::probeVideo(video);
    EXPECT_EQ(probed.count("width") ? probed.at("width") : "", "4096");
    EXPECT_EQ(probed.count("height") ? probed.at("height") : "", "2732");
    wxImage written;
    ASSERT_TRUE(written.LoadFile(wxString::FromUTF8(animation_renderer_t::sequenceFile(sequence, 0).c_str())));
    EXPECT_EQ(written.GetSize(), wxSize(6000, 4000));
}

// ---- progress window --------------------------------------------------------

TEST_F(AnimationWindows, BothWindowsCarryTheProductIcon)
{
    // Loaded from "Icons" (capital I) in the extension folder, the current
    // folder here: a case-sensitive file system finds only that spelling.
    DialogUnderTest dialog(ParameterMap{});
    EXPECT_TRUE(dialog.GetIcon().IsOk());
    AnimationProgressFrame* frame = new AnimationProgressFrame(nullptr, [] {});
    EXPECT_TRUE(frame->GetIcon().IsOk());
    frame->Destroy();
}

TEST_F(AnimationWindows, CancelStopsTheRendererAndHidesTheWindow)
{
    animation_renderer_t renderer(nullptr);
    renderer.render(exportParams(0, 2, 5, (m_out / "frames.png").string()), 320, 240);
    ASSERT_EQ(renderer.m_state, animation_renderer_t::StateShowFrame);
    renderer.doWork();  // shows the first frame
    renderer.doWork();  // the processor would start here
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateRendering);
    renderer.renderingProgress(40);
    renderer.doWork();
    EXPECT_EQ(renderer.progressFrame()->gaugeValue(), int((0.4f + 0.0f) / 176.0f * 100.0f * 10.0f));

    wxButton* cancel = nullptr;
    for (wxWindow* child : renderer.progressFrame()->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child)) cancel = b;
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(renderer.progressFrame()->IsShown()) << "hidden at once";
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateStopping);
    renderer.doWork();
    EXPECT_EQ(renderer.m_state, animation_renderer_t::StateIdle);
}

}  // namespace
