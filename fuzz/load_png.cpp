// Feeds arbitrary bytes to the PNG reader through a file; a picture that
// loads must survive a write and a second read unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/BmpImage.h"

namespace {

std::wstring tempPath(const char* suffix) {
    return (std::filesystem::temp_directory_path() / ("inkwave-fuzz-" + std::to_string(getpid()) + suffix)).wstring();
}

bool writeInput(const std::wstring& path, const uint8_t* data, size_t size) {
    std::string name;
    nk::stdString_to_UTF8(path, name);
    FILE* f = fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::wstring input = tempPath("-in.png");
    static const std::wstring output = tempPath("-out.png");
    if (!writeInput(input, data, size)) return 0;
    nk::image::bmp_image image;
    if (!image.loadPNG(input)) return 0;

    const size_t expected = static_cast<size_t>(image.m_iWidth) * image.m_iHeight *
                            nk::image::format_to_num_components(image.m_format);
    if (image.m_iWidth <= 0 || image.m_iHeight <= 0 || image.m_pixels.size() != expected) abort();
    // Keep the round trip to pictures small enough not to slow the search.
    if (expected <= (1u << 16)) {
        if (!image.savePNG(output)) abort();
        nk::image::bmp_image again;
        if (!again.loadPNG(output) || again.m_pixels != image.m_pixels || again.m_format != image.m_format) abort();
    }
    return 0;
}
