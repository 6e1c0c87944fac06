// The editor tests run real wx GTK windows (under Xvfb) inside an embedded
// Ruby interpreter with the live host view, as the extension does in the host.
#define RUBY_DONT_SUBST

#include "support/HostWxTestStart.h"

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    return inkwave_test::runHostWxTests(argc, argv);
}
