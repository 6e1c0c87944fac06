#pragma once
// Start-up shared by the test programs that run layers: the picture loaders.

#include <wx/image.h>
#include <wx/log.h>

namespace inkwave_test {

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
