// The host styles that come with the extension: ".style" files in the
// "styles" folder of the extension folder, with an optional ".jpg" picture of
// the same name beside each.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/InstalledImages.h"

class wxBitmap;

namespace inkwave {

// Appends the ".style" files of the styles folder (not emptied first).
// Throws std::filesystem::filesystem_error when the folder cannot be read.
void getInstalledStylesPaths(std::vector<std::filesystem::path>& paths);
// A width x height thumbnail of the style's picture, made once into
// "Style Thumbnails" of the temporary folder. False (bitmap untouched) when
// there is no picture or the thumbnail cannot be made.
bool getStyleThumbnail(const std::filesystem::path& style, int width, int height, wxBitmap& bitmap);

}  // namespace inkwave
