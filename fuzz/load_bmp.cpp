// Feeds arbitrary bytes to the BMP reader through a file, as users' files reach it.
#include <cstdint>
#include <cstdlib>

#include "foundation/BmpImage.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile input(".bmp");
    if (!input.write(data, size)) return 0;
    nk::image::bmp_image image;
    if (image.loadBMP(input.path())) {
        const size_t expected = static_cast<size_t>(image.m_iWidth) * image.m_iHeight *
                                nk::image::format_to_num_components(image.m_format);
        if (image.m_iWidth <= 0 || image.m_iHeight <= 0 || image.m_pixels.size() != expected) abort();
        // Exercise the readers of a loaded picture too.
        nk::image::bmp_image small(image, 3, 2);
        (void)small.pixel(image.m_iWidth - 1, image.m_iHeight - 1, 0);
    }
    return 0;
}
