// Feeds arbitrary bytes, as a PNG file from outside, to the size check and
// the decoder together (the picture loaders) and to the libpng reader
// alone: each refuses the file or gives a picture within the bound, whose
// every byte is read, and the loaders agree with the reader.
#include <cstdint>
#include <cstdlib>

#include <wx/image.h>
#include <wx/string.h>

#include "engine/Image.h"
#include "engine/PictureFile.h"
#include "engine/PngReader.h"
#include "scratch_file.h"
#include "../tests/support/TestProgramStart.h"

namespace {

void readEveryByte(const unsigned char* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    volatile unsigned keep = sum;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaders = (inkwave_test::startPictureLoaders(), true);  // the size check asks wx's handlers
    (void)loaders;
    static const ScratchFile input("-picture.png");
    if (!input.write(data, size)) return 0;
    wxImage picture;
    const bool read = inkwave::readPngPicture(input.name(), picture);
    if (read) {
        const long long w = picture.GetWidth(), h = picture.GetHeight();
        if (w <= 0 || h <= 0 || w > inkwave::kMaxPictureSide || h > inkwave::kMaxPictureSide ||
            w * h > inkwave::kMaxPicturePixels)
            abort();
        readEveryByte(picture.GetData(), static_cast<size_t>(w * h * 3));
        if (picture.HasAlpha()) readEveryByte(picture.GetAlpha(), static_cast<size_t>(w * h));
    }
    wxImage loaded;
    if (inkwave::loadPictureFile(input.name(), loaded) != read) abort();
    if (read && (loaded.GetWidth() != picture.GetWidth() || loaded.HasAlpha() != picture.HasAlpha())) abort();
    const std::shared_ptr<inkwave::Image> decoded = inkwave::Image::decodeFile(wxString::FromUTF8(input.name().c_str()));
    if ((decoded != nullptr) != read) abort();
    if (decoded) readEveryByte(decoded->m_pData, static_cast<size_t>(decoded->m_iWidth) * decoded->m_iHeight *
                                                     decoded->m_iChannels);
    return 0;
}
