// Pictures and styles installed with the extension (the "Images" and
// "styles" folders beside the library) and a cache of thumbnails of picture
// files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class wxBitmap;

namespace inkwave {

std::filesystem::path getInstalledImagesPath();
// The folder of the host styles that come with the extension (UTF-8).
std::string getInstalledStylesPath();
// Appends every entry of the installed images folder that is not a folder, in
// directory order (not emptied first; a missing folder appends nothing).
void getInstalledImagesPaths(std::vector<std::filesystem::path>& paths);
// A width x height thumbnail of the file, made once into "Thumbnails" of the
// temporary folder and reused afterwards. False (bitmap untouched) when the
// file cannot be read or the thumbnail cannot be written or read.
bool getImageThumbnail(const std::filesystem::path& file, int width, int height, wxBitmap& bitmap);
// The thumbnail cache under both: a width x height thumbnail of `picture`,
// made once into `folder` of the temporary folder as
// "<stem>_<width>x<height><extension>" and reused afterwards; false as above.
bool cachedThumbnail(const std::filesystem::path& picture, const std::string& folder, const std::string& extension,
                     int width, int height, wxBitmap& bitmap);

}  // namespace inkwave
