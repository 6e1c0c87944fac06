#pragma once
// Start-up shared by the test programs that run layers or host code: the
// embedded Ruby interpreter and the picture loaders. RUBY_INIT_STACK stays in
// each main, so the interpreter's stack scan starts at main's frame.

#include <wx/image.h>
#include <wx/log.h>

#include <ruby.h>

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

// Every picture format the layers read, and no log boxes.
inline void startPictureLoaders()
{
    wxInitAllImageHandlers();
    // BMP comes with the GUI library's start-up, which tests do without.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    wxLog::EnableLogging(false);
}

}  // namespace inkwave_test
