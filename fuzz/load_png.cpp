// Feeds arbitrary bytes to the PNG reader through a file; a picture that
// loads must survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>

#include "foundation/BmpImage.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile input("-in.png");
    static const ScratchFile output("-out.png");
    if (!input.write(data, size)) return 0;
    nk::image::bmp_image image;
    if (!image.loadPNG(input.path())) return 0;

    const size_t expected = static_cast<size_t>(image.m_iWidth) * image.m_iHeight *
                            nk::image::format_to_num_components(image.m_format);
    if (image.m_iWidth <= 0 || image.m_iHeight <= 0 || image.m_pixels.size() != expected) abort();
    // Keep the round trip to pictures small enough not to slow the search.
    if (expected <= (1u << 16)) {
        if (!image.savePNG(output.path())) abort();
        nk::image::bmp_image again;
        if (!again.loadPNG(output.path()) || again.m_pixels != image.m_pixels || again.m_format != image.m_format)
            abort();
    }
    return 0;
}
