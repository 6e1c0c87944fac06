// One request to a picture reader and its answer: sent to an idle reader or
// a fresh one, and once more to a fresh one when the reader turns out to
// have been ended from outside or stopped before its whole answer.
#pragma once

#include <string>

#include "engine/PictureReader.h"

namespace inkwave {

PictureRead askPictureReader(const PictureRequest& request, PictureRows& rows, std::string& reason);

}  // namespace inkwave
