// Writes the shipped presets: each is a layer stack built through the stack's
// own factory and saved as a project file ("<name>.ikw").
//   make_presets <output folder>
#include <any>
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
    return true;
}

std::any colour(float r, float g, float b) { return nk::math::vec4<float>(r, g, b, 1.0f); }

bool save(const LayerStack& stack, const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    stack.save(out);
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_presets: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_presets <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = true;

    {  // Grey pencil strokes on warm paper.
        LayerStack s;
        ok &= add(s, HSV, {{"s", -255.0}});
        ok &= add(s, Paint, {{"radius", 2.0}, {"intensity", 40.0}});
        ok &= add(s, BrightnessContrast, {{"brightness", 25.0}, {"contrast", 1.6}});
        ok &= add(s, Color, {{"color", colour(1.0f, 0.96f, 0.86f)}, {"blend_mode", std::string("multiply")},
                             {"opacity", 1.0}});
        ok &= add(s, Vignette, {{"r", 1.6}, {"p", 0.5}});
        ok &= save(s, folder / "Pencil 1.ikw");
    }
    {  // Harder, colder graphite.
        LayerStack s;
        ok &= add(s, HSV, {{"s", -255.0}});
        ok &= add(s, BrightnessContrast, {{"brightness", 10.0}, {"contrast", 2.4}});
        ok &= add(s, Paint, {{"radius", 1.0}, {"intensity", 60.0}});
        ok &= add(s, ColorTemperatureTint, {{"temperature", -8.0}});
        ok &= save(s, folder / "Pencil 2.ikw");
    }
    {  // Soft colours that run into each other.
        LayerStack s;
        ok &= add(s, Paint, {{"radius", 5.0}, {"intensity", 80.0}});
        ok &= add(s, HSV, {{"s", -60.0}, {"v", 15.0}});
        ok &= add(s, Bloom, {{"size", 12.0}, {"brightness", 0.6}});
        ok &= save(s, folder / "Watercolor.ikw");
    }
    {  // Late sun and a darker rim.
        LayerStack s;
        ok &= add(s, ColorTemperatureTint, {{"temperature", 20.0}, {"tint", 3.0}});
        ok &= add(s, GammaExposure, {{"gamma", 1.0}, {"exposure", 1.1}});
        ok &= add(s, Vignette, {{"r", 1.8}, {"p", 0.6}});
        ok &= save(s, folder / "Warm Evening.ikw");
    }
    return ok ? 0 : 1;
}
