// The editor window's files when they are not what they seem: a folder, a
// device or a pipe opened as a project or named as the default preset is
// refused with a log line and leaves the stack; a picture or a project that
// cannot be saved says why in the log, and one that another program holds
// is refused after a short wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "support/WxTestSupport.h"
#include "editor/LayerStackFrame.h"
#include "engine/HostApp.h"
#include "engine/Image.h"
#include "engine/LayerInfo.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "support/FileLockHolder.h"
#include "support/InPlaceTarget.h"
#include "support/Watchdog.h"

using namespace inkwave;
namespace it = inkwave_test;
namespace fs = std::filesystem;

namespace {

class LoggingHost : public HostApp
{
public:
    ParameterMap* settings() override { return &m_settings; }
    std::string documentsFolder() override { return m_documents; }
    void log(const std::string& line) override { m_log.push_back(line); }

    bool logged(const std::string& part) const
    {
        for (const std::string& line : m_log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    ParameterMap m_settings;
    std::string m_documents;
    std::vector<std::string> m_log;
};

class FrameFilesGuardTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LayerInfo::init(); }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("inkwave-frame-guard-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_host = std::make_shared<LoggingHost>();
        m_host->m_documents = m_dir.string();
        setHostApp(m_host);
        m_stack = std::make_shared<LayerStack>();
        for (int i = 0; i < 3; ++i) m_stack->appendLayer(2);
        m_processor = std::make_shared<LayerProcessor>();
        m_frame = new LayerStackFrame(nullptr);
        m_frame->setLayerProcessor(m_processor);
        m_frame->setLayerStack(m_stack);
    }
    void TearDown() override
    {
        delete m_frame;
        it::pumpEvents();
        setHostApp(nullptr);
        fs::remove_all(m_dir);
    }

    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }

    fs::path m_dir;
    std::shared_ptr<LoggingHost> m_host;
    std::shared_ptr<LayerStack> m_stack;
    std::shared_ptr<LayerProcessor> m_processor;
    LayerStackFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(FrameFilesGuardTest, WhatIsNotAFileIsRefusedAndTheStackStays)
{
    fs::create_directories(m_dir / "X.ikw");
    ASSERT_EQ(::mkfifo((m_dir / "pipe.ikw").c_str(), 0600), 0);
    // Opening the pipe for reading would wait for a writer for ever.
    test_support::Watchdog watchdog("opening what is not a regular file");
    const struct {
        fs::path file;
        const char* why;
    } cases[] = {
        {m_dir / "X.ikw", "not a regular file: a folder"},
        {"/dev/zero", "not a regular file: a device"},
        {m_dir / "pipe.ikw", "not a regular file: a pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        m_host->m_log.clear();
        // As Open project does it: no message, since nothing was read.
        wxTEST_DIALOG(command(ID_OPEN_PROJECT), wxExpectModal<wxFileDialog>(c.file.string()));
        EXPECT_EQ(m_stack->m_layers.size(), 3u);
        EXPECT_TRUE(m_host->logged("Inkwave: unable to load preset " + c.file.string() + ": " + c.why))
            << (m_host->m_log.empty() ? "no log line" : m_host->m_log.back());
    }

    // The default preset at the window's start: no wait on the pipe.
    m_host->m_log.clear();
    m_host->m_settings["default_preset"] = (m_dir / "pipe.ikw").string();
    m_frame->loadDefaultPreset();
    EXPECT_EQ(m_stack->m_layers.size(), 3u);
    EXPECT_TRUE(m_host->logged("not a regular file: a pipe"));

    // An empty regular file is still an empty project.
    { std::ofstream(m_dir / "empty.ikw", std::ios::binary); }
    EXPECT_TRUE(m_frame->load(m_dir / "empty.ikw"));
    EXPECT_TRUE(m_stack->m_layers.empty());
}

TEST_F(FrameFilesGuardTest, AFailedSaveLogsWhyAndShowsTheUsualMessage)
{
    const int w = 8, h = 6;
    std::vector<unsigned char> rgb(w * h * 3, 200), alpha(w * h, 255);
    m_processor->m_resultImage = std::make_shared<Image>(w, h, rgb.data(), alpha.data());
    const fs::path picture = m_dir / "picture.png";
    { std::ofstream(picture, std::ios::binary) << "old"; }
    ASSERT_EQ(::chmod(picture.c_str(), 0444), 0);

    wxTEST_DIALOG(command(ID_SAVE_IMAGE), wxExpectModal<wxFileDialog>(picture.string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save image."));
    EXPECT_TRUE(m_host->logged("Image not saved: cannot write " + picture.string() + ": Permission denied"))
        << (m_host->m_log.empty() ? "no log line" : m_host->m_log.back());

    const fs::path project = m_dir / "project.ikw";
    { std::ofstream(project, std::ios::binary) << "old"; }
    ASSERT_EQ(::chmod(project.c_str(), 0444), 0);
    wxTEST_DIALOG(command(ID_SAVE_PROJECT), wxExpectModal<wxFileDialog>(project.string()),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Unable to save project."));
    EXPECT_TRUE(m_host->logged("Project not saved: cannot write " + project.string() + ": Permission denied"));
    std::ifstream in(project, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "old");
}

// Saved in place (here: no room for a temporary's name beside it), a file
// that another program holds is left to it after a short wait, and the
// host's window shows the usual message.
TEST_F(FrameFilesGuardTest, ASaveOverAFileAnotherProgramHoldsShowsTheUsualMessage)
{
    const int w = 8, h = 6;
    std::vector<unsigned char> rgb(w * h * 3, 200), alpha(w * h, 255);
    m_processor->m_resultImage = std::make_shared<Image>(w, h, rgb.data(), alpha.data());
    const struct {
        int command;
        const char* name;
        const char* message;
        const char* logged;
    } cases[] = {
        {ID_SAVE_PROJECT, "project.ikw", "Unable to save project.", "Project not saved: "},
        {ID_SAVE_IMAGE, "picture.png", "Unable to save image.", "Image not saved: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = test_support::inPlaceTarget(m_dir, c.name);
        { std::ofstream(file, std::ios::binary) << "old"; }
        test_support::FileLockHolder holder(file);
        ASSERT_TRUE(holder.waitUntilHeld());
        m_host->m_log.clear();
        {
            test_support::Watchdog watchdog(std::string("saving over a held ") + c.name);
            wxTEST_DIALOG(command(c.command), wxExpectModal<wxFileDialog>(file.string()),
                          wxExpectModal<wxMessageDialog>(wxID_OK).Describe(c.message));
        }
        EXPECT_TRUE(m_host->logged(c.logged + file.string() + " is being written by another program"))
            << (m_host->m_log.empty() ? "no log line" : m_host->m_log.back());
        EXPECT_TRUE(holder.stillHolding()) << "the save waited until the lock was let go";
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "old");
    }
}
