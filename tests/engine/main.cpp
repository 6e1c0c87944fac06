// Test program of the effect engine: starts the Ruby interpreter (the
// processor reaches the host through it) and the picture loaders.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <ruby.h>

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
