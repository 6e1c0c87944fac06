// Pictures read from outside the extension (picture layers, image masks,
// installed images, preset and style pictures): each is decoded by the
// picture reader, a process of ours apart from the host, which checks the
// size a file declares against the bound before anything is allocated (see
// engine/PictureReader.h), and refusals are logged once for each state of
// the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/pictures/DecodedPicture.h"
#include "engine/pictures/PictureReaderProtocol.h"

class wxImage;

namespace inkwave {

// Decodes the picture file (UTF-8 name) into rows through the picture
// reader, reduced or scaled there for fitWidth x fitHeight as `fit` says
// (0 x 0: whole; see PictureFit); false when it is refused or
// cannot be read, and then, when the file is there, one log line for this
// state of the file says why. A file whose content the decoder refused, or
// that crashed the reader, is not read again while it is the same file
// (device, inode, size, modification and change time); one whose reading
// went wrong otherwise (it could not be opened or read, a reader ended from
// outside or out of time) is, next time. A picture read past damaged data is
// logged once for each state of the file.
bool readPictureFile(const std::string& file, PictureRows& rows, int fitWidth = 0, int fitHeight = 0,
                     PictureFit fit = PictureFit::Cover);
// The same into a wxImage (RGB, and alpha where the picture has any),
// reduced to cover fitWidth x fitHeight; the picture is untouched on a
// failure.
bool loadPictureFile(const std::string& file, wxImage& picture, int fitWidth = 0, int fitHeight = 0);
// Forgets which files were refused and logged (for tests).
void forgetPictureRefusals();

// The picture reduced to fit width x height (its proportions kept, never
// enlarged). Safe to call from several threads at once. Made once for the
// file read (device, inode, size, modification and change time) and kept in
// memory while that very file is at the name, so that showing it again
// decodes nothing; the full picture is released as soon as it is reduced.
// False for a refused or unreadable picture.
bool pictureThumbnail(const std::string& file, int width, int height, wxImage& thumbnail);
// Thumbnails kept now, and forgetting them (for tests).
size_t pictureThumbnailCount();
void clearPictureThumbnails();

}  // namespace inkwave
