#include "engine/InstalledStyles.h"

#include <system_error>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/string.h>

#include "engine/HostView.h"
#include "engine/PictureFile.h"
#include "engine/PictureRescale.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

std::string tmpFolder()
{
    std::string folder;
    hostView().temporaryFolder(folder);
    return folder;
}

wxString toWx(const fs::path& p) { return wxString::FromUTF8(p.u8string().c_str()); }

}  // namespace

void getInstalledStylesPaths(std::vector<fs::path>& paths)
{
    for (const fs::directory_entry& e : fs::directory_iterator(fs::u8path(getInstalledStylesPath()))) {
        if (fs::is_directory(e.status())) continue;
        if (e.path().extension() == ".style") paths.push_back(e.path());
    }
}

bool getStyleThumbnail(const fs::path& style, int width, int height, wxBitmap& bitmap)
{
    if (width <= 0 || height <= 0) return false;
    const std::string name = style.stem().u8string() + "_" + std::to_string(width) + "x" +
                             std::to_string(height) + ".png";
    const fs::path folder = fs::u8path(tmpFolder()) / "Style Thumbnails";
    std::error_code ec;
    if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);
    const fs::path thumbnail = folder / fs::u8path(name);
    wxLogNull quiet;
    if (!fs::exists(thumbnail, ec)) {
        fs::path picture = style;
        picture.replace_extension(".jpg");
        if (!fs::exists(picture, ec)) return false;
        wxImage image;
        if (!loadPictureFile(picture.u8string(), image)) return false;
        rescalePicture(image, width, height);
        if (!image.SaveFile(toWx(thumbnail), wxBITMAP_TYPE_PNG)) return false;
    }
    wxImage image;
    if (!image.LoadFile(toWx(thumbnail), wxBITMAP_TYPE_ANY)) return false;
    wxBitmap result(image, -1, 1.0);
    if (!result.IsOk()) return false;
    bitmap = result;
    return true;
}

}  // namespace inkwave
