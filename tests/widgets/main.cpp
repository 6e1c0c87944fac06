// Widget tests: real wx windows on the program's own virtual display, inside
// the embedded Ruby interpreter with the live host view (some layers ask the
// host for their descriptor lists, such as the style folders).
#define RUBY_DONT_SUBST

#include <cstdio>
#include <unistd.h>

#include "host/LiveHostView.h"
#include "support/RubyProgramStart.h"
#include "support/WxTestSupport.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    inkwave::installLiveHostView();
    // Icons load by relative path from the extension folder, as in the host.
    if (chdir(INKWAVE_BINARY_DIR "/extension") != 0) {
        std::fprintf(stderr, "no extension folder in the build\n");
        return 1;
    }
    return inkwave_test::runWxTests(argc, argv);
}
