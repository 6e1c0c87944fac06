#pragma once

#include <string>

class wxImage;

namespace inkwave {

// Sets the PNG writer's options on a picture about to be saved as PNG (the
// outputs of batch renders and picture sequences): a fast zlib level and one
// fixed row filter, so that writing costs less than making the picture.
void setFastPngOptions(wxImage& picture);

// Saves the picture as a PNG file (UTF-8 name) and checks every write, which
// wxImage::SaveFile does not: a full disk gives false and the reason. The
// file is replaced only by a whole picture: a failure leaves the old one, or
// no file where there was none.
bool savePngFile(const wxImage& picture, const std::string& file, std::string& reason);

// The same for any format wx writes, chosen by the file's extension (BMP,
// JPEG, PNG, TIFF ...): an unknown extension gives false and the reason.
bool savePictureFile(const wxImage& picture, const std::string& file, std::string& reason);

}  // namespace inkwave
