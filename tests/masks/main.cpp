// Test program of the mask layers: starts the Ruby interpreter (the host
// utilities the layers reach go through it) and the picture loaders before
// the tests run.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <ruby.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RUBY_INIT_STACK;
    ruby_init();
    ruby_init_loadpath();
    wxInitializer wx;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    return RUN_ALL_TESTS();
}
