#pragma once
// Start-up of the test programs that run host code: the embedded Ruby
// interpreter. RUBY_INIT_STACK stays in each main, so the interpreter's stack
// scan starts at main's frame.

#include <ruby.h>

#include "support/TestProgramStart.h"

namespace inkwave_test {

// Call after RUBY_INIT_STACK. Parsing (empty) options runs the interpreter's
// own Ruby-defined core (Kernel#class, Array#pack ...) and sets the load path,
// which ruby_init alone leaves out. Gems are not needed and only slow every
// test process's start.
inline void startRuby()
{
    ruby_init();
    static char name[] = "ruby", gems[] = "--disable-gems", flag[] = "-e", script[] = "";
    char* options[] = {name, gems, flag, script};
    ruby_options(4, options);
}

}  // namespace inkwave_test
