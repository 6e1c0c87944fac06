// The editor window inside the stand-in host: the real extension started in
// this process's Ruby with the stand-in's API and OpenGL viewport, driven by
// the window's event ids, by answered dialogs and by real X input.
#define RUBY_DONT_SUBST

#include "EditorHost.h"
#include "support/RubyProgramStart.h"
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    testing::AddGlobalTestEnvironment(new editor_host::HostEnvironment);
    return inkwave_test::runWxTests(argc, argv);
}
