#include "engine/PngWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <png.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/stream.h>

#include "foundation/AtomicFileWriter.h"

namespace inkwave {

void setFastPngOptions(wxImage& picture)
{
    picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 2);
    picture.SetOption(wxIMAGE_OPTION_PNG_FILTER, PNG_FILTER_UP);
}

namespace {

// The handlers write to a wxOutputStream: this one hands every byte to the
// replacement file, which checks each write (the handlers ignore failures).
class ReplacementStream : public wxOutputStream
{
public:
    explicit ReplacementStream(nk::AtomicFileWriter& file) : m_file(file) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (m_file.write(buffer, size)) return size;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    // TIFF goes back to fill in its directory offsets.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromCurrent ? SEEK_CUR : SEEK_END;
        const std::int64_t at = m_file.seek(offset, whence);
        return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
    }
    wxFileOffset OnSysTell() const override
    {
        const std::int64_t at = m_file.seek(0, SEEK_CUR);
        return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
    }

private:
    nk::AtomicFileWriter& m_file;
};

// A picture that cannot be written whole leaves the file as it was, and no
// file where there was none.
bool saveChecked(const wxImage& picture, const std::string& file, wxBitmapType type, std::string& reason)
{
    wxLogNull quiet;
    nk::AtomicFileWriter out(std::filesystem::u8path(file));
    if (out.isOpen()) {
        ReplacementStream stream(out);
        if (!picture.SaveFile(stream, type)) {
            reason = out.error().empty() ? "cannot write " + file : out.error();
            return false;
        }
        if (out.commit()) return true;
    }
    reason = out.error();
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
