// Writes the paper and pencil textures the shipped presets lay over the
// picture (grey PNG files, near white, so that they suit "multiply" and
// "color_burn"): paper tooth, tooth with hatching strokes, tooth with cross
// hatching. Everything comes from a fixed integer hash, so every run and
// every platform writes the same pictures.
//   make_textures <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "ToolOutput.h"

namespace {

// The textures are stretched to the output size, so their grain is measured
// in thousandths of the picture: the same look at 800 and at 3840 wide.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Uniform in [0, 1).
float random01(uint32_t x, uint32_t y, uint32_t seed) { return (hash(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

// Smooth value noise in [0, 1) with features about `cell` texels wide.
float valueNoise(float x, float y, float cell, uint32_t seed)
{
    const float fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int cx, int cy) { return random01(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), seed); };
    const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

struct Texture {
    std::vector<float> v = std::vector<float>(static_cast<size_t>(kWidth) * kHeight, 1.0f);
    float& at(int x, int y) { return v[static_cast<size_t>(y) * kWidth + x]; }
};

// Paper tooth: fine pits and a faint cloudiness, darkening by at most ~12%.
void addTooth(Texture& t, float strength, uint32_t seed)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fine = valueNoise(x, y, 2.2f, seed);
            const float mid = valueNoise(x, y, 7.0f, seed + 1);
            const float cloud = valueNoise(x, y, 60.0f, seed + 2);
            // Pits: only the deeper half of the fine noise darkens.
            const float pit = std::max(0.0f, fine * 0.7f + mid * 0.3f - 0.45f) / 0.55f;
            t.at(x, y) *= 1.0f - strength * (0.75f * pit * pit + 0.25f * cloud);
        }
}

// One pencil stroke from (x0, y0) to (x1, y1): darkest in the middle,
// lifting off at both ends, its coverage multiplied into the texture.
void stroke(Texture& t, float x0, float y0, float x1, float y1, float width, float darkness)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    if (length2 < 1.0f) return;
    const int left = std::max(0, static_cast<int>(std::min(x0, x1) - width - 1));
    const int right = std::min(kWidth - 1, static_cast<int>(std::max(x0, x1) + width + 1));
    const int top = std::max(0, static_cast<int>(std::min(y0, y1) - width - 1));
    const int bottom = std::min(kHeight - 1, static_cast<int>(std::max(y0, y1) + width + 1));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const float s = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f);
            const float px = x0 + s * dx - x, py = y0 + s * dy - y;
            const float d = std::sqrt(px * px + py * py);
            const float cover = std::clamp(width * 0.5f + 0.5f - d, 0.0f, 1.0f);
            if (cover <= 0.0f) continue;
            const float lift = std::sqrt(std::max(0.0f, std::sin(3.14159265f * s)));
            t.at(x, y) *= 1.0f - cover * darkness * lift;
        }
}

// Patches of parallel strokes at about `angle` degrees, `spacing` texels
// apart, laid on a jittered grid so that the patches overlap like hand
// hatching.
void addHatching(Texture& t, float angle, float spacing, float darkness, uint32_t seed)
{
    const float patch = 34.0f;
    for (int gy = -1; gy * patch < kHeight + patch; ++gy)
        for (int gx = -1; gx * patch < kWidth + patch; ++gx) {
            const uint32_t ux = static_cast<uint32_t>(gx + 100), uy = static_cast<uint32_t>(gy + 100);
            const float cx = (gx + random01(ux, uy, seed)) * patch;
            const float cy = (gy + random01(ux, uy, seed + 1)) * patch;
            const float a = (angle + (random01(ux, uy, seed + 2) - 0.5f) * 10.0f) * 3.14159265f / 180.0f;
            const float length = patch * (1.1f + 0.8f * random01(ux, uy, seed + 3));
            const int count = 6 + static_cast<int>(random01(ux, uy, seed + 4) * 5);
            const float ax = std::cos(a), ay = -std::sin(a);  // along the stroke (y grows down)
            const float nx = -ay, ny = ax;                    // across the strokes
            for (int i = 0; i < count; ++i) {
                const uint32_t k = static_cast<uint32_t>(i);
                const float offset = (i - count / 2.0f) * spacing + (random01(ux * 16 + k, uy, seed + 5) - 0.5f);
                const float shift = (random01(ux * 16 + k, uy, seed + 6) - 0.5f) * length * 0.3f;
                const float l = length * (0.75f + 0.25f * random01(ux * 16 + k, uy, seed + 7));
                const float mx = cx + nx * offset + ax * shift, my = cy + ny * offset + ay * shift;
                const float dark = darkness * (0.7f + 0.6f * random01(ux * 16 + k, uy, seed + 8));
                stroke(t, mx - ax * l / 2, my - ay * l / 2, mx + ax * l / 2, my + ay * l / 2, 1.3f, dark);
            }
        }
}

// libpng's filter choice flag PNG_FILTER_NONE.
constexpr int kPngFilterNone = 0x08;

bool save(const Texture& t, const std::filesystem::path& file)
{
    wxImage image(kWidth, kHeight, false);
    unsigned char* rgb = image.GetData();
    for (size_t i = 0; i < t.v.size(); ++i) {
        const auto g = static_cast<unsigned char>(std::clamp(t.v[i] * 255.0f + 0.5f, 0.0f, 255.0f));
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = g;
    }
    image.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY_RED);
    // Stored, not deflated: every preset blends these, and inflating a
    // texture took longer than the rest of a full-HD first run's extra
    // work; the three files are some 0.8 MB larger together. With nothing
    // to predict, the rows are written unfiltered.
    image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 0);
    image.SetOption(wxIMAGE_OPTION_PNG_FILTER, kPngFilterNone);
    return inkwave_tools::reportWrite("make_textures", file,
                                      image.SaveFile(wxString::FromUTF8(file.u8string().c_str()), wxBITMAP_TYPE_PNG));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = inkwave_tools::outputFolder("make_textures", argc, argv);
    if (folder.empty()) return 2;
    wxInitializer init;
    wxLog::EnableLogging(false);
    wxImage::AddHandler(new wxPNGHandler);

    bool ok = true;
    Texture paper;
    addTooth(paper, 0.16f, 11);
    ok &= save(paper, folder / "Paper.png");

    Texture hatching;
    addTooth(hatching, 0.12f, 11);
    addHatching(hatching, 58.0f, 4.2f, 0.32f, 23);
    ok &= save(hatching, folder / "Hatching.png");

    Texture cross = hatching;
    addHatching(cross, -38.0f, 4.6f, 0.26f, 37);
    ok &= save(cross, folder / "Cross hatching.png");
    return ok ? 0 : 1;
}
