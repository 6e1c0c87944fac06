// Feeds arbitrary bytes to the fast reader of plain grey and RGB PNG files
// (textures from shared preset packs): it either refuses the file or gives
// every byte of a picture of the size it reports.
#include <cstdint>
#include <cstdlib>

#include <wx/string.h>

#include "engine/PlainPng.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile input("-plain.png");
    if (!input.write(data, size)) return 0;
    int width = -1, height = -1, channels = -1;
    const std::unique_ptr<unsigned char[]> pixels =
        inkwave::readPlainPng(wxString::FromUTF8(input.name().c_str()), width, height, channels);
    if (!pixels) {
        if (width != -1 || height != -1 || channels != -1) abort();  // left alone when refused
        return 0;
    }
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) abort();
    // Every byte of the picture is read: a short buffer shows as an overflow.
    unsigned sum = 0;
    const size_t bytes = static_cast<size_t>(width) * height * channels;
    for (size_t i = 0; i < bytes; ++i) sum += pixels[i];
    volatile unsigned keep = sum;
    (void)keep;
    return 0;
}
