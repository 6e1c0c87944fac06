// Writes the project files the end-to-end tests store in their models:
//   e2e_projects <output folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Layer.h"
#include "engine/LayerStack.h"

using inkwave::Layer;
using inkwave::LayerStack;

namespace {

std::shared_ptr<Layer> add(LayerStack& stack, int type)
{
    std::shared_ptr<Layer> layer = stack.appendLayer(type);
    if (!layer) std::fprintf(stderr, "e2e_projects: no layer of type %d\n", type);
    return layer;
}

bool save(const LayerStack& stack, const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    stack.save(out);
    return static_cast<bool>(out);
}

bool setFile(LayerStack& stack, const std::shared_ptr<Layer>& layer, const std::filesystem::path& file)
{
    if (!layer) return false;
    ParameterMap p = layer->getParameters();
    p["file_name"] = file.u8string();
    stack.setLayerParameters(layer->m_iID, p);
    return true;
}

// A picture layer over a filter, showing `file`.
bool savePictureProject(const std::filesystem::path& file, const std::filesystem::path& project)
{
    LayerStack stack;
    return add(stack, 1) && setFile(stack, add(stack, 11), file) && save(stack, project);
}

// A colour layer over a filter, masked by the picture `file`.
bool saveMaskProject(const std::filesystem::path& file, const std::filesystem::path& project)
{
    LayerStack stack;
    return add(stack, 1) && add(stack, 15) && setFile(stack, add(stack, 18), file) && save(stack, project);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    // A greyscale filter, then the third scene blended over it.
    LayerStack scene;
    std::shared_ptr<Layer> grey = add(scene, 1);
    std::shared_ptr<Layer> other = add(scene, 12);
    if (!grey || !other) return 1;
    ParameterMap p = grey->getParameters();
    p["s"] = -255;
    scene.setLayerParameters(grey->m_iID, p);
    p = other->getParameters();
    p["scene"] = 3;
    p["opacity"] = 0.5f;
    scene.setLayerParameters(other->m_iID, p);

    // A picture layer whose file does not exist: the run fails.
    LayerStack broken;
    std::shared_ptr<Layer> filter = add(broken, 1);
    std::shared_ptr<Layer> missing = add(broken, 11);
    if (!filter || !missing) return 1;
    p = missing->getParameters();
    p["file_name"] = std::string("no-such-picture.png");
    broken.setLayerParameters(missing->m_iID, p);

    if (!save(scene, folder / "scene.ikw") || !save(broken, folder / "broken.ikw")) return 1;

    // Pictures from outside (hostile_pictures.rb writes them in the home
    // folder, the parent of this one): each behind a picture layer and behind
    // an image mask, from a folder of each kind's own so that every render
    // has the reader read its file afresh. "missing.png" is never written.
    const std::filesystem::path home = (folder / "..").lexically_normal();
    for (const char* name : {"missing.png", "rle8.bmp", "short.gif", "huge.ico", "fifo.png", "x.png"}) {
        if (!savePictureProject(home / "layer-pictures" / name, folder / (std::string("layer-") + name + ".ikw")) ||
            !saveMaskProject(home / "mask-pictures" / name, folder / (std::string("mask-") + name + ".ikw")))
            return 1;
    }
    // After them: a picture at full opacity, and a white layer over it that a
    // black mask hides, so that the render shows the picture's own colour.
    LayerStack valid;
    if (!add(valid, 1)) return 1;
    std::shared_ptr<Layer> picture = add(valid, 11);
    if (!setFile(valid, picture, home / "valid" / "colour.png") || !add(valid, 15) ||
        !setFile(valid, add(valid, 18), home / "valid" / "black.png"))
        return 1;
    p = picture->getParameters();
    p["opacity"] = 1.0f;
    valid.setLayerParameters(picture->m_iID, p);
    return save(valid, folder / "valid.ikw") ? 0 : 1;
}
