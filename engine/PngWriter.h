#pragma once

class wxImage;

namespace inkwave {

// Sets the PNG writer's options on a picture about to be saved as PNG (the
// outputs of batch renders and picture sequences): a fast zlib level and one
// fixed row filter, so that writing costs less than making the picture.
void setFastPngOptions(wxImage& picture);

}  // namespace inkwave
