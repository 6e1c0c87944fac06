// Writes the shipped presets: each is a layer stack built through the stack's
// own factory and saved as a project file ("<name>.ikw").
//   make_presets <output folder>
#include <any>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "foundation/Vec.h"
#include "ToolOutput.h"

using inkwave::Layer;
using inkwave::LayerStack;

namespace {

enum Type {
    HSV = 1,
    BrightnessContrast = 2,
    GammaExposure = 3,
    Blur = 5,
    Bloom = 7,
    Vignette = 8,
    Paint = 9,
    Fog = 10,
    Color = 15,
    File = 11,
    Style = 14,
    LinearMask = 17,
    ColorTemperatureTint = 21,
};

struct Value {
    const char* key;
    std::any value;
};

// A number is stored in the type the layer's own default has.
void setValue(ParameterMap& parameters, const std::string& key, const std::any& value)
{
    auto it = parameters.find(key);
    const double* number = std::any_cast<double>(&value);
    if (it != parameters.end() && number) {
        if (it->second.type() == typeid(int)) {
            it->second = static_cast<int>(*number);
            return;
        }
        if (it->second.type() == typeid(float)) {
            it->second = static_cast<float>(*number);
            return;
        }
    }
    parameters[key] = value;
}

bool add(LayerStack& stack, int type, std::initializer_list<Value> values)
{
    std::shared_ptr<Layer> layer = stack.appendLayer(type);
    if (!layer) {
        std::fprintf(stderr, "make_presets: no layer of type %d\n", type);
        return false;
    }
    ParameterMap parameters = layer->getParameters();
    for (const Value& v : values) setValue(parameters, v.key, v.value);
    stack.setLayerParameters(layer->m_iID, parameters);
    // An "affect_previous_only" layer becomes a child of the image layer before it.
    stack.fixHierarchy();
    stack.repositionChildren();
    return true;
}

std::any colour(float r, float g, float b) { return nk::math::vec4<float>(r, g, b, 1.0f); }

// Lightens a channel with a power curve that keeps 0 and 255 in place (the
// layer's gamma works on raw byte values, so the exposure scales 255 back).
bool lighten(LayerStack& stack, double gamma)
{
    return add(stack, GammaExposure, {{"gamma", gamma}, {"exposure", 255.0 / std::pow(255.0, gamma)}});
}

// Grey shading of the view, the sky turned into paper, and a pencil texture
// burnt into it: white paper stays white, darker shading shows the strokes.
bool pencilShading(LayerStack& stack, double gamma, const char* texture)
{
    bool ok = add(stack, HSV, {{"s", -255.0}});
    ok &= lighten(stack, gamma);
    ok &= add(stack, Color, {{"color", colour(1.0f, 1.0f, 1.0f)}, {"opacity", 1.0}, {"depth_as_mask", true},
                             {"invert_mask", true}});
    ok &= add(stack, File, {{"file_name", std::string(texture)}, {"preserve_proportion", true},
                            {"blend_mode", std::string("color_burn")}, {"opacity", 1.0}});
    return ok;
}

// The host's drawing in another style, multiplied over the picture. The
// host draws its lines a pixel or two wide at any output size: a box blur of
// a relative size widens them with the picture, and the contrast and power
// curve after it bring the widened lines back to dark. The guides (the
// road's dashes) are drawn with the lines so that they widen with them too:
// the view's own one-pixel dashes fade once a 4K picture is seen at its size.
bool lineWork(LayerStack& stack, const char* style, double opacity, bool sketchy)
{
    bool ok = add(stack, Style, {{"default_style", std::string(style)}, {"blend_mode", std::string("multiply")},
                                 {"opacity", opacity}, {"guides", true}});
    if (sketchy) {  // grey strokes only: the pale, tinted faces pushed to white
        ok &= add(stack, HSV, {{"s", -255.0}, {"affect_previous_only", true}});
        ok &= add(stack, GammaExposure, {{"exposure", 1.3}, {"affect_previous_only", true}});
    }
    ok &= add(stack, Blur, {{"size", 3.0}, {"weight", 10.0}, {"affect_previous_only", true}});
    ok &= add(stack, BrightnessContrast, {{"contrast", 5.0}, {"affect_previous_only", true}});
    ok &= add(stack, GammaExposure, {{"gamma", 2.0}, {"exposure", 1.0 / 255.0}, {"affect_previous_only", true}});
    return ok;
}

// Paper grain and tone over everything.
bool paper(LayerStack& stack, double grain, float r, float g, float b)
{
    bool ok = add(stack, File, {{"file_name", std::string("Paper.png")}, {"preserve_proportion", true},
                                {"blend_mode", std::string("multiply")}, {"opacity", grain}});
    if (r < 1.0f || g < 1.0f || b < 1.0f)
        ok &= add(stack, Color, {{"color", colour(r, g, b)}, {"blend_mode", std::string("multiply")}, {"opacity", 1.0}});
    return ok;
}

bool save(const LayerStack& stack, const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    stack.save(out);
    out.close();
    return inkwave_tools::reportWrite("make_presets", file, static_cast<bool>(out));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = inkwave_tools::outputFolder("make_presets", argc, argv);
    if (folder.empty()) return 2;
    bool ok = true;

    {  // Soft pencil: sketchy graphite lines over light, hatched grey shading on warm, grainy paper.
        LayerStack s;
        ok &= pencilShading(s, 0.35, "Hatching.png");
        ok &= lineWork(s, "/Sketchy Edges/Pencil on Paper.style", 0.85, true);
        ok &= paper(s, 1.0, 1.0f, 0.98f, 0.94f);
        ok &= save(s, folder / "Pencil 1.ikw");
    }
    {  // Hard pencil: crisp graphite lines, cross-hatched shading, cool paper.
        LayerStack s;
        ok &= pencilShading(s, 0.45, "Cross hatching.png");
        ok &= lineWork(s, "/Default Styles/Hidden Line.style", 0.9, false);
        ok &= paper(s, 0.8, 0.95f, 0.97f, 1.0f);
        ok &= save(s, folder / "Pencil 2.ikw");
    }
    {  // Watercolour: pooled, lighter colours, dark edges, grainy paper. The
       // paint's pooling window grows with the picture and wipes out the
       // view's own one-pixel lines at large sizes, so the line work alone
       // has to carry the edges: it is strong enough to do so at any size.
        LayerStack s;
        ok &= add(s, Paint, {{"radius", 1.0}, {"intensity", 16.0}});
        ok &= add(s, HSV, {{"s", -5.0}});
        ok &= lighten(s, 0.7);
        ok &= add(s, Color, {{"color", colour(1.0f, 1.0f, 1.0f)}, {"opacity", 0.6}, {"depth_as_mask", true},
                             {"invert_mask", true}});
        ok &= lineWork(s, "/Default Styles/Hidden Line.style", 0.8, false);
        ok &= add(s, File, {{"file_name", std::string("Paper.png")}, {"preserve_proportion", true},
                            {"blend_mode", std::string("color_burn")}, {"opacity", 1.0}});
        ok &= paper(s, 0.6, 1.0f, 1.0f, 1.0f);
        ok &= save(s, folder / "Watercolor.ikw");
    }
    {  // Late sun: the view's edges widened with the picture, warmer, a little
       // darker, a glow low in the sky, darker rim.
        LayerStack s;
        ok &= lineWork(s, "/Default Styles/Hidden Line.style", 0.7, false);
        ok &= add(s, Color, {{"color", colour(1.0f, 0.7f, 0.42f)}, {"blend_mode", std::string("multiply")},
                             {"opacity", 0.4}, {"depth_as_mask", true}});
        ok &= add(s, Color, {{"color", colour(1.0f, 0.78f, 0.55f)}, {"opacity", 0.55}, {"depth_as_mask", true},
                             {"invert_mask", true}});
        ok &= add(s, LinearMask, {{"center_y", 0.95}, {"angle", 180.0}, {"size", 0.6}});
        ok &= add(s, Vignette, {{"r", 1.8}, {"p", 0.5}});
        ok &= save(s, folder / "Warm Evening.ikw");
    }
    return ok ? 0 : 1;
}
