// Feeds arbitrary bytes to the BMP reader through a file, as users' files reach it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/BmpImage.h"

namespace {

const std::wstring& inputPath() {
    static const std::wstring path =
        (std::filesystem::temp_directory_path() / ("inkwave-fuzz-" + std::to_string(getpid()) + ".bmp")).wstring();
    return path;
}

bool writeInput(const uint8_t* data, size_t size) {
    std::string name;
    nk::stdString_to_UTF8(inputPath(), name);
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeInput(data, size)) return 0;
    nk::image::bmp_image image;
    if (image.loadBMP(inputPath())) {
        const size_t expected = static_cast<size_t>(image.m_iWidth) * image.m_iHeight *
                                nk::image::format_to_num_components(image.m_format);
        if (image.m_iWidth <= 0 || image.m_iHeight <= 0 || image.m_pixels.size() != expected) abort();
        // Exercise the readers of a loaded picture too.
        nk::image::bmp_image small(image, 3, 2);
        (void)small.pixel(image.m_iWidth - 1, image.m_iHeight - 1, 0);
    }
    return 0;
}
