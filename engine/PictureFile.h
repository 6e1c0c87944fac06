// Pictures read from outside the extension (picture layers, image masks,
// installed images, preset and style pictures): the size a file declares in
// its header is read before anything is decoded, and pictures larger than
// the bound below are refused, so that a shared preset pack or a project
// cannot make the host decode gigabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class wxImage;

namespace inkwave {

// 64 megapixels (8192 x 8192), and no side above 16384.
constexpr int kMaxPictureSide = 16384;
constexpr long long kMaxPicturePixels = 64LL << 20;

// The version of a file (UTF-8 name): its modification time and byte size;
// false when they cannot be read. Pictures are kept and refused per version.
bool fileVersion(const std::string& file, std::filesystem::file_time_type& modified, std::uintmax_t& bytes);

// The size the header of the picture file (UTF-8 name) declares, read by the
// rules of the decoder that will read it, for the formats the toolkit reads
// (PNG, JPEG, GIF, BMP, TIFF, PNM, PCX, TGA, ICO, CUR and XPM; not IFF or
// ANI); false when the file cannot be read, its size not found, or its
// header is in a form that decoder does not read soundly.
bool readPictureSize(const std::string& file, int& width, int& height);

// True when the picture may be decoded; otherwise one log line says why
// (once for each version of the file: path, modification time, byte size).
bool pictureFileAllowed(const std::string& file);

// Decodes the picture after that check; false (picture untouched) when it is
// refused or cannot be read.
bool loadPictureFile(const std::string& file, wxImage& picture);
// Decodes with the decoder that read the header, and only that one, to
// exactly the size the header declares (a GIF: its first picture), with no
// bound on that size: for pictures the caller has checked, or wrote itself.
bool decodePictureFile(const std::string& file, wxImage& picture);

// The picture reduced to fit width x height (its proportions kept, never
// enlarged). Made once for each version of the file (path, modification
// time, byte size) and kept in memory, so that showing it again decodes
// nothing; the full picture is released as soon as it is reduced. False for
// a refused or unreadable picture.
bool pictureThumbnail(const std::string& file, int width, int height, wxImage& thumbnail);
// Thumbnails kept now, and forgetting them (for tests).
size_t pictureThumbnailCount();
void clearPictureThumbnails();

}  // namespace inkwave
