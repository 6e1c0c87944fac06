/*
 * Finds the extension's installed pictures and styles folders under the host's extension folder,
 * and keeps a disk cache of thumbnails in the host's temporary folder. getImageThumbnail passes a
 * picture to cachedThumbnail. That function rescales the picture once into a named file and
 * afterwards only loads that file. The installed-styles code uses the same cache with its own
 * folder name and extension.
 */
#include "engine/InstalledImages.h"

#include <string>
#include <system_error>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/string.h>

#include "engine/HostView.h"
#include "engine/PictureFile.h"
#include "engine/PictureRescale.h"
#include "engine/PngWriter.h"

namespace fs = std::filesystem;

namespace inkwave {

fs::path getInstalledImagesPath()
{
    return fs::u8path(hostView().extensionFolder()) / "Images";
}

std::string getInstalledStylesPath()
{
    return (fs::u8path(hostView().extensionFolder()) / "styles").u8string();
}

void getInstalledImagesPaths(std::vector<fs::path>& paths)
{
    std::error_code ec;
    fs::directory_iterator it(getInstalledImagesPath(), ec);
    // Using increment(ec) instead of ++it keeps a read error from throwing: the loop stops at the
    // first error and keeps what it has already appended.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code sc;
        // If an entry's type cannot be read, sc is set and is_directory gives false, so the entry
        // is appended as a file.
        if (!it->is_directory(sc)) paths.push_back(it->path());
    }
}

bool cachedThumbnail(const fs::path& picture, const std::string& folderName, const std::string& extension, int width,
                     int height, wxBitmap& bitmap)
{
    std::string temporary;
    if (width <= 0 || height <= 0 || !hostView().temporaryFolder(temporary)) return false;
    // For example, a 160 x 120 thumbnail of sky.jpg with extension ".jpg" is cached as
    // sky_160x120.jpg.
    const std::string name =
        picture.stem().u8string() + "_" + std::to_string(width) + "x" + std::to_string(height) + extension;
    const fs::path folder = fs::u8path(temporary) / fs::u8path(folderName);
    std::error_code ec;
    if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);
    const fs::path cached = folder / fs::u8path(name);
    // wxLogNull suppresses wxWidgets' error messages for the loads and the save below, for as long
    // as it stays in scope.
    wxLogNull quiet;
    if (!fs::exists(cached, ec)) {
        wxImage source;
        if (!loadPictureFile(picture.u8string(), source)) return false;
        rescalePicture(source, width, height);
        // Checked and whole, or not there: a cut copy would be used for good.
        std::string reason;
        if (!savePictureFile(source, cached.u8string(), reason)) return false;
    }
    wxImage image;
    if (!loadPictureFile(cached.u8string(), image)) return false;
    // -1 takes the display's colour depth; 1.0 is the bitmap's scale factor.
    wxBitmap result(image, -1, 1.0);
    if (!result.IsOk()) return false;
    bitmap = result;
    return true;
}

bool getImageThumbnail(const fs::path& file, int width, int height, wxBitmap& bitmap)
{
    return cachedThumbnail(file, "Thumbnails", file.extension().u8string(), width, height, bitmap);
}

}  // namespace inkwave
