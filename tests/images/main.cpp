// Test program of the image layers: starts the Ruby interpreter (the scene,
// style and ambient-occlusion layers talk to the host through it) and the
// picture loaders before the tests run.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <ruby.h>

// The interpreter keeps its heap until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\n"; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RUBY_INIT_STACK;
    ruby_init();
    // Parsing (empty) options runs the interpreter's own Ruby-defined core
    // (Kernel#class, Array#pack ...), which ruby_init alone leaves out.
    // Gems are not needed and only slow every test process's start.
    static char name[] = "ruby", gems[] = "--disable-gems", flag[] = "-e", script[] = "";
    char* options[] = {name, gems, flag, script};
    ruby_options(4, options);
    wxInitAllImageHandlers();
    // BMP comes with the GUI library's start-up, which tests do without.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    wxLog::EnableLogging(false);
    return RUN_ALL_TESTS();
}
