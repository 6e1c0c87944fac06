// The layer factory: type codes of projects, the catalogue and the stack. The
// engine knows no layer class; the layer types register theirs.
#include "engine/LayerStack.h"

#include <map>
#include <utility>

namespace inkwave {

namespace {

LayerStack::LayerFactory& externalFactory() {
    static LayerStack::LayerFactory factory;
    return factory;
}

// Built on first use: registrations run while the program loads.
std::map<int, LayerStack::LayerCreator>& registeredTypes() {
    static std::map<int, LayerStack::LayerCreator> types;
    return types;
}

}  // namespace

void LayerStack::registerLayerType(int type, LayerCreator create) { registeredTypes()[type] = std::move(create); }

void LayerStack::setLayerFactory(LayerFactory factory) { externalFactory() = std::move(factory); }

std::shared_ptr<Layer> LayerStack::createLayer(int type, int id) {
    if (type < 1 || type > 21) return std::shared_ptr<Layer>();
    if (id == -1) id = getUniqueLayerID();
    if (externalFactory())
        if (std::shared_ptr<Layer> layer = externalFactory()(type, id)) return layer;
    const auto it = registeredTypes().find(type);
    if (it == registeredTypes().end() || !it->second) return std::shared_ptr<Layer>();
    return it->second(id);
}

}  // namespace inkwave
