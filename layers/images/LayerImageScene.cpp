/*
 * Blends a capture of the host view, taken at another scene's time, over the working image in two
 * steps. Step 0 looks up the scene's time and stores it in m_fFrameTime. Step 1 captures the view
 * and blends it with the children and blend settings.
 */
#include "layers/images/LayerImageScene.h"

#include <string>

#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "engine/HostView.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace inkwave {

std::vector<ParameterMap> LayerImageScene::m_parameterDescriptors;

LayerImageScene::LayerImageScene(int id) : LayerImage(id)
{
    m_iType = 12;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImageScene::getParameterDescriptors()), false, true);
}

LayerImageScene::~LayerImageScene() = default;

std::vector<ParameterMap>& LayerImageScene::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerImage::getParameterDescriptors();
    m_parameterDescriptors.push_back(descriptors::integer("scene", "Scene", 1, 1, 10000));
    return m_parameterDescriptors;
}

// One step requests the scene and one step captures it.
int LayerImageScene::getRequiredSteps() const
{
    return 2;
}

int LayerImageScene::process(std::shared_ptr<Image>& image, int step)
{
    m_error.clear();
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);

    if (step == 0) {
        // A new run asks afresh (the time is always replaced): one left from
        // an earlier run must not make this request look unchanged.
        int scene = 1;
        nk::get_param("scene", m_parameters, scene);
        // Scenes are 1-based and the host's pages 0-based; a scene below 1 gives -1 and so an
        // error.
        m_fFrameTime = scene >= 1 ? hostView().pageTime(scene - 1, true) : -1.0f;
        if (m_fFrameTime >= 0.0f)
            return 3;
        m_error = layerText("Unable to get scene");
        return 2;
    }

    std::shared_ptr<Image> capture;
    initImageFromViewport(capture);
    if (capture && capture->isOk())
        return combineImage(image, capture);
    m_error = layerText("Unable to get scene");
    return 2;
}

}  // namespace inkwave
