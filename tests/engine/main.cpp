// Test program of the effect engine: starts the Ruby interpreter (the
// processor reaches the host through it) and the picture loaders.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <ruby.h>

// The interpreter keeps its heap until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    RUBY_INIT_STACK;
    ruby_init();
    ruby_init_loadpath();
    wxInitializer wx;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    return RUN_ALL_TESTS();
}
