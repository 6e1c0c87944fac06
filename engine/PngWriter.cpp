#include "engine/PngWriter.h"

#include <cerrno>
#include <cstring>

#include <png.h>

#include <wx/filename.h>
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

namespace {

bool saveChecked(const wxImage& picture, const std::string& file, wxBitmapType type, std::string& reason)
{
    wxLogNull quiet;
    errno = 0;
    wxFileOutputStream out(wxString::FromUTF8(file.c_str()));
    if (!out.IsOk()) {
        reason = "cannot create " + file + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    // The handlers ignore failed writes: the stream keeps the error.
    errno = 0;
    const bool saved = picture.SaveFile(out, type);
    const int writeError = errno;
    const bool written = saved && out.GetLastError() == wxSTREAM_NO_ERROR;
    const bool closed = out.Close();
    if (written && closed) return true;
    reason = "cannot write " + file + (writeError ? std::string(": ") + std::strerror(writeError) : std::string());
    return false;
}

}  // namespace

bool savePngFile(const wxImage& picture, const std::string& file, std::string& reason)
{
    return saveChecked(picture, file, wxBITMAP_TYPE_PNG, reason);
}

bool savePictureFile(const wxImage& picture, const std::string& file, std::string& reason)
{
    const wxString extension = wxFileName(wxString::FromUTF8(file.c_str())).GetExt().Lower();
    const wxImageHandler* handler = extension.empty() ? nullptr : wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY);
    if (!handler) {
        reason = "no picture format for the extension of " + file;
        return false;
    }
    return saveChecked(picture, file, handler->GetType(), reason);
}

}  // namespace inkwave
