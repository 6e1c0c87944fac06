// Widget tests: real wx windows on the program's own virtual display, and
// the embedded Ruby interpreter, which some layers ask for their descriptor
// lists (the host's style folders).
#define RUBY_DONT_SUBST

#include "support/TestProgramStart.h"
#include "support/WxTestSupport.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    return inkwave_test::runWxTests(argc, argv);
}
