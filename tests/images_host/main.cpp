// Test program of the image layers on the live host view: starts the Ruby
// interpreter (the live view reaches the host's Ruby API through it), installs
// the live view as the host binding does at start-up, and starts the picture
// loaders before the tests run.

#include <gtest/gtest.h>

#include "host/LiveHostView.h"
#include "support/RubyProgramStart.h"

// The interpreter keeps its heap until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    inkwave::installLiveHostView();
    inkwave_test::startPictureLoaders();
    return RUN_ALL_TESTS();
}
