// Test program of the image layers: starts the Ruby interpreter (the scene,
// style and ambient-occlusion layers talk to the host through it) and the
// picture loaders before the tests run.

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
