// Every layer type by the code that projects store for it (the codes must
// not change). The list registers itself with the stack's factory while the
// program loads; the build links this library whole so that nothing drops it.
#include <memory>

#include "engine/LayerStack.h"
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

template <class L>
void add(int type) {
    LayerStack::registerLayerType(type, [](int id) -> std::shared_ptr<Layer> { return std::make_shared<L>(id); });
}

[[maybe_unused]] const bool registered = [] {
    add<LayerHSV>(1);
    add<LayerBrightnessContrast>(2);
    add<LayerGammaExposure>(3);
    add<LayerDOF>(4);
    add<LayerBlur>(5);
    add<LayerRadialBlur>(6);
    add<LayerBloom>(7);
    add<LayerVignette>(8);
    add<LayerPaint>(9);
    add<LayerFog>(10);
    add<LayerImageFile>(11);
    add<LayerImageScene>(12);
    add<LayerImageSceneTransition>(13);
    add<LayerImageStyle>(14);
    add<LayerImageColor>(15);
    add<LayerMaskRadial>(16);
    add<LayerMaskLinear>(17);
    add<LayerMaskImage>(18);
    add<LayerMaskDepth>(19);
    add<LayerImageUmbrafold>(20);
    add<LayerColorTemperatureTint>(21);
    return true;
}();

}  // namespace

}  // namespace inkwave
