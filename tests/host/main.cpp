// The host tests run inside an embedded Ruby interpreter that carries the
// stand-in host's Ruby API (no viewport), as the extension does in the host.
#define RUBY_DONT_SUBST

#include <gtest/gtest.h>

#include "support/TestProgramStart.h"

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    inkwave_test::startRuby();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
