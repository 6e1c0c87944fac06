// The host tests run inside an embedded Ruby interpreter that carries the
// stand-in host's Ruby API (no viewport), as the extension does in the host.
#define RUBY_DONT_SUBST
#include <ruby.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    ruby_init();
    ruby_init_loadpath();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
