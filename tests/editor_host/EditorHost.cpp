#include "EditorHost.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

#include <wx/app.h>

#include "editor/LayerStackFrame.h"
#include "engine/LayerProcessor.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "host/ruby_util.h"
#include "support/WxTestSupport.h"

namespace fs = std::filesystem;

namespace editor_host {

namespace {

// Set by SetUp only when a display exists. It stays empty otherwise, so home() then answers an
// empty path.
fs::path g_home;

// Installed as the wx assertion handler: each wx assertion becomes a failure of the current test
// at the assertion's source file and line, and the test goes on.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

// Wraps a path in single quotes so it reads as a Ruby string literal in the code that SetUp
// builds.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

void HostEnvironment::SetUp()
{
    // Without a display nothing starts: each fixture skips its tests, and TearDown finds no
    // instance.
    if (!inkwave_test::haveDisplay()) return;
    // The process id keeps two test programs running at once from sharing a home folder.
    g_home = fs::temp_directory_path() / ("inkwave-editor-host-" + std::to_string(::getpid()));
    fs::create_directories(g_home / "Documents");
    // HOME is replaced before the host starts, so files written under the home folder land in the
    // temporary one that TearDown removes.
    setenv("HOME", g_home.c_str(), 1);

    const fs::path source(INKWAVE_SOURCE_DIR), build(INKWAVE_BINARY_DIR);
    ruby("require 'json'; require " + quoted(source / "standin/ruby/standin_host") +
         "; StandinHost.start(build_dir: " + quoted(build) + ", size: [640, 480])" +
         "; StandinHost.open_model(" + quoted(source / "samples/house.json") + ")");

    // As the host's require of the library would.
    SketchUpExtension::m_instance.reset(new Extension);
    SketchUpExtension::m_instance->init_instance();
    // The library's folder is this program's: the resources are in the build's.
    SketchUpExtension::m_instance->m_extension_folder = (build / "extension").string();
    // Resources are found by relative paths from here. A failed chdir fails the run, but startup
    // goes on.
    if (chdir((build / "extension").c_str()) != 0) ADD_FAILURE() << "no extension folder";
    // Installed after init_instance, so assertions raised during the extension's start are not
    // routed to failOnAssert.
    wxSetAssertHandler(failOnAssert);
    // Runs last, once the extension instance and its folder are in place.
    ruby("StandinHost.finish_startup");
}

void HostEnvironment::TearDown()
{
    // No instance means SetUp returned early for lack of a display, so there is nothing to stop.
    if (!SketchUpExtension::m_instance) return;
    // The host quits while the extension still exists, and the instance is released only after
    // that.
    ruby("StandinHost.quit");
    SketchUpExtension::m_instance.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(g_home, ec);
}

unsigned long ruby(const std::string& code)
{
    // On a failed evaluation nil is answered, and EXPECT_TRUE marks the test failed with the code
    // and Ruby's last error.
    unsigned long result = rb_nil_value;
    EXPECT_TRUE(rb_eval_protected(code, &result)) << code << ": " << rb_last_error();
    return result;
}

bool rubyTrue(const std::string& code) { return rb_is_true(ruby(code)); }

bool pumpUntil(const std::string& condition, double seconds)
{
    unsigned long result = rb_nil_value;
    // With seconds 60 this builds "timeout: 60.000000". The host's TimeoutError is rescued to
    // false, so a time-out is answered as false rather than recorded as a Ruby error.
    const std::string code = "begin; StandinHost.pump(timeout: " + std::to_string(seconds) + ") { " + condition +
                             " }; rescue StandinHost::TimeoutError; false; end";
    EXPECT_TRUE(rb_eval_protected(code, &result)) << rb_last_error();
    return rb_is_true(result);
}

bool pumpUntil(const std::function<bool()>& done, double seconds)
{
    // The deadline is on the steady clock, so wall-clock changes do not move it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // At the deadline done is asked once more, so a condition that turned true on the last
        // turn still counts.
        if (std::chrono::steady_clock::now() >= end) return done();
        // Each turn pumps the host for 10 ms, so the default 60 s allows roughly 6000 turns.
        pumpFor(0.01);
    }
    return true;
}

void pumpFor(double seconds) { ruby("StandinHost.pump_for(" + std::to_string(seconds) + ")"); }

fs::path home() { return g_home; }

ExtensionModel* activeRecord()
{
    // Null when no extension instance exists. The static_cast takes the active model object to be
    // an ExtensionModel.
    return SketchUpExtension::m_instance ? static_cast<ExtensionModel*>(SketchUpExtension::m_instance->active_model())
                                         : nullptr;
}

inkwave::LayerStackFrame* editor()
{
    ExtensionModel* record = activeRecord();
    return record ? record->m_layerStackFrame.get() : nullptr;
}

void startEffect()
{
    // applyEffect toggles the tool. A false answer stops this helper with a failure before any
    // waiting.
    ASSERT_TRUE(rubyTrue("InkwaveEx.applyEffect"));
    waitForPicture();
}

void waitForPicture()
{
    // In a void helper, ASSERT_NE only returns from it. The calling test goes on.
    ASSERT_NE(activeRecord(), nullptr);
    // The processor of the record active at each look: the host may replace
    // the record meanwhile (a model closed and another opened).
    const auto finished = [] {
        ExtensionModel* record = activeRecord();
        const inkwave::LayerProcessor* processor = record ? record->m_layerProcessor.get() : nullptr;
        // A picture counts as drawn when the current record's processor exists, has no pending
        // change and reports Finished. A Finished processor that is dirty still owes a run.
        return processor && !processor->isDirty() && processor->getState() == inkwave::Finished;
    };
    // A run announced by a redraw starts on a later tick: wait for it to end.
    int turns = 0;
    const bool drawn = pumpUntil([&] {
        // The host redraws now and then (the pointer moves over the view):
        // a run held back by the draw after a custom-size run starts then.
        if (++turns % 50 == 0) ruby("Sketchup.active_model.active_view.invalidate");
        // turns > 1 makes at least one pump happen first, so a processor still Finished from the
        // previous run does not end the wait before the new run starts.
        return turns > 1 && finished();
    });
    if (!drawn) {
        // The record is looked up again because it may have changed during the wait. A state of -1
        // in the message means no processor.
        const inkwave::LayerProcessor* processor =
            activeRecord() ? activeRecord()->m_layerProcessor.get() : nullptr;
        ADD_FAILURE() << "no picture within 60 s: state " << (processor ? processor->getState() : -1) << " dirty "
                      << (processor && processor->isDirty());
        return;
    }
}

void command(int id)
{
    inkwave::LayerStackFrame* frame = editor();
    ASSERT_NE(frame, nullptr);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    // The event carries the frame as its source and goes through the frame's handler, as a toolbar
    // click would. The 50 ms pump afterwards lets queued work from the command run.
    frame->GetEventHandler()->ProcessEvent(event);
    pumpFor(0.05);
}

}  // namespace editor_host
