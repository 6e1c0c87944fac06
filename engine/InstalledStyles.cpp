/*
 * Lists the installed ".style" files and gets each one's thumbnail from the ".jpg" of the same
 * name, through the shared thumbnail cache.
 */
#include "engine/InstalledStyles.h"

namespace fs = std::filesystem;

namespace inkwave {

void getInstalledStylesPaths(std::vector<fs::path>& paths)
{
    // The range-for uses the throwing directory_iterator.
    for (const fs::directory_entry& e : fs::directory_iterator(fs::u8path(getInstalledStylesPath()))) {
        if (fs::is_directory(e.status())) continue;
        if (e.path().extension() == ".style") paths.push_back(e.path());
    }
}

bool getStyleThumbnail(const fs::path& style, int width, int height, wxBitmap& bitmap)
{
    fs::path picture = style;
    picture.replace_extension(".jpg");
    // Style thumbnails are always cached as ".png" files.
    return cachedThumbnail(picture, "Style Thumbnails", ".png", width, height, bitmap);
}

}  // namespace inkwave
