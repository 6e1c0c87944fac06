// The host tests run inside an embedded Ruby interpreter that carries the
// stand-in host's Ruby API (no viewport), as the extension does in the host,
// with the live host view installed as the host binding does at start-up.
#define RUBY_DONT_SUBST

#include <gtest/gtest.h>

#include "host/LiveHostApp.h"
#include "host/LiveHostView.h"
#include "support/RubyProgramStart.h"

// The interpreter keeps its heap until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    inkwave::installLiveHostView();
    inkwave::installLiveHostApp();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
