#pragma once
// Start-up of the test programs that open real wx windows inside the embedded
// Ruby interpreter with the live host view, as the extension runs in the host.
// Each main keeps RUBY_INIT_STACK, so the interpreter's stack scan starts at
// main's frame:
//     int main(int argc, char** argv) { RUBY_INIT_STACK; return inkwave_test::runHostWxTests(argc, argv); }

#include <cstdio>
#include <unistd.h>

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
    // Icons load by relative path from the extension folder, as in the host.
    if (chdir(INKWAVE_BINARY_DIR "/extension") != 0) {
        std::fprintf(stderr, "no extension folder in the build\n");
        return 1;
    }
    return runWxTests(argc, argv);
}

}  // namespace inkwave_test
