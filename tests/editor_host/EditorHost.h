// The stand-in host with the Inkwave extension started in the test process,
// and helpers that reach its model record and editor window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

class ExtensionModel;

namespace inkwave {
class LayerStackFrame;
}

namespace editor_host {

// Starts the host once per test program: a fresh home folder, the viewport,
// the sample model and the extension.
class HostEnvironment : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

// Evaluates Ruby in the host; a Ruby error fails the test.
unsigned long ruby(const std::string& code);
bool rubyTrue(const std::string& code);
// Pumps the host's run loop until the Ruby condition holds (false on time-out).
bool pumpUntil(const std::string& condition, double seconds = 60);
// Turns the host's run loop until `done` answers true; answers done(). The
// time is a watchdog against a hang only.
bool pumpUntil(const std::function<bool()>& done, double seconds = 60);
void pumpFor(double seconds);

std::filesystem::path home();
ExtensionModel* activeRecord();
inkwave::LayerStackFrame* editor();

// Turns the effect on (the window shows) and waits for the first picture.
void startEffect();
// Waits until the run started by the last edit has drawn its picture.
void waitForPicture();
// Sends a command of the window's toolbar (or any menu id) as a click would.
void command(int id);

}  // namespace editor_host
