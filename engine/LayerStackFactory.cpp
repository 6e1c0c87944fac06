// The layer factory: type codes of projects, the catalogue and the stack.
#include "engine/LayerStack.h"

#include <utility>

#include "layers/effects/LayerBloom.h"
#include "layers/effects/LayerBlur.h"
#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerColorTemperatureTint.h"
#include "layers/effects/LayerDOF.h"
#include "layers/effects/LayerFog.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"
#include "layers/effects/LayerPaint.h"
#include "layers/effects/LayerRadialBlur.h"
#include "layers/effects/LayerVignette.h"
#include "layers/images/LayerImageColor.h"
#include "layers/images/LayerImageFile.h"
#include "layers/images/LayerImageScene.h"
#include "layers/images/LayerImageSceneTransition.h"
#include "layers/images/LayerImageStyle.h"
#include "layers/images/LayerImageUmbrafold.h"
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
        case 4: return std::make_shared<LayerDOF>(id);
        case 5: return std::make_shared<LayerBlur>(id);
        case 6: return std::make_shared<LayerRadialBlur>(id);
        case 7: return std::make_shared<LayerBloom>(id);
        case 8: return std::make_shared<LayerVignette>(id);
        case 9: return std::make_shared<LayerPaint>(id);
        case 10: return std::make_shared<LayerFog>(id);
        case 11: return std::make_shared<LayerImageFile>(id);
        case 12: return std::make_shared<LayerImageScene>(id);
        case 13: return std::make_shared<LayerImageSceneTransition>(id);
        case 14: return std::make_shared<LayerImageStyle>(id);
        case 15: return std::make_shared<LayerImageColor>(id);
        case 16: return std::make_shared<LayerMaskRadial>(id);
        case 17: return std::make_shared<LayerMaskLinear>(id);
        case 18: return std::make_shared<LayerMaskImage>(id);
        case 19: return std::make_shared<LayerMaskDepth>(id);
        case 20: return std::make_shared<LayerImageUmbrafold>(id);
        case 21: return std::make_shared<LayerColorTemperatureTint>(id);
        default: return std::shared_ptr<Layer>();
    }
}

}  // namespace inkwave
