// The host tests run inside an embedded Ruby interpreter that carries the
// stand-in host's Ruby API (no viewport), as the extension does in the host.
#define RUBY_DONT_SUBST
#include <ruby.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    RUBY_INIT_STACK;
    ruby_init();
    // Full start-up as the ruby command does it (core methods written in
    // Ruby, the load path), without running a script.
    static char arg0[] = "ruby", arg1[] = "--disable-gems", arg2[] = "-e", arg3[] = "";
    char* options[] = {arg0, arg1, arg2, arg3};
    ruby_options(4, options);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
