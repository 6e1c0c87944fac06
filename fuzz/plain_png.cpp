// Feeds arbitrary bytes to the fast reader of plain grey and RGB PNG files
// (textures from shared preset packs): it either refuses the file or gives
// every byte of a picture of the size it reports, the picture libpng gives;
// and it refuses every file libpng refuses, so that a picture never depends
// on which reader ran.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <wx/image.h>
#include <wx/string.h>

#include "engine/PlainPng.h"
#include "engine/PngReader.h"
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
    wxImage viaLibpng;
    if (!inkwave::readPngPicture(input.name(), viaLibpng)) abort();  // read what libpng refuses
    if (viaLibpng.GetWidth() != width || viaLibpng.GetHeight() != height || viaLibpng.HasAlpha()) abort();
    // Every byte the same (a grey byte repeated into red, green and blue),
    // bottom row first against top row first; a short buffer shows as an
    // overflow.
    const unsigned char* rgb = viaLibpng.GetData();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels.get() + static_cast<size_t>(y) * width * channels;
        const unsigned char* expected = rgb + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (row[x * channels + (channels == 3 ? c : 0)] != expected[x * 3 + c]) abort();
    }
    return 0;
}
