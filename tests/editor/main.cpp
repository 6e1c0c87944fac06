// The editor tests run real wx GTK windows (under Xvfb) with no host at all:
// the windows reach the host only through its interface, which answers "no
// host" here, so this program links no Ruby.
#include <cstdio>
#include <unistd.h>

#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    // Icons load by relative path from the extension folder, as in the host.
    if (chdir(INKWAVE_BINARY_DIR "/extension") != 0) {
        std::fprintf(stderr, "no extension folder in the build\n");
        return 1;
    }
    return inkwave_test::runWxTests(argc, argv);
}
