// Feeds arbitrary bytes, as a picture file from outside, to the size check and
// the decoder together: every input is refused, or decoded to exactly the size
// the check read, within the bound.
#include <cstdint>
#include <cstdlib>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "engine/PictureFile.h"
#include "scratch_file.h"

namespace {

bool startLoaders()
{
    wxInitialize();
    wxInitAllImageHandlers();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    wxLog::EnableLogging(false);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = startLoaders();
    static const ScratchFile input(".picture");
    if (!started || !input.write(data, size)) return 0;
    int width = -1, height = -1;
    const bool sized = inkwave::readPictureSize(input.name(), width, height);
    wxImage picture;
    if (!inkwave::loadPictureFile(input.name(), picture)) return 0;
    if (!sized || picture.GetWidth() != width || picture.GetHeight() != height) abort();
    if (width > inkwave::kMaxPictureSide || height > inkwave::kMaxPictureSide ||
        static_cast<long long>(width) * height > inkwave::kMaxPicturePixels)
        abort();
    return 0;
}
