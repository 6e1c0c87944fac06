// The layer factory: type codes of projects, the catalogue and the stack.
#include "engine/LayerStack.h"

#include <utility>

#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerColorTemperatureTint.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"
#include "layers/effects/LayerVignette.h"
#include "layers/images/LayerImageColor.h"
#include "layers/images/LayerImageFile.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

namespace inkwave {

namespace {

LayerStack::LayerFactory& externalFactory() {
    static LayerStack::LayerFactory factory;
    return factory;
}

}  // namespace

void LayerStack::setLayerFactory(LayerFactory factory) { externalFactory() = std::move(factory); }

std::shared_ptr<Layer> LayerStack::createLayer(int type, int id) {
    if (type < 1 || type > 21) return std::shared_ptr<Layer>();
    if (id == -1) id = getUniqueLayerID();
    if (externalFactory())
        if (std::shared_ptr<Layer> layer = externalFactory()(type, id)) return layer;
    switch (type) {
        case 1: return std::make_shared<LayerHSV>(id);
        case 2: return std::make_shared<LayerBrightnessContrast>(id);
        case 3: return std::make_shared<LayerGammaExposure>(id);
        case 8: return std::make_shared<LayerVignette>(id);
        case 11: return std::make_shared<LayerImageFile>(id);
        case 15: return std::make_shared<LayerImageColor>(id);
        case 16: return std::make_shared<LayerMaskRadial>(id);
        case 17: return std::make_shared<LayerMaskLinear>(id);
        case 18: return std::make_shared<LayerMaskImage>(id);
        case 19: return std::make_shared<LayerMaskDepth>(id);
        case 21: return std::make_shared<LayerColorTemperatureTint>(id);
        default: return std::shared_ptr<Layer>();
    }
}

}  // namespace inkwave
