// Widget tests: real wx windows on the program's own virtual display, inside
// the embedded Ruby interpreter with the live host view (some layers ask the
// host for their descriptor lists, such as the style folders).
#define RUBY_DONT_SUBST

#include "support/HostWxTestStart.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    return inkwave_test::runHostWxTests(argc, argv);
}
