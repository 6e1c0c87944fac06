#include "engine/PngWriter.h"

#include <cerrno>
#include <cstring>

#include <png.h>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace inkwave {

void setFastPngOptions(wxImage& picture)
{
    picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 2);
    picture.SetOption(wxIMAGE_OPTION_PNG_FILTER, PNG_FILTER_UP);
}

bool savePngFile(const wxImage& picture, const std::string& file, std::string& reason)
{
    wxLogNull quiet;
    errno = 0;
    wxFileOutputStream out(wxString::FromUTF8(file.c_str()));
    if (!out.IsOk()) {
        reason = "cannot create " + file + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    // The PNG handler ignores failed writes: the stream keeps the error.
    errno = 0;
    const bool saved = picture.SaveFile(out, wxBITMAP_TYPE_PNG);
    const int writeError = errno;
    const bool written = saved && out.GetLastError() == wxSTREAM_NO_ERROR;
    const bool closed = out.Close();
    if (written && closed) return true;
    reason = "cannot write " + file + (writeError ? std::string(": ") + std::strerror(writeError) : std::string());
    return false;
}

}  // namespace inkwave
