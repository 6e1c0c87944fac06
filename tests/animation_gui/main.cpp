// The animation windows as real wx GTK windows (under Xvfb) inside an
// embedded Ruby interpreter that carries the stand-in host's Ruby API, as the
// extension does in the host.
#define RUBY_DONT_SUBST

#include <cstdio>
#include <unistd.h>

#include "host/LiveHostApp.h"
#include "support/RubyProgramStart.h"
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    inkwave::installLiveHostApp();
    // Icons load by relative path from the extension folder, as in the host.
    if (chdir(INKWAVE_BINARY_DIR "/extension") != 0) {
        std::fprintf(stderr, "no extension folder in the build\n");
        return 1;
    }
    return inkwave_test::runWxTests(argc, argv);
}
