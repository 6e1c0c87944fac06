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

    return save(scene, folder / "scene.ikw") && save(broken, folder / "broken.ikw") ? 0 : 1;
}
