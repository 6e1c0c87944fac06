// The animation windows as real wx GTK windows (under Xvfb) inside an
// embedded Ruby interpreter that carries the stand-in host's Ruby API, as the
// extension does in the host.
#define RUBY_DONT_SUBST
#include "host/LiveHostApp.h"
#include "support/RubyProgramStart.h"
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    inkwave::installLiveHostApp();
    return inkwave_test::runWxTestsInExtensionFolder(argc, argv);
}
