// Draws the icons of the editor window, its dialogs and the widget library
// (and the colour picker's hue ring) as anti-aliased
// silhouettes and writes them as RGBA PNG files:
//   make_icons <output folder>
// Shapes are described on a 24-unit grid and scaled to each icon's size; the
// toolbar recolours its icons, so most icons only need a good alpha.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ToolOutput.h"

namespace {

// Only RGB; each pixel's alpha comes from its coverage in render.
struct Colour
{
    unsigned char r, g, b;
};

// A Shape answers whether a point in 24-unit grid coordinates is inside; the combinators below
// build new predicates from old ones, and all are evaluated once per sample.
typedef std::function<bool(double x, double y)> Shape;

// ---- shapes on the 24-unit grid -------------------------------------------

Shape circle(double cx, double cy, double r)
{
    // The boundary counts as inside.
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape rect(double x0, double y0, double x1, double y1)
{
    // Inclusive on all four sides; it expects x0 <= x1 and y0 <= y1.
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// A stroke of width w along a segment, with round ends.
Shape line(double x0, double y0, double x1, double y1, double w)
{
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len2 = dx * dx + dy * dy;
        // Projects the point onto the segment; clamping t to [0, 1] makes points past an end
        // measure to that end, which gives the round caps. A zero-length segment becomes a disc of
        // diameter w.
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        // Inside when the distance is at most w / 2, compared squared: line(4, 12, 20, 12, 3.5)
        // covers y 10.25 to 13.75 and reaches 1.75 past each end.
        return px * px + py * py <= w * w / 4;
    };
}

// Even-odd fill of a closed polygon.
Shape polygon(std::vector<std::pair<double, double>> points)
{
    return [=](double x, double y) {
        bool inside = false;
        // Ray crossing: j trails i, so each edge (points[j], points[i]) is visited, including the
        // closing one. Only edges straddling y are tested, so horizontal edges never reach the
        // division.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& a = points[i];
            const auto& b = points[j];
            if ((a.second > y) != (b.second > y) &&
                x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                inside = !inside;
        }
        return inside;
    };
}

// Outline of a polygon as strokes.
Shape outline(std::vector<std::pair<double, double>> points, double w)
{
    std::vector<Shape> strokes;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        // The modulo joins the last point back to the first, closing the outline.
        const auto& b = points[(i + 1) % points.size()];
        strokes.push_back(line(a.first, a.second, b.first, b.second, w));
    }
    return [=](double x, double y) {
        for (const Shape& s : strokes)
            if (s(x, y)) return true;
        return false;
    };
}

// Part of a ring between two angles (degrees, counter-clockwise from +x,
// y pointing down as on screen).
Shape arc(double cx, double cy, double r, double w, double from, double to)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        // Keeps the band within w / 2 of radius r.
        if (std::fabs(d - r) > w / 2) return false;
        // cy - y turns screen coordinates so angles grow counter-clockwise as seen.
        double a = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
        if (a < 0) a += 360;
        double f = from, t = to;
        while (t < f) t += 360;
        if (a < f) a += 360;
        return a <= t;
    };
}

// Union of the shapes; the first one that contains the point ends the search.
Shape any(std::vector<Shape> shapes)
{
    return [=](double x, double y) {
        for (const Shape& s : shapes)
            if (s(x, y)) return true;
        return false;
    };
}

// Intersection: inside both.
Shape both(Shape a, Shape b)
{
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}

Shape minus(Shape a, Shape b)
{
    // Difference: inside a but not b.
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// ---- raster and file -------------------------------------------------------

struct Icon
{
    std::string name;
    // Width and height in pixels; the grid is scaled to it.
    int size;
    Colour colour;
    Shape shape;
    // Optional second layer drawn over the first in another colour.
    Colour overColour;
    // Left empty for a one-colour icon; render then never tests it.
    Shape over;
};

bool writePng(const std::string& file, int w, int h, const std::vector<unsigned char>& rgba)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    // Failure to open the file is reported as false before libpng is touched.
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp with a nonzero value; both structs are
    // then destroyed and the file closed.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose's result is checked so that a failed final flush also counts as a failed write.
    return std::fclose(f) == 0;
}

std::vector<unsigned char> render(const Icon& icon)
{
    const int n = icon.size;
    const int ss = 4;  // 4 x 4 samples a pixel
    // Pixels to grid units: a 16-pixel icon has scale 1.5, so its first sample lies at grid
    // (0.1875, 0.1875).
    const double scale = 24.0 / n;
    std::vector<unsigned char> rgba(static_cast<size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int base = 0, top = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const double gx = (x + (sx + 0.5) / ss) * scale;
                    const double gy = (y + (sy + 0.5) / ss) * scale;
                    // The over layer wins: a sample inside both shapes counts only as top, so the
                    // over layer hides the base beneath it.
                    if (icon.over && icon.over(gx, gy))
                        ++top;
                    else if (icon.shape(gx, gy))
                        ++base;
                }
            }
            const int covered = base + top;
            unsigned char* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
            // Pixels with no covered sample stay fully transparent black.
            if (covered == 0) continue;
            // Colours mixed by their share of the covered samples.
            const auto mix = [&](unsigned char a, unsigned char b) {
                // A rounded weighted mean: with 12 base and 4 top samples, mix(40, 255) = (480 +
                // 1020 + 8) / 16 = 94.
                return static_cast<unsigned char>((a * base + b * top + covered / 2) / covered);
            };
            p[0] = mix(icon.colour.r, icon.overColour.r);
            p[1] = mix(icon.colour.g, icon.overColour.g);
            p[2] = mix(icon.colour.b, icon.overColour.b);
            // Alpha is the covered share of the 16 samples, rounded: 8 samples give 128.
            p[3] = static_cast<unsigned char>((covered * 255 + ss * ss / 2) / (ss * ss));
        }
    }
    return rgba;
}

// ---- the icons ---------------------------------------------------------------

std::vector<Icon> icons()
{
    const Colour ink{60, 60, 60};
    const Colour faint{95, 95, 95};
    const Colour white{255, 255, 255};
    // Fills overColour for icons with no over layer; no sample ever counts as top there, so its
    // weight is zero.
    const Colour none{0, 0, 0};

    // Shapes used by more than one icon are built once and shared by copy.
    const Shape folder = polygon({{2, 6}, {9, 6}, {11, 8}, {22, 8}, {22, 20}, {2, 20}});
    const Shape openFolder = any({folder, polygon({{5, 11}, {24, 11}, {21, 20}, {2, 20}})});
    const Shape picture = any({outline({{3, 5}, {21, 5}, {21, 19}, {3, 19}}, 2),
                               polygon({{4, 18}, {10, 10}, {14, 15}, {16, 13}, {20, 18}}), circle(16, 9, 2)});
    // The lens is the overlap of two radius-11 circles centred above and below; removing the
    // overlap of radius-9.2 circles leaves a rim 1.8 units thick at top and bottom, with a pupil
    // in the middle.
    const Shape eye = any({minus(both(circle(12, 19, 11), circle(12, 5, 11)), both(circle(12, 19, 9.2), circle(12, 5, 9.2))),
                           circle(12, 12, 2.8)});
    const Shape closedEye = any({arc(12, 5, 11, 2.2, 218, 322), line(6, 14.5, 4.5, 17.5, 1.8), line(12, 16, 12, 19.5, 1.8),
                                 line(18, 14.5, 19.5, 17.5, 1.8)});

    // Each entry gives name, pixel size, base colour, base shape, over colour and over shape.
    std::vector<Icon> list = {
        // Toolbar.
        {"newProject", 24, ink,
         any({outline({{5, 2}, {14, 2}, {19, 7}, {19, 22}, {5, 22}}, 2), polygon({{13, 2}, {19, 8}, {13, 8}})}),
         none, nullptr},
        {"openProject", 24, ink, openFolder, none, nullptr},
        {"saveProject", 24, ink,
         minus(polygon({{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}}), any({rect(7, 3.5, 15, 8.5), rect(6, 13, 18, 21.5)})),
         none, nullptr},
        {"saveImage", 24, ink, any({picture, rect(15, 18, 23, 20)}), none, nullptr},
        {"resolution", 24, ink,
         any({outline({{2, 4}, {22, 4}, {22, 20}, {2, 20}}, 2), line(7, 15, 17, 9, 2), polygon({{17, 7}, {19, 8}, {18, 11}}),
              polygon({{6, 13}, {5, 16}, {8, 17}}), line(18, 8, 14, 8, 1.5), line(18, 8, 18, 12, 1.5),
              line(6, 16, 10, 16, 1.5), line(6, 16, 6, 12, 1.5)}),
         none, nullptr},
        {"animation", 24, ink,
         minus(rect(3, 4, 21, 20),
               any({rect(5, 5.5, 7, 7.5), rect(9, 5.5, 11, 7.5), rect(13, 5.5, 15, 7.5), rect(17, 5.5, 19, 7.5),
                    rect(5, 16.5, 7, 18.5), rect(9, 16.5, 11, 18.5), rect(13, 16.5, 15, 18.5),
                    rect(17, 16.5, 19, 18.5), polygon({{10, 9.5}, {15, 12}, {10, 14.5}})})),
         none, nullptr},
        {"addLayer", 24, ink, any({line(12, 4, 12, 20, 3.5), line(4, 12, 20, 12, 3.5)}), none, nullptr},
        {"removeLayers", 24, ink, line(4, 12, 20, 12, 3.5), none, nullptr},
        {"moveLayerUp", 24, ink, any({polygon({{12, 3}, {20, 12}, {15, 12}, {15, 21}, {9, 21}, {9, 12}, {4, 12}})}),
         none, nullptr},
        {"moveLayerDown", 24, ink, any({polygon({{12, 21}, {20, 12}, {15, 12}, {15, 3}, {9, 3}, {9, 12}, {4, 12}})}),
         none, nullptr},
        {"update", 24, ink, any({arc(12, 12, 7.5, 2.8, 120, 420), polygon({{5, 2}, {12, 5.5}, {5, 10}})}), none,
         nullptr},
        {"help", 24, ink,
         any({arc(12, 9, 4.5, 2.8, -60, 180), line(14.3, 12.8, 12, 15, 2.8), line(12, 15, 12, 16, 2.8),
              circle(12, 20.5, 1.8)}),
         none, nullptr},
        // Title strip and Stop.
        {"close", 16, ink, any({line(6, 6, 18, 18, 3), line(18, 6, 6, 18, 3)}), none, nullptr},
        {"minimize", 16, ink, line(6, 18, 18, 18, 3), none, nullptr},
        {"maximize", 16, ink, any({outline({{6, 6}, {18, 6}, {18, 18}, {6, 18}}, 2.5), rect(6, 6, 18, 9)}), none,
         nullptr},
        {"stop", 16, ink, rect(6, 6, 18, 18), none, nullptr},
        // Effect rows.
        {"layerVisible", 16, ink, eye, none, nullptr},
        {"layerInvisible", 16, faint, closedEye, none, nullptr},
        {"image", 16, ink, picture, none, nullptr},
        {"mask", 16, ink, any({arc(12, 12, 8, 2.5, 0, 360), minus(circle(12, 12, 8), rect(12, 0, 24, 24))}), none,
         nullptr},
        {"effect", 16, ink,
         any({polygon({{12, 2}, {14, 10}, {22, 12}, {14, 14}, {12, 22}, {10, 14}, {2, 12}, {10, 10}}),
              circle(19, 5, 1.8)}),
         none, nullptr},
        // Preset browser and the product.
        {"Browse", 16, ink, openFolder, none, nullptr},
        {"toolEx", 32, Colour{40, 110, 150},
         any({circle(6, 6, 4), circle(18, 6, 4), circle(6, 18, 4), circle(18, 18, 4), rect(2, 6, 22, 18),
              rect(6, 2, 18, 22)}),
         white,
         any({arc(8.5, 15, 4.5, 2.4, 0, 180), arc(15.5, 15, 2.5, 2.4, 180, 360), polygon({{14, 4}, {19, 9}, {13, 11}}),
              line(13, 11, 17.5, 7.5, 1.6)})},
    };
    // The product icon also under "Icons", where the animation windows look.
    for (const Icon& icon : std::vector<Icon>(list))
        if (icon.name == "toolEx") {
            // The loop runs over a copy of list because push_back into list itself could
            // invalidate the loop's iterators.
            Icon copy = icon;
            copy.name = "Icons/toolEx";
            list.push_back(copy);
        }
    // The file editor's browse button.
    list.push_back({"Icons/paramsPanelBrowse", 16, ink, openFolder, none, nullptr});
    // The list editors' buttons.
    list.push_back({"Icons/paramsPanelPlus", 16, ink, any({line(12, 5, 12, 19, 3.5), line(5, 12, 19, 12, 3.5)}),
                    none, nullptr});
    list.push_back({"Icons/paramsPanelMinus", 16, ink, line(5, 12, 19, 12, 3.5), none, nullptr});
    list.push_back({"Icons/paramsPanelUp", 16, ink, polygon({{12, 5}, {20, 17}, {4, 17}}), none, nullptr});
    list.push_back({"Icons/paramsPanelDown", 16, ink, polygon({{12, 19}, {20, 7}, {4, 7}}), none, nullptr});
    // The custom combo box's arrow, light for dark themes.
    list.push_back({"Icons/ComboBoxArrow", 16, Colour{200, 200, 200}, polygon({{6, 9}, {18, 9}, {12, 16}}), none,
                    nullptr});
    // Names with a folder part are placed relative to the output folder by main.
    return list;
}

// The colour picker's hue ring: hue 0 at the right, growing clockwise (screen
// y grows downwards), full saturation and value, between 0.76 and 1.0 of the
// half-width; the inside stays transparent for the saturation/value square.
std::vector<unsigned char> hueWheel(int n)
{
    // The same 4 x 4 sampling as render, used here for the ring's alpha only.
    const int ss = 4;
    // For n = 150, half is 75 pixels and the inner edge lies at 57.
    const double half = n * 0.5, inner = 0.76 * half;
    std::vector<unsigned char> rgba(static_cast<size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int covered = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double dx = x + (sx + 0.5) / ss - half, dy = y + (sy + 0.5) / ss - half;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // Only samples inside the ring count, so both the outer and inner edges get
                    // smoothed alpha.
                    if (d >= inner && d <= half) ++covered;
                }
            if (covered == 0) continue;
            // Hue is taken once per pixel at its centre, not averaged over samples.
            const double dx = x + 0.5 - half, dy = y + 0.5 - half;
            double h = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
            if (h < 0) h += 360.0;
            const double hp = h / 60.0;
            // The hue falls into one of six 60-degree sectors, with f the position inside one; % 6
            // folds a hue of exactly 360 back into sector 0.
            const int i = static_cast<int>(hp) % 6;
            const double f = hp - std::floor(hp);
            double r = 0, g = 0, b = 0;
            switch (i) {
            // For h = 90: hp = 1.5, so i = 1 and f = 0.5, giving r 0.5 and g 1, written as (128,
            // 255, 0).
            case 0: r = 1, g = f, b = 0; break;
            case 1: r = 1 - f, g = 1, b = 0; break;
            case 2: r = 0, g = 1, b = f; break;
            case 3: r = 0, g = 1 - f, b = 1; break;
            case 4: r = f, g = 0, b = 1; break;
            default: r = 1, g = 0, b = 1 - f; break;
            }
            unsigned char* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
            // Saturation and value stay at full throughout; only the hue varies around the ring.
            p[0] = static_cast<unsigned char>(std::lround(r * 255));
            p[1] = static_cast<unsigned char>(std::lround(g * 255));
            p[2] = static_cast<unsigned char>(std::lround(b * 255));
            p[3] = static_cast<unsigned char>((covered * 255 + ss * ss / 2) / (ss * ss));
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path out = inkwave_tools::outputFolder("make_icons", argc, argv);
    // Exit code 2 for a usage error, 1 for the first failed write, 0 when every file is written.
    if (out.empty()) return 2;
    for (const Icon& icon : icons()) {
        // Names without a folder go to "icons".
        const std::filesystem::path file =
            icon.name.find('/') == std::string::npos ? out / "icons" / (icon.name + ".png") : out / (icon.name + ".png");
        std::error_code ec;
        // Errors are ignored here; a folder that cannot be made shows up as a failed writePng.
        std::filesystem::create_directories(file.parent_path(), ec);
        // The first icon that cannot be written stops the run; icons after it are not written.
        if (!writePng(file.string(), icon.size, icon.size, render(icon))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    const std::filesystem::path wheel = out / "Images" / "VornColorPanelHueWheel.png";
    std::error_code ec;
    std::filesystem::create_directories(wheel.parent_path(), ec);
    // The hue ring is written last, 150 pixels square, under its own folder.
    if (!writePng(wheel.string(), 150, 150, hueWheel(150))) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", wheel.string().c_str());
        return 1;
    }
    return 0;
}
