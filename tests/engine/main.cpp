// Test program of the effect engine: starts the Ruby interpreter (the
// processor reaches the host through it) and the picture loaders.

#include <gtest/gtest.h>

#include <wx/init.h>

#include "support/TestProgramStart.h"

// The interpreter keeps its heap until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    wxInitializer wx;
    inkwave_test::startPictureLoaders();
    return RUN_ALL_TESTS();
}
