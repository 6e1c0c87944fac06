#include "engine/PngWriter.h"

#include <png.h>

#include <wx/image.h>
#include <wx/imagpng.h>

namespace inkwave {

void setFastPngOptions(wxImage& picture)
{
    picture.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 2);
    picture.SetOption(wxIMAGE_OPTION_PNG_FILTER, PNG_FILTER_UP);
}

}  // namespace inkwave
