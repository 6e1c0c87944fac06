#pragma once
// Start-up of the test programs that open real wx windows inside the embedded
// Ruby interpreter with the live host view, as the extension runs in the host.
// Each main keeps RUBY_INIT_STACK, so the interpreter's stack scan starts at
// main's frame:
//     int main(int argc, char** argv) { RUBY_INIT_STACK; return inkwave_test::runHostWxTests(argc, argv); }

#include "host/LiveHostApp.h"
#include "host/LiveHostView.h"
#include "support/RubyProgramStart.h"
#include "support/WxTestSupport.h"

namespace inkwave_test {

inline int runHostWxTests(int argc, char** argv)
{
    startRuby();
    inkwave::installLiveHostView();
    inkwave::installLiveHostApp();
    return runWxTestsInExtensionFolder(argc, argv);
}

}  // namespace inkwave_test
